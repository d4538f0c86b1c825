// The installed sample driver with everything its property sheets load (the
// help module and its resources beside the data managers' modules), and a
// run of the common property sheet UI whose sheet function is the test's:
// the reasons it saw, the pages it added and what each reason answered.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/ComPropSheet.h"
#include "platform/ui/UiDriver.h"
#include "tests/ddi/DdiLineFixture.h"
#include "tests/uires/UIResourcesFixture.h"

namespace zq::test {

class SheetFixture : public DdiLineFixture {
protected:
    void SetUp() override
    {
        DdiLineFixture::SetUp();
        if (HasFatalFailure())
            return;
        DriverInstallation::InstallHelpModule();
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        DdiLineFixture::TearDown();
    }
};

// What one sheet run saw: every reason with its answer, and the pages the
// sheet function added through the sheet callback.
struct SSheetRun {
    std::function<LONG(PPROPSHEETUI_INFO, LPARAM)> sheet;
    PFNCOMPROPSHEET real = nullptr;
    std::vector<std::pair<WORD, LONG>> answers;
    int pagesAdded = 0;
    // Called with the info after SetResult answered, while the sheet is open.
    std::function<void(PPROPSHEETUI_INFO)> afterSetResult;
};

inline SSheetRun* g_sheetRun = nullptr;

inline LONG_PTR CountingSheetCallback(HANDLE sheet, UINT function, LPARAM first, LPARAM second)
{
    const LONG_PTR answer = g_sheetRun->real(sheet, function, first, second);
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE && answer)
        ++g_sheetRun->pagesAdded;
    return answer;
}

inline LONG RunSheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        g_sheetRun->real = info->pfnComPropSheet;
        info->pfnComPropSheet = CountingSheetCallback;
    }
    const LONG answer = g_sheetRun->sheet(info, lParam);
    g_sheetRun->answers.emplace_back(info->Reason, answer);
    if (info->Reason == PROPSHEETUI_REASON_SET_RESULT && g_sheetRun->afterSetResult)
        g_sheetRun->afterSetResult(info);
    return answer;
}

// Opens the sheet with the script as its user; the sheet's answer.
inline LONG ShowSheet(SSheetRun& run, LPARAM header, const std::function<void(HWND)>& script)
{
    g_sheetRun = &run;
    zq::ui::QueuePropertySheetScript(script);
    DWORD result = 0;
    const LONG answer = CommonPropertySheetUIW(nullptr, RunSheetFunction, header, &result);
    g_sheetRun = nullptr;
    return answer;
}

inline void PressOk(HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }
inline void PressCancel(HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

// The answers of one reason, in order.
inline std::vector<LONG> AnswersOf(const SSheetRun& run, WORD reason)
{
    std::vector<LONG> answers;
    for (const auto& [seen, answer] : run.answers)
        if (seen == reason)
            answers.push_back(answer);
    return answers;
}

} // namespace zq::test
