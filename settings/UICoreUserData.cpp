// User-made elements (user paper sizes, user presets): adding, naming and
// removing them, and saving them to the user image file and the
// administrator image in the printer data.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/StoreWriteGate.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "settings/EngineNodeUtil.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/UICore.h"
#include "settings/UserImageLock.h"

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

// The file holds no image at all yet (missing or made empty): the lists
// start from none. A file with bytes that do not load is damaged.
bool IsEmptyOrMissingFile(LPCWSTR path)
{
    struct stat status {};
    const std::filesystem::path file = zq::HostPathOf(path);
    if (::stat(file.c_str(), &status) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_size == 0;
}

NodeList::iterator FindEid(NodeList& list, DWORD eid)
{
    return std::find_if(list.begin(), list.end(), [eid](const auto& node) { return GetNodeEid(node.get()) == eid; });
}

const CCoreBaseInfo* FindEidIn(const NodeList& list, DWORD eid)
{
    for (const auto& node : list) {
        if (GetNodeEid(node.get()) == eid)
            return node.get();
    }
    return nullptr;
}

// The first id after `eid` that neither the file's list, nor the engine's,
// nor what this engine last stored uses; an administrator's id stays among
// the administrator's and a user's below them. 0 when none is left.
DWORD NextFreeEid(DWORD eid, CCoreFunction& function, const NodeList& before, const NodeList& stored)
{
    const DWORD end = eid < kFirstAdminEid ? kFirstAdminEid : 0xFFFF;
    for (DWORD candidate = eid + 1; candidate < end; ++candidate) {
        if (!function.FindElement(candidate) && !FindEidIn(before, candidate) && !FindEidIn(stored, candidate))
            return candidate;
    }
    return 0;
}

} // namespace

// Applies to `stored` (the file's list of the function) the change from
// `before` to `mine`: an element removed goes, one added or changed takes
// its place or is appended. An added element whose id the file holds for
// another entry moves to a free id (listed in `moved`). False when no id is
// left for it.
bool CUICore::MergeUserList(CCoreFunction& function, const NodeList& before, NodeList& mine, NodeList& stored,
                            std::map<DWORD, DWORD>& moved, bool& changed)
{
    for (const auto& old : before) {
        const DWORD eid = GetNodeEid(old.get());
        if (FindEidIn(mine, eid))
            continue;
        if (auto at = FindEid(stored, eid); at != stored.end()) {
            stored.erase(at);
            changed = true;
        }
    }
    for (auto& node : mine) {
        const DWORD eid = GetNodeEid(node.get());
        const CCoreBaseInfo* old = FindEidIn(before, eid);
        if (old && SameNodeContent(*old, *node))
            continue; // not changed here: the file's entry stays as it is
        auto at = FindEid(stored, eid);
        if (at != stored.end() && SameNodeContent(**at, *node))
            continue;
        if (!old && at != stored.end()) {
            const DWORD free = NextFreeEid(eid, function, before, stored);
            if (free == 0) {
                SetLastError(ERROR_NO_MORE_ITEMS);
                return false;
            }
            node->SetAttributeInt(kSelfKind, NodeAttr::Eid, static_cast<LONG>(free));
            moved[eid] = free;
            at = stored.end();
        }
        if (at != stored.end())
            *at = std::move(node);
        else
            stored.push_back(std::move(node));
        changed = true;
    }
    return true;
}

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

HRESULT CUICore::KeepEarlierPaperSize(const CNodeDataAccessor& element)
{
    if (!loaded_ || element.kind != AccessorKind::Element)
        return kNotAvailable;
    CCoreBaseInfo* node = FindElementNode(element.id1, element.id2);
    LONG width = 0;
    LONG length = 0;
    if (!node || !IsUserDefinedNode(node) || !ReadAttr(*node, EngineAttr::PaperWidth, &width) ||
        !ReadAttr(*node, EngineAttr::PaperLength, &length))
        return E_FAIL;
    for (const auto& child : node->Children()) {
        LONG w = 0;
        LONG l = 0;
        if (child->Kind() == NodeKind::Element && ReadAttr(*child, EngineAttr::PaperWidth, &w) &&
            ReadAttr(*child, EngineAttr::PaperLength, &l) && w == width && l == length)
            return S_OK;
    }
    std::unique_ptr<CCoreItemInfo> earlier;
    try {
        earlier = NewRunTimeNode(NodeKind::Element, u"E");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (!earlier->SetAttributeInt(kSelfKind, EngineAttr::PaperWidth, width) ||
        !earlier->SetAttributeInt(kSelfKind, EngineAttr::PaperLength, length) || !node->AddChild(earlier.get()))
        return E_FAIL;
    earlier.release();
    return S_OK;
}

int CUICore::HasHadPaperSize(const CNodeDataAccessor& element, LONG width, LONG length)
{
    if (!loaded_ || element.kind != AccessorKind::Element)
        return 0;
    const CCoreBaseInfo* node = FindElementNode(element.id1, element.id2);
    if (!node)
        return 0;
    auto holds = [&](const CCoreBaseInfo& sized) {
        LONG w = 0;
        LONG l = 0;
        return ReadAttr(sized, EngineAttr::PaperWidth, &w) && ReadAttr(sized, EngineAttr::PaperLength, &l) &&
               w == width && l == length;
    };
    if (holds(*node))
        return 1;
    for (const auto& child : node->Children()) {
        if (child->Kind() == NodeKind::Element && holds(*child))
            return 1;
    }
    return 0;
}

HRESULT CUICore::SaveUserData(DWORD functionId, DWORD mode)
{
    // From the first change of the images this engine holds to the last
    // write of the files and printer data: a put-back that reads what this
    // engine stored never sees a save half made.
    const zq::StoreWriteScope saving;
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
    WCHAR path[kPathCapacity] = {};
    if (!paths_ || !paths_->GetPath(kPathUserImage, path, kPathCapacity, nullptr))
        return E_FAIL;
    // What this engine last read or stored of each list (brought up to date
    // as its elements were when they loaded): the change to store is the
    // difference between that and the lists as they are now.
    std::map<DWORD, NodeList> before;
    for (CCoreFunction* function : written)
        modelInfo_->OverlayElements(*user, function->FunctionId(), &before[function->FunctionId()]);
    MarkUserElements(written, user->GetVersion());
    if (mode == kSaveWithAdministrator && modelInfo_->AdminSource())
        MarkUserElements(written, modelInfo_->AdminSource()->GetVersion());
    if (!WriteLists(*modelInfo_, written, 0))
        return E_FAIL;
    for (CCoreFunction* function : written)
        savedEids_.erase(function->FunctionId());
    if (!StoreUserImageChanges(path, written, before)) {
        // Nothing was stored: what this engine holds as stored stays as it
        // was, so that the change is stored by the next save.
        const DWORD error = GetLastError();
        for (CCoreFunction* function : written)
            modelInfo_->WriteElements(function->FunctionId(), before[function->FunctionId()], 0);
        SetLastError(error);
        return E_FAIL;
    }
    modelInfo_->RemoveVirtualizedUserData();
    if (mode != kSaveWithAdministrator)
        return S_OK;

    IModelInfoHandler* admin = modelInfo_->AdminSource();
    if (!admin || !WriteLists(*modelInfo_, written, 1))
        return E_FAIL;
    return StoreAdminImage(printer_, *admin) ? S_OK : E_FAIL;
}

DWORD CUICore::SavedEid(DWORD functionId, DWORD eid) const
{
    const auto function = savedEids_.find(functionId);
    if (function == savedEids_.end())
        return eid;
    const auto moved = function->second.find(eid);
    return moved == function->second.end() ? eid : moved->second;
}

// The file is shared by every user and program of the driver: under the
// file's lock it is read again as it is now, and only this engine's change
// of each written list (the elements it added, changed or removed since it
// last read or stored them) is applied to it; every other entry stays as the
// file holds it. An element this engine added under an id that another
// program's entry took meanwhile gets the next free id, here and in the file.
bool CUICore::StoreUserImageChanges(LPCWSTR path, const std::vector<CCoreFunction*>& written,
                                    std::map<DWORD, NodeList>& before)
{
    IModelInfoHandler* user = modelInfo_->UserSource();
    CUserImageLock lock(path);
    if (!lock.Held()) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    CModelInfoBinHandler file;
    if (file.LoadFile(path, 0) != S_OK && !IsEmptyOrMissingFile(path)) {
        // Damaged since this engine read it: it is not written over.
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    bool changed = false;
    std::vector<std::pair<CCoreFunction*, std::map<DWORD, DWORD>>> renumbered;
    for (CCoreFunction* function : written) {
        const DWORD fid = function->FunctionId();
        NodeList mine;
        user->GetElementList(fid, &mine);
        NodeList stored;
        file.GetElementList(fid, &stored);
        std::map<DWORD, DWORD> moved;
        bool listChanged = false;
        if (!MergeUserList(*function, before[fid], mine, stored, moved, listChanged))
            return false;
        if (!listChanged)
            continue;
        if (!file.WriteElements(fid, stored, modelInfo_->Version(), 0))
            return false;
        changed = true;
        if (!moved.empty())
            renumbered.emplace_back(function, std::move(moved));
    }
    if (changed) {
        if (file.SaveFile(path) != 1)
            return false;
        zq::StoreWriteTestPoint("userdata");
        lastStoredUserImage_ = file.ImageBytes();
    }
    if (renumbered.empty())
        return true;
    // The moved elements take their stored ids here too, and what this
    // engine holds of the lists is what it stored.
    std::vector<CCoreFunction*> functions;
    for (auto& [function, moved] : renumbered) {
        for (const auto& [from, to] : moved) {
            if (CCoreBaseInfo* node = function->FindElement(from))
                node->SetAttributeInt(kSelfKind, NodeAttr::Eid, static_cast<LONG>(to));
        }
        savedEids_[function->FunctionId()] = std::move(moved);
        functions.push_back(function);
    }
    return WriteLists(*modelInfo_, functions, 0);
}

} // namespace UICore
