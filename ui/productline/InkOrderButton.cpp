/*
 * Opens an ink order page in the browser, at an address configured per printer driver.
 * Initialisation reads the address and caption and may start a status reader; each refresh hides
 * the button when there is no address or the printer is subscribed. A click works on a copy of the
 * address, replaces it with a portal address if the configured text is the portal word, appends
 * the ink query when a reader exists, and hands the result to the shell. The reader is started
 * early so that its reply can be there by the time of the click.
 */
#include "ui/productline/InkOrderButton.h"

#include <algorithm>
#include <array>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/LogPrinterInk.h"
#include "formats/LMWInterface.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "services/AUDFCtrl.h"
#include "services/BidiInk.h"
#include "services/FilePath.h"
#include "services/STMWrapper.h"
#include "services/SupportPortalLibrary.h"
#include "services/ZQMLManager.h"
#include "services/ZQRegCtrl.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/IJPCmdUtil.h"
#include "ui/productline/InkOrderButtonQuery.h"

namespace UIProc {
namespace {

constexpr char16_t kOrderKeyFormat[] = u"SOFTWARE\\ORVIX\\";
constexpr char16_t kOrderKeySuffix[] = u" IO_URL";
constexpr char16_t kOrderUrlValue[] = u"INK_OrderURL";
constexpr char16_t kCaptionValue[] = u"Custom_BtnWhereToBuy";
constexpr char16_t kSiteKey[] = u"SOFTWARE\\ORVIX\\TAMRED_JP";
constexpr char16_t kSiteValue[] = u"SiteNo";
constexpr char16_t kSubscriptionValue[] = u"KX_SUBSC";
constexpr DWORD kRegistryChars = 260;
constexpr std::size_t kSiteChars = 16, kModelChars = 16;
constexpr DWORD kSiteNumberPathId = 27;
constexpr DWORD kRegionMessage = 20;
constexpr WCHAR kJapan = u'J';
constexpr DWORD kSupportKind = 2;
constexpr BYTE kPortalKind = 2;

// The printer-communication side of the data manager behind the UI's view.
DataMgr::IDataManagerAccess* AccessOf(IUIDataManager* data)
{
    // The UI may hold a view around the data manager, which is unwrapped here; otherwise the
    // object itself is asked for the interface. The result is null when neither cast fits, also
    // for a null input.
    if (auto* view = dynamic_cast<CDataManagerUIView*>(data))
        return view->Get();
    return dynamic_cast<DataMgr::IDataManagerAccess*>(data);
}

LPCWSTR PrinterNameOf(IUIDataManager* data)
{
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    return info ? info->pPrinterName : nullptr;
}

LPCWSTR DriverNameOf(IUIDataManager* data)
{
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    return info ? info->pDriverName : nullptr;
}

std::u16string Bounded(const WCHAR* text, std::size_t chars)
{
    const std::u16string value(text);
    return value.substr(0, chars);
}

// A string value of the machine's registry, also looked for in the 32-bit view.
std::optional<std::u16string> MachineString(const std::u16string& key, const char16_t* valueName)
{
    CZQRegCtrl registry;
    if (!registry.Open(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, true))
        return std::nullopt;
    std::array<WCHAR, kRegistryChars> buffer{};
    // One character less than the buffer holds is offered, 259 of 260, and the buffer starts
    // zeroed, so a value stored without a terminator still ends properly.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(WCHAR));
    if (!registry.QueryValue(valueName, reinterpret_cast<BYTE*>(buffer.data()), &size))
        return std::nullopt;
    return std::u16string(buffer.data());
}

// The model's ink report: mode, count and the record the status reader takes.
struct SModelInks {
    // This start value matches neither report mode, so a model that is not an ink model yields a
    // query with an empty ink count and no ink entries.
    DWORD reportMode = ~0u;
    DWORD count = 0;
    CommuUtil::ModelInkRecord record{};
};

SModelInks ModelInksOf(IUIDataManager* data)
{
    SModelInks inks;
    const auto* model = data ? dynamic_cast<const DataMgr::CLogPrinterInk*>(data->GetLogPrinter()) : nullptr;
    if (!model)
        return inks;
    inks.reportMode = model->CartridgeType();
    inks.count = model->CartridgeCount();
    inks.record = model->InkRecord();
    return inks;
}

} // namespace

CInkOrderButton::CInkOrderButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CButton(dialog, node, package)
{
}

CInkOrderButton::~CInkOrderButton() = default;

std::optional<std::u16string> CInkOrderButton::GetOrderRegistryValue(const char16_t* valueName)
{
    const LPCWSTR driver = DriverNameOf(GetDataManager());
    if (!driver)
        return std::nullopt;
    // The key is specific to the driver: fixed prefix, driver name, fixed suffix. Without printer
    // information there is no driver name and the lookup ends before this point.
    const std::u16string key = kOrderKeyFormat + std::u16string(driver) + kOrderKeySuffix;
    if (ZQLMW::CZQMLManager* languages = GetDataManager()->GetMLManager()) {
        const WCHAR* input[2] = {key.c_str(), valueName};
        std::array<WCHAR, kRegistryChars> buffer{};
        DWORD size = kRegistryChars;
        // An empty text from the language module counts as no answer, so the registry is still
        // asked.
        if (SUCCEEDED(languages->GetInformation(ZQLMW::kLMWInfoText, input, sizeof input, buffer.data(), &size)) &&
            buffer[0] != u'\0') {
            buffer.back() = u'\0';
            return std::u16string(buffer.data());
        }
    }
    return MachineString(key, valueName);
}

bool CInkOrderButton::OffersPortalAddress()
{
    IJPUtil::CIJPCmdUtil printer(GetDataManager());
    CommuUtil::CSupportPortalLibrary library;
    // Only the success of the binding matters here; the library object is local and ends with the
    // call.
    return library.Bind(printer.GetPrinter());
}

void CInkOrderButton::MakeInkStatus()
{
    IUIDataManager* data = GetDataManager();
    DataMgr::IDataManagerAccess* access = AccessOf(data);
    if (!access || !PrinterNameOf(data) || !DriverNameOf(data))
        return;
    const SModelInks inks = ModelInksOf(data);
    inkStatus_ = std::make_unique<CommuUtil::CBidiInk>(nullptr, access, DriverNameOf(data), PrinterNameOf(data),
                                                       &inks.record);
    // A reader is kept only if it is bound and its refresh has started. An empty pointer is a
    // normal state: the click then sends the address without a query.
    if (!inkStatus_->IsBound() || inkStatus_->RefreshStatus() == CommuUtil::kRefreshNotStarted)
        inkStatus_.reset();
}

int CInkOrderButton::OnInit()
{
    if (GetDataManager()) {
        const std::optional<std::u16string> address = GetOrderRegistryValue(kOrderUrlValue);
        // Records that the value exists, even if its text is empty; the visibility of the button
        // depends on this and not on the text.
        hasOrderUrl_ = address ? 1 : 0;
        orderUrl_ = address.value_or(u"");
        portalOrder_ = orderUrl_ == kPortalOrderWord ? 1 : 0;
        if (const std::optional<std::u16string> caption = GetOrderRegistryValue(kCaptionValue))
            SetText(caption->c_str());
        // Where the portal library can be bound, no status reader is made, so the address of a
        // click gets no ink query.
        if (!OffersPortalAddress())
            MakeInkStatus();
    }
    return CButton::OnInit();
}

bool CInkOrderButton::IsSubscribed()
{
    IUIDataManager* data = GetDataManager();
    IAUDFCtrl* store = data ? data->GetAUDFController() : nullptr;
    if (!store || !DriverNameOf(data) || !PrinterNameOf(data))
        return false;
    BYTE subscribed = 0;
    DWORD size = sizeof subscribed;
    // A missing or unreadable value counts as not subscribed. The size must come back as at least
    // one byte before the byte is believed.
    return store->QueryBinaryValue(kAUDFPrinterRoot, DriverNameOf(data), PrinterNameOf(data), kSubscriptionValue,
                                   &subscribed, &size) &&
           size >= 1 && subscribed != 0;
}

int CInkOrderButton::AdjustState(int state)
{
    const int computed = CButton::AdjustState(state);
    // The subscription is read again at each refresh that gets this far, so a change shows without
    // reopening the dialog. It comes last because it is the only test that reads the store.
    if (computed == ControlState::Hidden || !hasOrderUrl_ || IsSubscribed())
        return ControlState::Hidden;
    return computed;
}

// Needs a data manager, a path manager and a status reader; the click handler checks all three
// before it calls this.
void CInkOrderButton::FillQuery(SInkOrderQuery& query)
{
    IUIDataManager* data = GetDataManager();
    IFilePath* paths = data->GetFilePathManager();
    query.portalOrder = portalOrder_ != 0;
    WCHAR text[kRegistryChars] = {};
    if (paths->GetIniString(kModelNamePathId, text, kRegistryChars))
        query.modelName = Bounded(text, kModelChars);
    const SModelInks inks = ModelInksOf(data);
    query.reportMode = inks.reportMode;
    DataMgr::ILogPrinterSummary* model = data->GetLogPrinter();
    for (DWORD slot = 0; slot < inks.count; ++slot) {
        DWORD id = 0, value = 0;
        WCHAR name[64] = {};
        const bool exists = model && model->GetInkEntry(slot, &id, &value, name, 64);
        // A slot without an entry still takes its place in the list, because levels and error bits
        // are found by the same index.
        query.inkIds.push_back(exists ? std::optional<DWORD>(id) : std::nullopt);
    }
    // The cached status is loaded only once the reply is ready. Otherwise the click does not wait,
    // and the query uses what the reader already holds.
    if (inkStatus_->ReadStatusFlag() == CommuUtil::kStatusFlagReplyReady)
        inkStatus_->LoadCachedStatus();
    query.errorBits = inkStatus_->GetInkErrorBits();
    if (const auto& levels = inkStatus_->Reply().Levels())
        query.levels = levels->levels;
    // The registry's site number comes first, cut to 16 characters; the ini entry is asked only
    // when that is empty.
    std::u16string site = MachineString(kSiteKey, kSiteValue).value_or(u"").substr(0, kSiteChars);
    if (site.empty() && paths->GetIniString(kSiteNumberPathId, text, kRegistryChars))
        site = text;
    query.siteNumber = site;
}

int CInkOrderButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!hasOrderUrl_ || !data || !manager || !data->GetFilePathManager())
        return 0;
    // For this region the user is asked first, and a No ends the click as handled.
    if (data->GetRegionCode() == kJapan && ShowFunctionMessage(kRegionMessage, {}) == IDNO)
        return 1;
    // The address of this click; the configured one stays for the next.
    std::u16string address = orderUrl_;
    bool fromSupport = false;
    if (portalOrder_) {
        std::array<WCHAR, kPortalUrlChars> buffer{};
        // The support address is tried first and the portal address only if that fails. If both
        // fail, the address is still the portal word, which does not pass the web address test
        // below, so nothing opens.
        if (manager->GetSupportUrl(kSupportKind, 0, buffer.data(), kPortalUrlChars)) {
            fromSupport = true;
            address = buffer.data();
        } else if (manager->OpenPortalUrl(kPortalKind, buffer.data())) {
            address = buffer.data();
        }
    }
    // A support address is used as it comes, without the ink query.
    if (inkStatus_ && !fromSupport) {
        SInkOrderQuery query;
        FillQuery(query);
        address += BuildInkOrderQuery(query);
    }
    // The limit of 260 includes the terminator, so 259 characters remain. The end of the query is
    // lost first, which is where the site number stands.
    address = address.substr(0, kOrderAddressChars - 1);
    // Only a web address goes to the shell: a configured program or file is
    // not started from here.
    if (!IsWebAddress(address))
        return 1;
    HWND owner = GetDialog() ? GetDialog()->GetHwnd() : nullptr;
    ShellExecuteW(owner, nullptr, address.c_str(), nullptr, nullptr, SW_SHOW);
    return 1;
}

} // namespace UIProc
