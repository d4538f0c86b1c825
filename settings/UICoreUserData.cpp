// User-made elements (user paper sizes, user presets): adding, naming and
// removing them, and saving them to the user image file and the
// administrator image in the printer data.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "settings/EngineNodeUtil.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/UICore.h"

namespace UICore {

namespace {

constexpr FileUtil::FilePathId kPathUserImage = 19;
constexpr DWORD kPathCapacity = 384;
constexpr DWORD kAllFunctions = 0xFFFFFFFF;
constexpr DWORD kSaveWithAdministrator = 1;

bool HasUserElement(const CCoreFunction& function)
{
    for (const auto& element : function.Elements()) {
        if (IsUserDefinedNode(element.get()))
            return true;
    }
    return false;
}

// An image that did not take every list is not saved as if it had.
bool WriteLists(CModelInfo& info, const std::vector<CCoreFunction*>& functions, DWORD adminSwitch)
{
    for (CCoreFunction* function : functions) {
        if (!info.WriteElements(function->FunctionId(), function->Elements(), adminSwitch))
            return false;
    }
    return true;
}

// The administrator image goes to the printer data through a handle opened
// for administration by the printer's own name.
bool StoreAdminImage(HANDLE printer, IModelInfoHandler& image)
{
    std::unique_ptr<BYTE[]> info(GetPrinterInfoAlloc(printer, 2));
    const auto* level2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    if (!level2 || !level2->pPrinterName)
        return false;
    std::u16string name(level2->pPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(name.data(), &admin, &defaults) || !admin)
        return false;
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(admin, ClosePrinter);
    return image.SaveToPrinterData(admin, kAdminImageValueName) == 1;
}

} // namespace

HRESULT CUICore::AddCustomElement(DWORD functionId, DWORD eid, CNodeDataAccessor* out)
{
    if (!loaded_)
        return kNotAvailable;
    CCoreFunction* function = FindFunction(functionId);
    if (!function)
        return E_FAIL;
    std::unique_ptr<CCoreItemInfo> element;
    try {
        element = NewRunTimeNode(NodeKind::Element, u"E");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!element->SetAttributeInt(kSelfKind, NodeAttr::Eid, static_cast<LONG>(eid)))
        return E_FAIL;
    const CCoreBaseInfo* before = function->GetCurrentElement();
    if (!function->PutElement(element.get(), 1, eid >= kFirstAdminEid ? 1 : 0))
        return E_FAIL;
    element.release();
    // Replacing the current element in place frees the node the live
    // snapshot points at; point it at the new one.
    CCoreBaseInfo* after = function->GetCurrentElement();
    if (after != before && currentSnapshot_)
        currentSnapshot_->SetSlot(functionId, after);
    if (out)
        *out = CNodeDataAccessor::Element(functionId, eid);
    return S_OK;
}

HRESULT CUICore::SetElementString(const CNodeDataAccessor& element, SHORT childKind, const WCHAR* text, DWORD length,
                                  const DWORD* maxLength)
{
    if (!text || length == 0)
        return E_INVALIDARG;
    if (!loaded_ || element.kind == AccessorKind::None || GetFunctionType(element.id1) != FunctionValueType::List)
        return kNotAvailable;
    if (element.kind != AccessorKind::Element)
        return E_FAIL;
    CCoreBaseInfo* node = FindElementNode(element.id1, element.id2);
    if (!node)
        return E_FAIL;
    // The length bounds the read; a text that ends earlier ends there.
    const std::u16string value(text, zq::WideLengthBounded(text, length));
    if (!node->SetText(childKind, value.c_str()))
        return kNotAvailable;
    if (maxLength && !node->SetAttributeInt(childKind, EngineAttr::MaxLength, static_cast<LONG>(*maxLength)))
        return kNotAvailable;
    return S_OK;
}

HRESULT CUICore::DeleteElement(DWORD functionId, DWORD eid)
{
    if (!loaded_)
        return kNotAvailable;
    CCoreBaseInfo* element = FindElementNode(functionId, eid);
    if (!element)
        return E_FAIL;
    return RemoveElementNode(functionId, element, 0) == 1 ? S_OK : E_FAIL;
}

int CUICore::RemoveElementNode(DWORD functionId, CCoreBaseInfo* element, DWORD)
{
    CCoreFunction* function = FindFunction(functionId);
    if (!function || !element)
        return 0;
    DWORD current = 0;
    const bool hadCurrent = GetCurrentEid(functionId, &current) != 0;
    const DWORD removedEid = GetNodeEid(element);
    if (!function->RemoveUserElement(element))
        return 0;
    userElementsRemoved_.insert(functionId);
    if (!hadCurrent || removedEid != current)
        return 1;
    // The live snapshot still points at the removed node: make it anew before
    // anything reads it, then select the default.
    RenewCurrentSnapshot();
    CCoreBaseInfo* fallback = function->GetDefaultElement();
    if (fallback)
        ApplyCurrentElement(functionId, fallback, nullptr, 0, 0, 1, nullptr, 0);
    // A function is never left without a current element: without a default
    // (or with a refused one) the first element takes the place.
    if (!function->GetCurrentElement() && !function->Elements().empty())
        function->SetCurrentElement(function->Elements().front().get(), nullptr, nullptr, 1);
    if (CCoreBaseInfo* now = function->GetCurrentElement(); now && currentSnapshot_)
        currentSnapshot_->SetSlot(functionId, now);
    return fallback ? 1 : 0;
}

HRESULT CUICore::SaveUserData(DWORD functionId, DWORD mode)
{
    if (!modelInfo_)
        return E_FAIL;
    std::vector<CCoreFunction*> written;
    if (functionId == kAllFunctions) {
        // A function whose last user-made element was removed is written too,
        // with none: the images must forget what they held of it.
        for (auto& [fid, function] : functions_) {
            if (function && (HasUserElement(*function) || userElementsRemoved_.count(fid)))
                written.push_back(function.get());
        }
    } else {
        CCoreFunction* function = FindFunction(functionId);
        if (!function)
            return kNotAvailable;
        function->EnsureElements();
        written.push_back(function);
    }

    IModelInfoHandler* user = modelInfo_->UserSource();
    if (!user)
        return E_FAIL;
    if (!WriteLists(*modelInfo_, written, 0))
        return E_FAIL;
    WCHAR path[kPathCapacity] = {};
    if (!paths_ || !paths_->GetPath(kPathUserImage, path, kPathCapacity, nullptr) || user->SaveFile(path) != 1)
        return E_FAIL;
    modelInfo_->RemoveVirtualizedUserData();
    if (mode != kSaveWithAdministrator)
        return S_OK;

    IModelInfoHandler* admin = modelInfo_->AdminSource();
    if (!admin || !WriteLists(*modelInfo_, written, 1))
        return E_FAIL;
    return StoreAdminImage(printer_, *admin) ? S_OK : E_FAIL;
}

} // namespace UICore
