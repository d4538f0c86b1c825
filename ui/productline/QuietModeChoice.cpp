/*
 * Puts one interface over the places where a data manager can keep the quiet-mode choice, so the
 * controls that edit it need not know the class behind it. QuietModeChoiceOf picks an adapter by
 * the data manager's run-time type. The adapters hold plain pointers, so a returned choice must
 * not outlive the data manager it came from. CommitQuietModeChoice then compares choice and stored
 * value, and writes the store and the engine when they differ.
 */
#include "ui/productline/QuietModeChoice.h"

#include "datamgr/DataManagerInk.h"
#include "datamgr/DataManagerUniv.h"
#include "services/AUDFCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/PrintSettingIds.h"

namespace UIProc {
namespace {

constexpr WCHAR kSilentModeValue[] = u"SilentMode";

// The line data managers keep the choice in a field of their own class.
template <typename LineDataManager>
class CLineQuietModeChoice : public IQuietModeChoice {
public:
    explicit CLineQuietModeChoice(LineDataManager* dataManager) : dataManager_(dataManager) {}
    int GetQuietModeChoice() override { return dataManager_->GetSilentMode(); }
    void SetQuietModeChoice(int element) override { dataManager_->SetSilentMode(element); }
    int ReadStoredQuietMode() override { return dataManager_->ReadSilentMode(); }

private:
    LineDataManager* dataManager_;
};

// A data manager that keeps the choice itself; it stays its owner's.
class CBorrowedQuietModeChoice : public IQuietModeChoice {
public:
    explicit CBorrowedQuietModeChoice(IQuietModeChoice* choice) : choice_(choice) {}
    int GetQuietModeChoice() override { return choice_->GetQuietModeChoice(); }
    void SetQuietModeChoice(int element) override { choice_->SetQuietModeChoice(element); }
    int ReadStoredQuietMode() override { return choice_->ReadStoredQuietMode(); }

private:
    IQuietModeChoice* choice_;
};

} // namespace

std::unique_ptr<IQuietModeChoice> QuietModeChoiceOf(CComCtrl& control)
{
    // A data manager that implements the interface itself is preferred to the line lookup. The
    // cast also gives null for a null data manager, and the lookup below then decides.
    if (auto* own = dynamic_cast<IQuietModeChoice*>(control.GetDataManager()))
        return std::make_unique<CBorrowedQuietModeChoice>(own);
    return QuietModeChoiceOf(LineDataManagerOf(control));
}

std::unique_ptr<IQuietModeChoice> QuietModeChoiceOf(DataMgr::CDataManagerCommon* dataManager)
{
    if (auto* ink = dynamic_cast<DataMgr::CDataManagerInk*>(dataManager))
        return std::make_unique<CLineQuietModeChoice<DataMgr::CDataManagerInk>>(ink);
    if (auto* univ = dynamic_cast<DataMgr::CDataManagerUniv*>(dataManager))
        return std::make_unique<CLineQuietModeChoice<DataMgr::CDataManagerUniv>>(univ);
    return nullptr;
}

int CommitQuietModeChoice(CComCtrl& control)
{
    // Each step runs only when the one before it found something, so a gap anywhere in the chain
    // ends as a null choice and the single test below covers them all.
    IUIDataManager* data = control.GetDataManager();
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    IAUDFCtrl* store = info && info->pDriverName ? data->GetAUDFController() : nullptr;
    UICore::CUICore* engine = store ? data->GetUICore() : nullptr;
    const std::unique_ptr<IQuietModeChoice> choice = engine ? QuietModeChoiceOf(control) : nullptr;
    if (!choice)
        return 1;
    const int chosen = choice->GetQuietModeChoice();
    // With 1 stored and 1 chosen nothing is written; with 0 stored and 1 chosen, 1 goes to both
    // the store and the engine.
    if (choice->ReadStoredQuietMode() == chosen)
        return 1;
    store->SetDWORDValue(kAUDFPrinterRoot, info->pDriverName, nullptr, kSilentModeValue, static_cast<DWORD>(chosen));
    engine->SetCurrentElement(control.GetFid(), static_cast<DWORD>(chosen), nullptr, 0, 0, 0, 1, nullptr, 0, 0);
    return 1;
}

} // namespace UIProc
