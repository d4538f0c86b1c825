// The default DEVMODE, the stored configuration difference and the device
// properties: the operations that reach a printer through a second data
// manager opened for the call.
#include "api/cfgx/ConfigCustomAPICommon.h"

#include <cstring>
#include <vector>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/DeviceConfiguration.h"
#include "datamgr/ConvDev.h"
#include "datamgr/ConvProp.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredDeviceProperty.h"
#include "platform/DevMode.h"
#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/Scramble.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"

namespace CFGXAPI {

namespace {

using UICore::CUICore;

// Names the snapshot that TakeOverDevmode saves, restores and deletes; the three calls must use
// the same key.
constexpr DWORD kSnapshotKey = 9999;
constexpr WCHAR kModelNameValue[] = u"ZQMDLNAME";
using DataMgr::kDevicePropertyValue;
constexpr WCHAR kCfgXDataValue[] = u"ZQCFGXFileData";
constexpr WCHAR kCfgXInfoValue[] = u"ZQCFGXFileInfo";
constexpr WCHAR kAuthenticationValue[] = u"Data002";
constexpr DWORD kPropertyFlagMark = 0x10;
constexpr LONG kPaperSource = 7;

namespace Fn {
constexpr DWORD Lock = 170, JobSwitchA = 441, JobSwitchB = 443, JobText = 444, JobTextKept = 448;
constexpr DWORD LoginMode = 801, LoginName = 802, NameMode = 193;
} // namespace Fn
constexpr DWORD kJobTextChars = 16;
constexpr DWORD kJobTextRestoreChars = 15;

// The per-user authentication record Data002.
constexpr DWORD kAuthenticationSize = 96;
// The record starts with three 32-bit values at offsets 0, 4 and 8 (flags, login element, name
// mode). The name fills the rest: 12 + 84 = 96 bytes, the size the read insists on.
constexpr std::size_t kAuthenticationNameOffset = 12;
constexpr std::size_t kAuthenticationNameBytes = 84;
constexpr DWORD kLoginNameLimit = 83;

// Stricter than the usual success test: S_FALSE and other positive results count as failures here.
bool Succeeded(HRESULT result) { return result == S_OK; }

// A failed read gives 0xFFFFFFFF, so the callers' comparisons with 0 and 1 are simply false and
// need no error check of their own.
DWORD CurrentElement(CUICore& model, DWORD functionId)
{
    DWORD element = 0;
    return Succeeded(model.GetCurrentElementId(functionId, &element, 0)) ? element : 0xFFFFFFFF;
}

bool SelectElement(CUICore& model, DWORD functionId, DWORD element)
{
    return Succeeded(model.SetCurrentElement(functionId, element, nullptr, 0, 0, 0, 0, nullptr, 0, 0));
}

// Both models take the same change.
template <class Change>
void InBoth(CUICore& first, CUICore& second, Change change)
{
    change(first);
    change(second);
}

// Copies the bytes because the offset need not be aligned for a 32-bit read. The caller must make
// sure that four bytes are there.
DWORD ReadU32(const BYTE* data, std::size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// The elements of the paper-source function with their fixed mark.
std::vector<PaperSourceElement> PaperSources(CUICore& model)
{
    std::vector<PaperSourceElement> sources;
    UICore::AccessorList list;
    // A failed listing gives the same empty result as a model without paper sources.
    if (!Succeeded(model.GetElementList(kPaperSource, &list, 0)))
        return sources;
    for (const UICore::CNodeDataAccessor& element : list) {
        // Starts at 0 for each element, so one without the attribute doesn't take over the flags
        // of the element before it.
        DWORD flags = 0;
        model.GetAttribute(element, VocabularyId::Flag, &flags);
        sources.push_back({element.id2, CConfigCustomAPICommon::IsFixedPaperSource(flags) != 0});
    }
    return sources;
}

} // namespace

// Works in two calls: with a null buffer it only reports the size needed, with a buffer it fills
// in the DEVMODE. The handle's settings reach the buffer by way of the second data manager's model
// and converter.
LONG CConfigCustomAPICommon::GetDefaultDevmode(void* buffer, LONG* size, ICfgXDataManager& second)
{
    if (const LONG ready = CheckReady(); ready != ZQ_CFGX_OK)
        return ready;
    if (GetSettingsModel() == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    if (size == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    ConvDev::IConvDev* converter = second.GetConvDevWithProperty();
    CUICore* model = second.GetUICore();
    if (converter == nullptr || model == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    const DWORD needed = converter->GetDEVMODESize();
    if (needed == 0)
        return ZQ_CFGX_ERR_FAILED;
    // A size query ends here, before the second model is changed.
    if (buffer == nullptr) {
        *size = static_cast<LONG>(needed);
        return ZQ_CFGX_OK;
    }
    // The comparison is signed, so a negative size is refused as too small. *size is not updated
    // in this case; the caller learns the size through the null-buffer call.
    if (*size < static_cast<LONG>(needed))
        return ZQ_CFGX_ERR_ARGUMENT;
    // The converter belongs to the second data manager, so that manager's model must hold the
    // handle's settings before the DEVMODE is made.
    if (const LONG copied = defaults_.CopyModelTo(*model); copied != ZQ_CFGX_OK)
        return copied;
    return converter->GetDEVMODE(static_cast<DEVMODEW*>(buffer), needed) != 0 ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

// Checks everything that TakeOverDevmode relies on: the handle's model, the second model, its
// converter and the record itself.
LONG CConfigCustomAPICommon::SetDefaultByDevmode(const DEVMODEW* devmode, ICfgXDataManager& second)
{
    if (const LONG ready = CheckReady(); ready != ZQ_CFGX_OK)
        return ready;
    if (GetSettingsModel() == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    if (devmode == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    ConvDev::IConvDev* converter = second.GetConvDevWithProperty();
    if (converter == nullptr || second.GetUICore() == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    // The sizes in the record are the caller's word: only a record that
    // passes the private-record check is read that far.
    const DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
    // The size is compared first, so the record check runs only on a record that claims exactly
    // the converter's size. Both parts are 16-bit and are added as 32-bit, so the sum can't wrap:
    // 220 + 1000 has to match a size of 1220.
    if (size != converter->GetDEVMODESize() ||
        ConvDev::CheckDEVMODE(reinterpret_cast<const BYTE*>(devmode), size) != ConvDev::kCheckValid)
        return ZQ_CFGX_ERR_ARGUMENT;
    return TakeOverDevmode(devmode, size, second);
}

// Loads the record into the second model, lays the printer's stored authentication over it and
// takes the result into the handle's defaults. Some functions are changed in both models for the
// transfer and put back in the handle's own model afterwards. It dereferences the models and the
// converter unchecked, so it may be called only after the checks of SetDefaultByDevmode.
LONG CConfigCustomAPICommon::TakeOverDevmode(const DEVMODEW* devmode, DWORD size, ICfgXDataManager& second)
{
    CUICore& own = *GetSettingsModel();
    CUICore& other = *second.GetUICore();
    ConvDev::IConvDev& converter = *second.GetConvDevWithProperty();
    // True when the lock function's current element is 1. It is switched to 0 in both models
    // before the record is loaded, and the handle's own model gets its 1 back near the end.
    const bool unlocked = CurrentElement(other, Fn::Lock) == 1;
    if (unlocked)
        InBoth(own, other, [](CUICore& model) { SelectElement(model, Fn::Lock, 0); });
    converter.SetDEVMODEtoUICore(devmode, size, nullptr, ConvDev::kListExcept, 0);
    std::u16string heldText;
    // Read after the record was loaded, so these are the second model's settings with the record
    // applied.
    const bool jobSwitch = CurrentElement(other, Fn::JobSwitchA) == 1 || CurrentElement(other, Fn::JobSwitchB) == 1;
    if (jobSwitch && CurrentElement(other, Fn::JobTextKept) == 0) {
        // Room for 16 characters and the terminator. If the text can't be read, heldText stays
        // empty and nothing is put back later.
        WCHAR text[kJobTextChars + 1] = {};
        if (Succeeded(other.GetStringValue(Fn::JobText, text, kJobTextChars + 1, nullptr, 0)))
            heldText = text;
        // Reset in both models so that the job text doesn't become part of the new default; the
        // held copy returns to the handle's own model once the defaults are written.
        InBoth(own, other, [](CUICore& model) { model.ResetFunction(Fn::JobText); });
    }
    BYTE record[kAuthenticationSize] = {};
    DWORD type = 0, read = 0;
    // The stored record counts only if it is exactly 96 bytes long and bit 0 of its first value is
    // set. In every other case the login settings stay as the DEVMODE left them.
    if (GetPrinterDataW(second.GetPrinterHandle(), const_cast<LPWSTR>(kAuthenticationValue), &type, record,
                        kAuthenticationSize, &read) == ERROR_SUCCESS &&
        read == kAuthenticationSize && (ReadU32(record, 0) & 1) != 0) {
        const DWORD login = ReadU32(record, 4);
        const DWORD nameMode = ReadU32(record, 8);
        char name[kAuthenticationNameBytes] = {};
        std::memcpy(name, record + kAuthenticationNameOffset, kAuthenticationNameBytes);
        // The unscrambling below gets no length, so the name must have its terminator within the
        // 84 bytes. Without one the login mode is still applied but the name is left alone.
        const bool terminated = std::memchr(name, 0, kAuthenticationNameBytes) != nullptr;
        if (nameMode == 1) {
            InBoth(own, other, [login](CUICore& model) { SelectElement(model, Fn::LoginMode, login); });
            if (terminated) {
                UnscrambleStringA(name, zq::services::kScrambleInvert);
                const std::u16string text = zq::Utf8ToWide(name);
                InBoth(own, other, [&text](CUICore& model) {
                    // The length includes the terminator and is capped at 83: a name of 10
                    // characters passes 11, one of 83 would pass 84 and is cut to 83.
                    model.SetStringValue(Fn::LoginName, text.c_str(),
                                         static_cast<DWORD>(std::min<std::size_t>(text.size() + 1, kLoginNameLimit)),
                                         nullptr, 0);
                });
            }
        } else {
            // With any other name mode the stored name is not used: the login name is emptied,
            // where length 1 is just the terminator, and the mode itself is selected.
            InBoth(own, other, [nameMode](CUICore& model) {
                model.SetStringValue(Fn::LoginName, u"", 1, nullptr, 0);
                SelectElement(model, Fn::NameMode, nameMode);
            });
        }
    }
    // Stands if the snapshot can't be saved: without a way back the defaults are not touched.
    LONG result = ZQ_CFGX_ERR_FAILED;
    // Taken after the lock and job text were changed, so a restore returns to that interim state.
    // The steps below must therefore follow it to bring back the lock and the text in either case.
    if (own.SaveSnapshot(kSnapshotKey, 0) != 0) {
        result = defaults_.WriteModelToDocument(&other);
        if (result != ZQ_CFGX_OK)
            own.RestoreSnapshot(kSnapshotKey);
        own.DeleteSnapshot(kSnapshotKey);
    }
    if (unlocked)
        SelectElement(own, Fn::Lock, 1);
    if (!heldText.empty()) {
        // The text goes back with at most 15 characters, and the length passed adds one for the
        // terminator, so 16 is the most that is handed over.
        heldText.resize(std::min<std::size_t>(heldText.size(), kJobTextRestoreChars));
        own.SetStringValue(Fn::JobText, heldText.c_str(), static_cast<DWORD>(heldText.size() + 1), nullptr, 0);
    }
    if (result == ZQ_CFGX_OK)
        defaults_.MarkAllChanged();
    // Writes the handle's own model once more, now with the lock and the job text back in place.
    // The returned code stays that of the transfer above.
    defaults_.WriteModelToDocument();
    return result;
}

LONG CConfigCustomAPICommon::StoreConfigurationDifference(ICfgXDataManager& second, const std::u16string& cfgxName)
{
    const std::u16string path = workFolder_.Path() + u"\\" + cfgxName;
    if (!workFolder_.Holds(path))
        return ZQ_CFGX_ERR_FAILED;
    // No CfgX file in the work folder means there is no difference to store, which is a success
    // and not an error.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return ZQ_CFGX_OK;
    // A difference that could not be stored is a failure of the call, not
    // something to carry on past.
    return second.StoreCfgXDiff(kCfgXDataValue, kCfgXInfoValue, path.c_str()) != 0 ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

// Each mode is a choice of up to three steps: store the configuration difference, write the
// device-property record, renew the default DEVMODE. They run in that order, and the first failure
// ends the call with the earlier steps already stored.
LONG CConfigCustomAPICommon::UpdateREGData(LONG mode, const void* record, LONG count, ICfgXDataManager& second)
{
    if (const LONG ready = CheckReady(); ready != ZQ_CFGX_OK)
        return ready;
    // A range test, so it relies on the device modes having consecutive values with these two at
    // the ends.
    const bool device = mode >= ZQ_CFGX_UPDATE_DEVICE && mode <= ZQ_CFGX_UPDATE_DEVICE_ONLY_MARKED;
    // Each kind of mode has its own shape: the difference takes no record, the item list at least
    // one entry, a device mode exactly one record.
    const bool valid = (mode == ZQ_CFGX_UPDATE_DIFFERENCE && record == nullptr && count == 0) ||
                       (mode == ZQ_CFGX_UPDATE_ITEMS && record != nullptr && count > 0) ||
                       (device && record != nullptr && count == 1);
    if (!valid)
        return ZQ_CFGX_ERR_ARGUMENT;
    // Emptied beforehand so that a file left by an earlier call can't be stored as this call's
    // difference.
    if (const LONG cleared = ClearWorkFolder(); cleared != ZQ_CFGX_OK)
        return cleared;
    const auto* bytes = static_cast<const BYTE*>(record);
    const bool marked = mode == ZQ_CFGX_UPDATE_DEVICE_MARKED || mode == ZQ_CFGX_UPDATE_DEVICE_ONLY_MARKED;
    // Only the unmarked device-only mode skips the difference; the marked one stores it and then
    // stops before the default DEVMODE.
    if (mode != ZQ_CFGX_UPDATE_DEVICE_ONLY) {
        std::u16string cfgxName, ustxName;
        LONG stored = WriteConfiguration(workFolder_.Path().c_str(), &cfgxName, &ustxName);
        if (stored == ZQ_CFGX_OK) {
            // The product line comes from the record and has to be set before the difference is
            // stored.
            if (marked)
                second.SetCfgXProductLine(CDeviceConfiguration::ProductLineOf(bytes));
            stored = StoreConfigurationDifference(second, cfgxName);
        }
        // The folder is emptied whether or not storing worked. If emptying fails, its code is
        // returned in place of the storing result.
        if (const LONG cleared = ClearWorkFolder(); cleared != ZQ_CFGX_OK)
            return cleared;
        if (stored != ZQ_CFGX_OK)
            return stored;
    }
    if (mode == ZQ_CFGX_UPDATE_ITEMS) {
        std::map<DWORD, LONG> items;
        const auto* values = static_cast<const SCfgXItemValue*>(record);
        // The map keeps one value for each function, the last one given, and orders them by id:
        // entries for 7, 3 and 7 become 3 and then 7 with its second value.
        for (LONG i = 0; i < count; ++i)
            items[values[i].functionId] = static_cast<LONG>(values[i].value);
        if (const LONG written = WriteDeviceProperty(second, items, nullptr, nullptr, 0, false); written != ZQ_CFGX_OK)
            return written;
    } else if (device) {
        if (const LONG applied = ApplyDeviceConfiguration(bytes, second, marked, marked); applied != ZQ_CFGX_OK)
            return applied;
        if (mode == ZQ_CFGX_UPDATE_DEVICE_ONLY || mode == ZQ_CFGX_UPDATE_DEVICE_ONLY_MARKED)
            return ZQ_CFGX_OK;
    }
    // Reached by the difference, the item list and the two device modes that aren't device-only.
    // Of these only the marked device mode passes false, so its default is stored without the
    // reset.
    return CopyDefaultsForDevmode(second, mode != ZQ_CFGX_UPDATE_DEVICE_MARKED);
}

LONG CConfigCustomAPICommon::CopyDefaultsForDevmode(ICfgXDataManager& second, bool resetForNewDefault)
{
    CUICore* model = second.GetUICore();
    ConvDev::IConvDev* converter = second.GetConvDevWithProperty();
    if (model == nullptr || converter == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    // StoreDefaultDEVMODE is given no settings, so the second model must already hold the
    // handle's.
    if (const LONG copied = defaults_.CopyModelTo(*model); copied != ZQ_CFGX_OK)
        return copied;
    return converter->StoreDefaultDEVMODE(resetForNewDefault ? 1 : 0) != 0 ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigCustomAPICommon::ApplyDeviceConfiguration(const BYTE* record, ICfgXDataManager& second, bool unitMark,
                                                      bool baseMark)
{
    CUICore* model = second.GetUICore();
    if (model == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    DeviceItems items;
    // The record is read against the handle's product line and the paper sources of the second
    // model. A record that can't be read ends the call before anything is written to the printer.
    const LONG read = CDeviceConfiguration::Read(record, ZQ_CFGX_DEVCONFIG_SIZE, GetProductLine(), PaperSources(*model),
                                                 unitMark, baseMark, &items);
    if (read != ZQ_CFGX_OK)
        return read;
    return WriteDeviceProperty(second, items.values, &items.modelName, items.sourceBlock.data(), items.sourceCount,
                               unitMark && baseMark);
}

// Works on a copy of the printer's record: loads it, changes the given items, the paper-source
// block and the flag, and stores it in one go. Functions that aren't in the map keep the values
// they had.
LONG CConfigCustomAPICommon::WriteDeviceProperty(ICfgXDataManager& second, const std::map<DWORD, LONG>& items,
                                                 const std::u16string* modelName, const BYTE* sourceBlock,
                                                 LONG sourceCount, bool flagMark)
{
    HANDLE printer = second.GetPrinterHandle();
    // An empty map is an argument error, even when a model name or a paper-source block was given.
    if (printer == nullptr || items.empty())
        return ZQ_CFGX_ERR_ARGUMENT;
    ConvDev::IConvProp* properties = second.GetConvProp();
    ConvDev::IConvDev* converter = second.GetConvDevWithProperty();
    CUICore* model = second.GetUICore();
    if (properties == nullptr || converter == nullptr || model == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    const DWORD size = properties->GetPROPERTYSize();
    if (size == 0)
        return ZQ_CFGX_ERR_FAILED;
    // The size is in bytes and includes the terminator: a name of 5 characters takes 12. The name
    // is stored at once and is not taken back if a later step fails.
    if (modelName != nullptr &&
        SetPrinterDataW(printer, const_cast<LPWSTR>(kModelNameValue), REG_SZ,
                        reinterpret_cast<LPBYTE>(const_cast<char16_t*>(modelName->c_str())),
                        static_cast<DWORD>((modelName->size() + 1) * sizeof(char16_t))) != ERROR_SUCCESS)
        return ZQ_CFGX_ERR_FAILED;
    std::vector<BYTE> property(size);
    if (DataMgr::ReadStoredOrDefaultProperty(printer, *properties, property.data(), size) ==
        DataMgr::StoredPropertySource::None)
        return ZQ_CFGX_ERR_FAILED;
    for (const auto& [functionId, value] : items) {
        // The function's type in the model, not the caller, decides whether the number is an
        // element id or a plain integer.
        const DWORD valueType = model->GetFunctionType(functionId);
        LONG taken = 0;
        if (valueType == FunctionValueType::List) {
            // An item the model refuses is skipped and is not an error, so the call can succeed
            // with some items left unchanged.
            if (!SelectElement(*model, functionId, static_cast<DWORD>(value)))
                continue;
            // Reads the element back so that the record gets what the model really selected, not
            // the number that was asked for.
            taken = static_cast<LONG>(CurrentElement(*model, functionId));
        } else if (valueType == FunctionValueType::Integer) {
            if (!Succeeded(model->SetIntValue(functionId, value, nullptr, 0)) ||
                !Succeeded(model->GetIntValue(functionId, &taken, nullptr, nullptr, 0)))
                continue;
        } else {
            // Functions that are neither a list nor an integer can't be set from a number and are
            // passed over.
            continue;
        }
        properties->SetPROPERTYItem(property.data(), size, functionId, taken);
    }
    // A count of 0 leaves the paper-source block of the loaded record as it is.
    if (sourceBlock != nullptr && sourceCount != 0 &&
        converter->SetPropertyBlock(property.data(), size, static_cast<WORD>(sourceCount), sourceBlock,
                                    static_cast<DWORD>(kPaperSourceBlockSize)) == 0)
        return ZQ_CFGX_ERR_FAILED;
    if (flagMark) {
        DWORD flags = 0;
        // The mark is added to the flags already in the record, so 0x03 becomes 0x13.
        if (properties->GetPROPERTYFlags(property.data(), size, &flags) == 0 ||
            properties->SetPROPERTYFlags(property.data(), size, flags | kPropertyFlagMark) == 0)
            return ZQ_CFGX_ERR_FAILED;
    }
    // The only write of the record, so a failure in any step before it leaves the printer's stored
    // record as it was.
    return SetPrinterDataW(printer, const_cast<LPWSTR>(kDevicePropertyValue), REG_BINARY, property.data(), size) ==
                   ERROR_SUCCESS
               ? ZQ_CFGX_OK
               : ZQ_CFGX_ERR_FAILED;
}

} // namespace CFGXAPI
