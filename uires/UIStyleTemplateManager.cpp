/*
 * Turns one printer's style template into four lists of records and answers lookups over them by
 * linear search. Initialize loads the template, reads document pages, device pages, dialogs and
 * messages in that order, and sets the initialised mark only after the last. The lookups do not
 * test that mark, so after a failure they search whatever was read. Message cases are not read up
 * front: FindMessageCaseInfo fills them into the message records as it descends. The pointers
 * returned refer to records the manager owns.
 */
#include "uires/UIStyleTemplateManager.h"

#include <new>

namespace UIRes {
namespace {

using SectionQuery = int (UICore::CUSTInfo::*)(UICore::NodeList*);

// Rebuilds one list from a section of the loaded template: a record per node
// of the section's kind, in template order. False when the section cannot be
// read.
template <typename Record>
bool BuildList(UICore::CUSTInfo& loader, SectionQuery query, SHORT kind, std::vector<std::unique_ptr<Record>>* list)
{
    list->clear();
    UICore::NodeList nodes;
    if (!(loader.*query)(&nodes))
        return false;
    for (const auto& node : nodes) {
        if (node && node->Kind() == kind)
            AppendRecord(list, *node);
    }
    return true;
}

// The first record whose attribute equals the key (an absent attribute
// reads 0).
CUSTMessageInfo* FindByAttribute(const USTMessageList& list, SHORT attributeId, DWORD key)
{
    for (const auto& record : list) {
        // Preset afresh for each record, because GetAttribute leaves it alone when the attribute
        // is absent; declared outside the loop, it would carry over the previous record's value.
        DWORD value = 0;
        record->GetAttribute(attributeId, &value);
        if (value == key)
            return record.get();
    }
    return nullptr;
}

CUSTPropertySheetInfo* FindPage(const std::vector<std::unique_ptr<CUSTPropertySheetInfo>>& pages, WORD did)
{
    for (const auto& page : pages) {
        WORD own = 0;
        // The read's result is tested as well, so that id 0 does not match a page without a `did`,
        // unlike in FindByAttribute.
        if (page->GetDialogID(&own) && own == did)
            return page.get();
    }
    return nullptr;
}

// The record's case list, built on first use and kept.
USTMessageList& CasesOf(CUSTMessageInfo& message)
{
    // A message without cases stays empty, so its children are scanned again at each call.
    if (message.Cases().empty())
        message.GetChildMessages(&message.Cases());
    return message.Cases();
}

} // namespace

CUIStyleTemplateManager::CUIStyleTemplateManager() = default;

CUIStyleTemplateManager::~CUIStyleTemplateManager()
{
    messages_.clear();
    dialogs_.clear();
    devicePages_.clear();
    documentPages_.clear();
    loader_.reset();
}

int CUIStyleTemplateManager::Initialize(HANDLE printer, IFilePath* paths, UICore::CUICore* engine, WCHAR region)
{
    if (!printer || !paths || !engine)
        return 0;
    engine_ = engine;
    paths_ = paths;
    region_ = region;
    initialized_ = 0;
    try {
        loader_ = std::make_unique<UICore::CUSTInfo>();
    } catch (const std::bad_alloc&) {
        loader_.reset();
        return 0;
    }
    if (!loader_->Load(printer, paths, nullptr, kStyleXmlPathId, kStyleFallbackXmlPathId, kStyleImagePathId))
        return 0;
    using UICore::CUSTInfo;
    if (!BuildList(*loader_, &CUSTInfo::GetDocumentSheetsInfo, USTKind::PropertySheet, &documentPages_) ||
        !BuildList(*loader_, &CUSTInfo::GetDeviceSheetsInfo, USTKind::PropertySheet, &devicePages_) ||
        !BuildList(*loader_, &CUSTInfo::GetDialogInfo, USTKind::Dialog, &dialogs_) ||
        !BuildList(*loader_, &CUSTInfo::GetMessageInfo, USTKind::Message, &messages_))
        return 0;
    initialized_ = 1;
    return 1;
}

void CUIStyleTemplateManager::Rebind(UICore::CUICore* engine, IFilePath* paths)
{
    engine_ = engine;
    paths_ = paths;
}

CUSTPropertySheetInfo* CUIStyleTemplateManager::FindPropertySheetInfo(WORD did) const
{
    CUSTPropertySheetInfo* page = FindPage(documentPages_, did);
    return page ? page : FindPage(devicePages_, did);
}

CUSTDialogInfo* CUIStyleTemplateManager::FindDialogInfo(DWORD did, DWORD fid) const
{
    for (const auto& dialog : dialogs_) {
        DWORD own = 0;
        if (!dialog->GetAttribute(USTAttr::Did, &own) || own != did)
            continue;
        DWORD ownFid = 0;
        dialog->GetAttribute(USTAttr::Fid, &ownFid);
        // Asked for fid 7, this passes over a dialog with fid 9 and takes one with fid 7 or none.
        // The first match wins, so a dialog without `fid` placed earlier hides a later exact one.
        if (fid == 0 || ownFid == 0 || ownFid == fid)
            return dialog.get();
    }
    return nullptr;
}

CUSTMessageInfo* CUIStyleTemplateManager::FindMessageInfo(DWORD mid)
{
    return FindByAttribute(messages_, USTAttr::Mid, mid);
}

CUSTMessageInfo* CUIStyleTemplateManager::FindMessageCaseInfo(DWORD mid, DWORD iid, DWORD subIid)
{
    CUSTMessageInfo* message = FindMessageInfo(mid);
    if (!message)
        return nullptr;
    CUSTMessageInfo* found = FindByAttribute(CasesOf(*message), USTAttr::MsgCtrlIid, iid);
    if (!found)
        return nullptr;
    // An absent attribute reads 0, so subIid 0 selects the first sub-case without one, if there is
    // any, before falling back to the case.
    CUSTMessageInfo* sub = FindByAttribute(CasesOf(*found), USTAttr::SubMsgCtrlIid, subIid);
    return sub ? sub : found;
}

} // namespace UIRes
