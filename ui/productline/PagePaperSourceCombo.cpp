/*
 * Checks a newly selected paper source against the current media type and then the output size
 * before the base class commits it. OnSelChange opens an edit level and reads from the source's
 * flag which checks apply; RunCaseTest makes the source current and looks up its position in a
 * case word. A conflict shows a message and undoes the level. The base OnSelChange runs last in
 * either case, so the undo and refresh must come before it.
 */
#include "ui/productline/PagePaperSourceCombo.h"

#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kMediaFid = 1;
constexpr SHORT kAttrMid = 14;
constexpr SHORT kAttrFlag = 27;
constexpr SHORT kAttrNumber = 38;
constexpr SHORT kAttrMessageIid = 102;
constexpr SHORT kAttrMessageCase = 125;
constexpr SHORT kAttrSubMid = 134;
constexpr SHORT kAttrPrinterParam1 = 135;
constexpr SHORT kAttrMessageFid2PageSource = 137;
constexpr SHORT kAttrSubMessageIid = 150;

// Bits of the source element's flag: which papers it is checked against.
constexpr DWORD kCheckOutputSize = 0x1;
constexpr DWORD kCheckMedia = 0x2;
// Bit of the media element's flag: its case word applies.
constexpr DWORD kMediaHasCases = 0x80;
// Bit of the output size element's flag: its case word applies.
constexpr DWORD kSizeHasCases = 0x1000000;
// Bits of the case word: the test by position, and by position after the
// size's own printer parameter bits are taken out.
constexpr DWORD kCasePosition = 0x1;
// Bit 1 counts only when bit 0 is clear: a word ending in 3 is tested as it stands, one ending in
// 2 is adjusted first.
constexpr DWORD kCaseSizeAdjusted = 0x2;
// Bits 16 to 31 stand for the first sixteen sources in list order, so the third source, index 2,
// is bit 18.
constexpr int kFirstPositionBit = 16;
constexpr int kPositionBits = 16;
constexpr DWORD kGenericConflictMessage = 49;

} // namespace

int CPaperSourceComboSizeAndMediaPriority::OnSelChange()
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!engine || !manager)
        return 0;
    const int level = OpenFirstFreeEditLevel(*manager);
    DWORD sourceFlag = 0;
    // If the source has no readable flag, no check runs and the choice goes straight to the base
    // class.
    if (engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), GetElementID()), kAttrFlag, &sourceFlag) == S_OK) {
        int conflict = 0;
        bool mediaFlagged = false;
        if (sourceFlag & kCheckMedia) {
            const CNodeDataAccessor media = CNodeDataAccessor::Element(kMediaFid, data->GetItemValue(kMediaFid, 0));
            DWORD mediaFlag = 0;
            DWORD caseWord = 0;
            if (engine->GetAttribute(media, kAttrFlag, &mediaFlag) == S_OK) {
                // Any nonzero media flag counts here, even without the case bit, because the size
                // check below depends on it.
                mediaFlagged = mediaFlag != 0;
                if ((mediaFlag & kMediaHasCases) && engine->GetAttribute(media, kAttrMessageCase, &caseWord) == S_OK)
                    conflict = RunCaseTest(caseWord, kMediaFid);
            }
        }
        // Skipped after a media conflict, so at most one conflict message appears for a selection.
        // It also needs mediaFlagged, which is set only in the media step: a source flag of 3 can
        // reach the size test, a flag of 1 cannot.
        if ((sourceFlag & kCheckOutputSize) && !conflict) {
            const CNodeDataAccessor size = CNodeDataAccessor::Element(
                SettingFid::OutputPaperSize, data->GetItemValue(SettingFid::OutputPaperSize, 0));
            DWORD sizeFlag = 0;
            DWORD caseWord = 0;
            if (engine->GetAttribute(size, kAttrFlag, &sizeFlag) == S_OK && (sizeFlag & kSizeHasCases) &&
                mediaFlagged && engine->GetAttribute(size, kAttrMessageCase, &caseWord) == S_OK)
                conflict = RunCaseTest(caseWord, SettingFid::OutputPaperSize);
        }
        // ShowConflictMessage may have switched this on; it is reset here whatever the tests
        // found, before the base class commits.
        SetConditionalMessages(0);
        if (conflict) {
            // The refresh shows the old source again: the commit below then
            // finds nothing changed.
            if (level >= 0)
                manager->UndoEditLevel(level);
            if (GetDialog())
                GetDialog()->RefreshControls(nullptr);
        }
    }
    if (level >= 0)
        manager->EndEditLevel(level);
    return CPaperSourceCombo::OnSelChange();
}

// For example, word 0x00040001 has bit 0 set and marks position 2, so the third source conflicts
// and the others pass. The engine is used without a null check because OnSelChange has already
// made sure of it.
int CPaperSourceComboSizeAndMediaPriority::RunCaseTest(DWORD caseWord, DWORD paperFid)
{
    UICore::CUICore* engine = GetDataManager()->GetUICore();
    // Sets the new source inside the edit level opened by OnSelChange, which is why a conflict has
    // to be undone there.
    engine->SetCurrentElement(GetFid(), GetElementID(), nullptr, 0, 0, 0, 1, nullptr, 0, 0);
    if (!(caseWord & kCasePosition)) {
        if (!(caseWord & kCaseSizeAdjusted))
            return 0;
        // Changes the local copy of the word, so the position test below sees the adjusted bits.
        // The adjustment uses the output size even when the word came from the media type.
        ApplySubMessageCase(caseWord);
    }
    if (!SourcePositionMarked(caseWord))
        return 0;
    ShowConflictMessage(paperFid);
    return 1;
}

// When the output size's number equals the count of sources, the size's own
// printer parameter bits are no conflict, and its sub-message case goes to
// the function the source names.
void CPaperSourceComboSizeAndMediaPriority::ApplySubMessageCase(DWORD& caseWord)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    const CNodeDataAccessor size = CNodeDataAccessor::Element(SettingFid::OutputPaperSize,
                                                              data->GetItemValue(SettingFid::OutputPaperSize, 0));
    UICore::AccessorList sources;
    DWORD number = 0;
    // Any failed read or a different count leaves the word as it was, and the position test then
    // uses all its bits.
    if (engine->GetAttribute(size, kAttrNumber, &number) != S_OK ||
        engine->GetElementList(SettingFid::PaperSource, &sources, 0) != S_OK || number != sources.size())
        return;
    DWORD ownBits = 0;
    // If the size's bits are 0x00040000, word 0x00040002 becomes 0x00000002 and the third source
    // no longer conflicts.
    if (engine->GetAttribute(size, kAttrPrinterParam1, &ownBits) == S_OK)
        caseWord &= ~ownBits;
    // The source names a function, and the size's sub-message case is written to that function's
    // current element. This happens only when both attributes can be read.
    DWORD subIid = 0;
    DWORD target = 0;
    if (engine->GetAttribute(size, kAttrSubMessageIid, &subIid) == S_OK &&
        engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), GetElementID()), kAttrMessageFid2PageSource,
                             &target) == S_OK)
        engine->SetAttribute(CNodeDataAccessor::Element(target, data->GetItemValue(target, 0)), kAttrMessageIid,
                             static_cast<LONG>(subIid));
}

bool CPaperSourceComboSizeAndMediaPriority::SourcePositionMarked(DWORD caseWord)
{
    UICore::AccessorList sources;
    if (GetDataManager()->GetUICore()->GetElementList(SettingFid::PaperSource, &sources, 0) != S_OK)
        return false;
    const DWORD selected = GetElementID();
    // The limit of 16 keeps the shift at 31 or below. A source further down the list, or one not
    // in it, has no bit and so never conflicts.
    for (std::size_t i = 0; i < sources.size() && i < kPositionBits; ++i) {
        if (sources[i].id2 == selected)
            return (caseWord >> (kFirstPositionBit + i)) & 1;
    }
    return false;
}

void CPaperSourceComboSizeAndMediaPriority::ShowConflictMessage(DWORD paperFid)
{
    // Must stay paired with the reset in OnSelChange, which also covers the early return below.
    SetConditionalMessages(1);
    const CNodeDataAccessor source = CNodeDataAccessor::Element(GetFid(), GetElementID());
    const bool media = paperFid == kMediaFid;
    DWORD messageId = 0;
    // The source holds separate messages for the two checks: attribute 14 for media and 134 for
    // the output size. Without the one needed, message 49 is shown for either.
    if (GetDataManager()->GetUICore()->GetAttribute(source, media ? kAttrMid : kAttrSubMid, &messageId) != S_OK) {
        ShowFunctionMessage(kGenericConflictMessage, {});
        return;
    }
    if (media)
        ShowFunctionMessage(messageId, {});
    else
        ShowPageSourceMessage(messageId, {});
}

} // namespace UIProc
