#include "ui/dialogs/OutputSettings.h"

#include <array>

#include "platform/FileApi.h"
#include "platform/WideString.h"
#include "platform/ui/CommDlg.h"
#include "services/FileHandle.h"
#include "settings/UICore.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/resources/UIResource.h"

namespace UIProc {
namespace {

constexpr DWORD kQualityFunction = 5;
constexpr DWORD kPriorityOrder = 1;
constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kPresetExclusionAttribute = 57;
constexpr SHORT kPresetSettingHideAttribute = 58;
constexpr DWORD kExcludedFlag = 0x4;
constexpr DWORD kHiddenFlag = 0x8;

constexpr char16_t kNoValue[] = u"-";
constexpr char16_t kSeparator[] = u" : ";
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr char16_t kTextExtension[] = u"txt";
constexpr std::size_t kFilterChars = 260;
constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};

bool Ready(const SOutputSources& sources)
{
    return sources.data && sources.manager && sources.data->GetPrinterInfo2() && sources.data->GetUIResource();
}

// Whether a function's flag bits, or the attributes that replace them, keep
// it out of presets.
bool IsLeftOut(UICore::CUICore& engine, const UICore::CNodeDataAccessor& function)
{
    DWORD flag = 0;
    engine.GetAttribute(function, kFlagAttribute, &flag);
    DWORD excluded = flag & kExcludedFlag;
    DWORD hidden = flag & kHiddenFlag;
    DWORD attribute = 0;
    if (engine.GetAttribute(function, kPresetExclusionAttribute, &attribute) == S_OK)
        excluded = attribute;
    if (engine.GetAttribute(function, kPresetSettingHideAttribute, &attribute) == S_OK)
        hidden = attribute;
    return excluded != 0 || hidden != 0;
}

std::u16string ValueText(const SOutputSources& sources, DWORD functionId)
{
    if (functionId == kQualityFunction) {
        if (!sources.data->IsItemAvailable(kQualityFunction))
            return kNoValue;
        const DWORD element = sources.data->GetItemValue(kQualityFunction, 0);
        std::u16string text;
        OutputQualityText(sources, element, text);
        return text + u"(" + zq::Utf8ToWide(std::to_string(element)) + u")";
    }
    std::u16string text = kNoValue;
    sources.manager->GetFunctionValueText(functionId, text, 0);
    return text;
}

std::u16string LoadText(IUIResource* resources, WORD id)
{
    std::u16string text;
    if (resources && id)
        resources->LoadString(id, text);
    return text;
}

// The filter string with its '|' or embedded separators as a list of zero-
// ended strings.
std::u16string FilterList(std::u16string filter)
{
    if (filter.size() > kFilterChars - 2)
        filter.resize(kFilterChars - 2);
    for (char16_t& c : filter)
        if (c == u'|')
            c = 0;
    filter.push_back(0);
    filter.push_back(0);
    return filter;
}

bool WriteAll(zq::FileHandle& file, const std::string& bytes)
{
    return file.Write(bytes.data(), static_cast<DWORD>(bytes.size())) == bytes.size() && file.Close();
}

} // namespace

SOutputTextIds OutputTextIds(CUIProcManagerCommon* manager)
{
    std::array<WORD, 3> ids{};
    if (manager)
        manager->GetOutputSettingsIds(ids);
    return {ids[0], ids[1], ids[2]};
}

HRESULT BuildOutputTitle(const SOutputSources& sources, std::u16string& title)
{
    if (!Ready(sources))
        return E_FAIL;
    const PRINTER_INFO_2W* info = sources.data->GetPrinterInfo2();
    title = info->pDriverName ? info->pDriverName : u"";
    title += u" " + LoadText(sources.data->GetUIResource(), OutputTextIds(sources.manager).title);
    return S_OK;
}

HRESULT BuildOutputLines(const SOutputSources& sources, std::vector<std::u16string>& lines)
{
    lines.clear();
    UICore::CUICore* engine = Ready(sources) ? sources.data->GetUICore() : nullptr;
    UICore::AccessorList functions;
    if (!engine || engine->GetFunctionAccessorList(&functions, kPriorityOrder) != S_OK)
        return E_FAIL;
    lines.emplace_back();
    IUIResource* resources = sources.data->GetUIResource();
    for (const UICore::CNodeDataAccessor& function : functions) {
        if (IsLeftOut(*engine, function))
            continue;
        std::u16string name;
        resources->GetFunctionName(function.id1, name);
        lines.push_back(name + kSeparator + ValueText(sources, function.id1));
    }
    return S_OK;
}

int OutputQualityText(const SOutputSources& sources, DWORD element, std::u16string& text)
{
    text = kNoValue;
    IUIResource* resources = sources.data ? sources.data->GetUIResource() : nullptr;
    std::u16string name;
    if (!resources || !resources->GetElementName(kQualityFunction, element, name))
        return 0;
    text = name;
    return 1;
}

std::string SettingsFileBytes(const std::u16string& title, const std::vector<std::u16string>& lines)
{
    std::string bytes(std::begin(kByteOrderMark), std::end(kByteOrderMark));
    auto append = [&bytes](const std::u16string& line) {
        for (char16_t c : line + kLineEnd) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    };
    append(title);
    for (const std::u16string& line : lines)
        append(line);
    return bytes;
}

OutputResult SaveSettingsFile(CComCtrl& control, HWND owner, const SOutputSources& sources)
{
    std::u16string title;
    std::vector<std::u16string> lines;
    if (BuildOutputTitle(sources, title) != S_OK || BuildOutputLines(sources, lines) != S_OK)
        return OutputResult::Failed;
    IUIResource* resources = sources.data->GetUIResource();
    const SOutputTextIds ids = OutputTextIds(sources.manager);
    const std::u16string filter = FilterList(LoadText(resources, ids.filter));
    const std::u16string saveTitle = LoadText(resources, ids.saveTitle);
    WCHAR file[MAX_PATH] = {};
    title.copy(file, std::min<std::size_t>(title.size(), MAX_PATH - 1));
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = saveTitle.c_str();
    ofn.lpstrDefExt = kTextExtension;
    ofn.Flags = OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&ofn))
        return OutputResult::Cancelled;
    zq::FileHandle handle;
    handle.Reset(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.IsOpen() || !WriteAll(handle, SettingsFileBytes(title, lines))) {
        control.ShowFunctionMessage(kOutputFailedMessage, {file});
        return OutputResult::Failed;
    }
    return OutputResult::Done;
}

} // namespace UIProc
