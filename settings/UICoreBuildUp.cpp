#include <algorithm>
#include <new>

#include "platform/Locale.h"
#include "platform/SystemInfo.h"
#include "services/ConsoleUserImpersonation.h"
#include "services/ZQWTSAPIWrapper.h"
#include "settings/CoreItemInfo.h"
#include "settings/UICore.h"

namespace UICore {

namespace {

constexpr SHORT kAttrElementShareFid = 36;
constexpr int kMeasureCapacity = 3;
constexpr int kCountryCapacity = 16;
constexpr WCHAR kUsMeasure = u'1';
// Country codes of the North-American numbering plan (USA, Canada).
constexpr DWORD kCountryUsa = 1, kCountryCanada = 2;
// Windows 2000 is 5.0: the console session exists only after it.
constexpr DWORD kSessionsMajor = 5, kSessionsMinor = 0;

DWORD ParseDecimal(const WCHAR* text)
{
    DWORD value = 0;
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + static_cast<DWORD>(*p - u'0');
    return value;
}

bool HasConsoleSessions()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info))
        return false;
    return info.dwMajorVersion > kSessionsMajor ||
           (info.dwMajorVersion == kSessionsMajor && info.dwMinorVersion > kSessionsMinor);
}

std::unique_ptr<CCoreItemInfo> DeepCopy(const CCoreBaseInfo& source)
{
    std::unique_ptr<CCoreItemInfo> copy(new (std::nothrow) CCoreItemInfo());
    if (copy)
        copy->CopyFrom(source);
    return copy;
}

} // namespace

CUICore::CUICore() = default;

CUICore::~CUICore()
{
    functions_.clear();
    modelInfo_.reset();
    prohibit_.reset();
    priority_.reset();
    itemRoot_.reset();
    snapshots_.clear();
    delete currentSnapshot_;
    currentSnapshot_ = nullptr;
}

HRESULT CUICore::Initialize(HANDLE printer, IFilePath* paths, FileUtil::CUCFileManager* userFiles,
                            const std::vector<DWORD>* functionIds, DWORD consoleUser, WCHAR region, DWORD openFlags)
{
    if (!paths)
        return E_INVALIDARG;
    printer_ = printer;
    region_ = region;
    // A second initialisation replaces the model information: the function
    // nodes of the first (and the live snapshot and items pointing into them)
    // would otherwise load from a freed object and mix with the new model.
    loaded_ = 0;
    if (prohibit_)
        prohibit_->SetSnapshot(nullptr);
    delete currentSnapshot_;
    currentSnapshot_ = nullptr;
    functions_.clear();
    itemRoot_.reset();
    modelInfo_.reset(CreateModelInfo());
    if (!modelInfo_)
        return E_OUTOFMEMORY;
    paths_ = paths;
    const HRESULT locale = consoleUser ? ReadLocaleAsSessionUser(&unitSelector_, &northAmerica_)
                                       : ReadLocale(&unitSelector_, &northAmerica_);
    if (FAILED(locale))
        return E_FAIL;
    loaded_ = static_cast<DWORD>(Load(userFiles, functionIds, openFlags));
    return loaded_ ? S_OK : E_FAIL;
}

HRESULT CUICore::ReadLocale(DWORD* unitSelector, DWORD* northAmerica)
{
    if (!unitSelector || !northAmerica)
        return E_INVALIDARG;
    WCHAR measure[kMeasureCapacity] = {};
    WCHAR country[kCountryCapacity] = {};
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, kMeasureCapacity) ||
        !GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, kCountryCapacity))
        return E_FAIL;
    *unitSelector = measure[0] == kUsMeasure ? 1 : 0;
    const DWORD code = ParseDecimal(country);
    *northAmerica = code == kCountryUsa || code == kCountryCanada ? 1 : 0;
    return S_OK;
}

HRESULT CUICore::ReadLocaleAsSessionUser(DWORD* unitSelector, DWORD* northAmerica)
{
    if (!unitSelector || !northAmerica)
        return E_INVALIDARG;
    *unitSelector = 1;
    if (!HasConsoleSessions())
        return ReadLocale(unitSelector, northAmerica);
    ZQWTSAPIWrapper wts;
    if (wts.Load() != S_OK)
        return E_FAIL;
    CConsoleUserImpersonation asConsoleUser(wts);
    return ReadLocale(unitSelector, northAmerica);
}

int CUICore::Load(FileUtil::CUCFileManager* userFiles, const std::vector<DWORD>* functionIds, DWORD openFlags)
{
    if (!modelInfo_ || !modelInfo_->Load(printer_, paths_, userFiles, openFlags))
        return 0;
    // The items, with the conversion of earlier versions' records, are there
    // before any element list loads: user-made elements are converted as they
    // load.
    IModelInfoHandler* model = modelInfo_->ModelSource();
    itemRoot_.reset(model ? model->GetModelInfoNode() : nullptr);
    modelInfo_->SetOverlayConverter([this](DWORD fid, CCoreBaseInfo& element, DWORD imageVersion) {
        BringElementUpToDate(fid, element, imageVersion);
    });
    const int built = modelInfo_->BuildFunctionMap(&functions_, functionIds, unitSelector_, northAmerica_, region_,
                                                   &currentSnapshot_);
    if (!built)
        return 0;

    for (auto& [id, function] : functions_) {
        function->SetElementLoader(modelInfo_.get());
        const DWORD flags = function->Flags();
        if (!(flags & (EngineFlag::ShareElementList | EngineFlag::ShareUserElementList)))
            continue;
        LONG source = 0;
        if (!function->GetAttribute(kSelfKind, kAttrElementShareFid, &source) || source <= 0)
            continue;
        const DWORD sourceId = static_cast<DWORD>(source);
        // The walk has not reached a higher id yet, so that function has no source.
        if (sourceId > id) {
            if (CCoreFunction* later = FindFunction(sourceId))
                later->SetElementLoader(modelInfo_.get());
        }
        if (flags & EngineFlag::ShareUserElementList)
            ShareUserElements(sourceId, id, 0);
        else
            ShareElements(sourceId, id, 0);
    }

    if (!priority_) {
        priority_.reset(new (std::nothrow) CCorePriority());
        if (!priority_)
            return 0;
        std::vector<DWORD> order;
        if (model)
            model->GetPriorityList(&order);
        if (functionIds) {
            std::erase_if(order, [functionIds](DWORD fid) {
                return std::find(functionIds->begin(), functionIds->end(), fid) == functionIds->end();
            });
        }
        priority_->SetOrder(order);
    }
    if (!prohibit_) {
        prohibit_.reset(new (std::nothrow) CCoreProhibit());
        if (!prohibit_)
            return 0;
        ProhibitList rules;
        if (model)
            model->GetProhibitList(&rules);
        prohibit_->SetRules(std::move(rules));
        prohibit_->SetPriority(priority_.get());
    }
    CCoreDevmode* snapshot = GetCurrentSnapshot();
    if (!snapshot)
        return 0;
    prohibit_->SetSnapshot(snapshot);
    return built;
}

CCoreDevmode* CUICore::GetCurrentSnapshot()
{
    if (!currentSnapshot_)
        currentSnapshot_ = TakeSnapshot(0).release();
    return currentSnapshot_;
}

std::unique_ptr<CCoreDevmode> CUICore::TakeSnapshot(DWORD copy)
{
    const bool owning = copy == 1;
    std::unique_ptr<CCoreDevmode> snapshot(new (std::nothrow) CCoreDevmode(owning));
    if (!snapshot)
        return nullptr;
    for (auto& [id, function] : functions_) {
        if (!function->EnsureElements())
            continue;
        CCoreBaseInfo* current = function->GetCurrentElement();
        if (!current)
            continue;
        if (!owning) {
            snapshot->SetSlot(id, current);
            continue;
        }
        // A copy that cannot be made fails the whole snapshot: a partial one
        // would later restore only some of the settings as if it were whole.
        std::unique_ptr<CCoreItemInfo> duplicate = DeepCopy(*current);
        if (!duplicate)
            return nullptr;
        if (snapshot->SetSlot(id, duplicate.get()))
            duplicate.release();
    }
    return snapshot;
}

int CUICore::ShareElements(DWORD sourceId, DWORD targetId, DWORD evaluatorFlag)
{
    CCoreFunction* target = FindFunction(targetId);
    if (!target)
        return 0;
    CCoreFunction* source = FindFunction(sourceId);
    if (!source || !source->EnsureElements() || source->Elements().empty())
        return 1;
    NodeList copies;
    for (const auto& element : source->Elements()) {
        std::unique_ptr<CCoreItemInfo> duplicate = DeepCopy(*element);
        if (!duplicate)
            return 0;
        copies.push_back(std::move(duplicate));
    }
    // The target's own current element (its default on first load) is what
    // the new list re-selects by eid.
    target->EnsureElements();
    CCoreProhibit* evaluator = evaluatorFlag ? prohibit_.get() : nullptr;
    target->ReplaceElementList(std::move(copies), evaluator);
    // A target that had no list of its own (or none loaded yet) has nothing to
    // re-select by; it starts on the new list's default as a fresh load would,
    // instead of staying without a current element for good.
    if (!target->GetCurrentElement()) {
        CCoreBaseInfo* start = target->GetDefaultElement();
        if (!start)
            start = target->Elements().front().get();
        target->SetCurrentElement(start, evaluator, nullptr, 1);
    }
    return 1;
}

int CUICore::ShareUserElements(DWORD sourceId, DWORD targetId, DWORD)
{
    CCoreFunction* target = FindFunction(targetId);
    if (!target)
        return 0;
    CCoreFunction* source = FindFunction(sourceId);
    if (!source || !source->EnsureElements())
        return 1;
    for (const auto& element : source->Elements()) {
        LONG eid = 0;
        if (!IsUserDefinedNode(element.get()) || !element->GetAttribute(kSelfKind, NodeAttr::Eid, &eid))
            continue;
        std::unique_ptr<CCoreItemInfo> duplicate = DeepCopy(*element);
        if (!duplicate)
            return 0;
        // The target owns the copy once it is put; a refused copy stays ours.
        if (!target->PutElement(duplicate.get(), 0, 0))
            return 0;
        duplicate.release();
    }
    return 1;
}

} // namespace UICore
