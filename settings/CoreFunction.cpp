/*
 * Keeps one setting's element list, loaded on first use, together with the element that is current
 * in it. The unit, region and snapshot holder feed the default test, so SetUpLoaded or the
 * matching setters must supply them before the first load picks a current element. current_ is a
 * bare pointer to a node that elements_ owns, so code that replaces or erases that node must also
 * move or clear the pointer. MakeCurrent passes a new choice on to the evaluator, when there is
 * one.
 */
#include "settings/CoreFunction.h"

#include "settings/CoreDevmode.h"
#include "settings/CoreProhibit.h"
#include "settings/ElementLoader.h"

namespace UICore {

namespace {
constexpr SHORT kAttrAdminLock = 94;
constexpr SHORT kAttrFtype = 22, kAttrCustomizeFlag = 130;
} // namespace

CCoreFunction::CCoreFunction() { SetKind(NodeKind::Function); }

CCoreFunction::~CCoreFunction() = default;

void CCoreFunction::SetUpLoaded(DWORD fid, DWORD unitA, DWORD unitB, WCHAR region, CCoreDevmode** snapshotHolder)
{
    LONG ftype = 0, flag = 0, customize = 0;
    GetAttribute(kSelfKind, kAttrFtype, &ftype);
    GetAttribute(kSelfKind, NodeAttr::Flag, &flag);
    GetAttribute(kSelfKind, kAttrCustomizeFlag, &customize);
    functionId_ = fid;
    valueType_ = static_cast<DWORD>(ftype);
    flags_ = static_cast<DWORD>(flag);
    customizeFlags_ = static_cast<DWORD>(customize);
    // The flags must be stored first, since bit 0x80 picks the unit: flags 0x80 select unitB,
    // flags 0 select unitA.
    unitSelector_ = (flags_ & FunctionFlag::InchUnitSelector) ? unitB : unitA;
    region_ = region;
    snapshotHolder_ = snapshotHolder;
}

// Without the DefaultCriteria flag or a snapshot, all three values stay 0. The holder is
// dereferenced at each call, so a snapshot swapped behind it is picked up.
CCoreFunction::Criteria CCoreFunction::ReadCriteria() const
{
    Criteria criteria;
    if (!(flags_ & FunctionFlag::DefaultCriteria) || !snapshotHolder_ || !*snapshotHolder_)
        return criteria;
    const CCoreDevmode* snapshot = *snapshotHolder_;
    criteria.e155 = GetSnapshotEid(snapshot, kCriteriaFid155);
    criteria.e132 = GetSnapshotEid(snapshot, kCriteriaFid132);
    criteria.e194 = GetSnapshotEid(snapshot, kCriteriaFid194);
    return criteria;
}

bool CCoreFunction::IsDefault(const CCoreBaseInfo& element, const Criteria& criteria) const
{
    return element.IsDefaultElement(unitSelector_, region_, criteria.e155, criteria.e132, criteria.e194);
}

bool CCoreFunction::EnsureElements()
{
    if (!elements_.empty())
        return true;
    if (!elementLoader_)
        return false;
    NodeList loaded;
    elementLoader_->LoadElements(functionId_, &loaded);
    elements_ = std::move(loaded);
    const Criteria criteria = ReadCriteria();
    if (current_)
        return true;
    // current_ advances with the loop, so when no element passes the default test the last one
    // stays current: of three such elements, the third. An empty list leaves it null, and the next
    // call tries the load again.
    for (const auto& element : elements_) {
        current_ = element.get();
        if (IsDefault(*element, criteria))
            break;
    }
    return current_ != nullptr;
}

CCoreBaseInfo* CCoreFunction::GetCurrentElement()
{
    EnsureElements();
    return current_;
}

// Does not load the list, so it fails until something else has made an element current.
int CCoreFunction::GetCurrentEid(DWORD* eid) const
{
    if (!current_ || !eid)
        return 0;
    *eid = GetNodeEid(current_);
    return 1;
}

CCoreBaseInfo* CCoreFunction::FirstWithEid(DWORD eid) const
{
    for (const auto& element : elements_) {
        if (GetNodeEid(element.get()) == eid)
            return element.get();
    }
    return nullptr;
}

CCoreBaseInfo* CCoreFunction::FindElement(DWORD eid)
{
    EnsureElements();
    return FirstWithEid(eid);
}

// Gives null when no element passes the test, where EnsureElements settles for the last one.
CCoreBaseInfo* CCoreFunction::GetDefaultElement()
{
    EnsureElements();
    const Criteria criteria = ReadCriteria();
    for (const auto& element : elements_) {
        if (IsDefault(*element, criteria))
            return element.get();
    }
    return nullptr;
}

bool CCoreFunction::InList(const CCoreBaseInfo* element) const
{
    for (const auto& candidate : elements_) {
        if (candidate.get() == element)
            return true;
    }
    return false;
}

void CCoreFunction::MakeCurrent(CCoreBaseInfo* element, CCoreProhibit* evaluator)
{
    current_ = element;
    if (evaluator)
        evaluator->UpdateCurrent(functionId_, element);
}

// force skips only the prohibition check; the element must still be in the list, compared by
// pointer, so a copy with the same eid is refused.
int CCoreFunction::SetCurrentElement(CCoreBaseInfo* element, CCoreProhibit* evaluator, std::vector<DWORD>* messages,
                                     int force)
{
    if (!element)
        return 0;
    if (evaluator && !force && evaluator->IsProhibited(functionId_, element, messages, nullptr))
        return 0;
    EnsureElements();
    if (elements_.empty())
        return 0;
    if (InList(element)) {
        MakeCurrent(element, evaluator);
        return 1;
    }
    if (messages && IsUserDefinedNode(element))
        messages->push_back(kMessageUserElementMissing);
    return 0;
}

// Keeps the current element when it is allowed, else switches to the allowed default, then the
// first allowed element, then the first soft-prohibited one. With A soft-prohibited, B allowed and
// C the allowed default, C wins; without C it is B. A null current element counts as prohibited
// and starts the search.
int CCoreFunction::FindAllowedElement(CCoreProhibit* evaluator, CCoreBaseInfo** out, int reportCurrent,
                                      std::vector<DWORD>* messages)
{
    if (!evaluator || !out)
        return 0;
    EnsureElements();
    if (elements_.empty())
        return 0;
    if (!evaluator->IsProhibited(functionId_, current_, messages, nullptr)) {
        // With another reportCurrent the call still succeeds but leaves *out untouched.
        if (reportCurrent == 1)
            *out = current_;
        return 1;
    }
    const Criteria criteria = ReadCriteria();
    CCoreBaseInfo* firstAllowed = nullptr;
    CCoreBaseInfo* firstSoft = nullptr;
    for (const auto& element : elements_) {
        DWORD soft = 0;
        // Passing no message list keeps trial candidates from reporting; only the current
        // element's rule does.
        if (evaluator->IsProhibited(functionId_, element.get(), nullptr, &soft)) {
            if (soft == 1 && !firstSoft)
                firstSoft = element.get();
            continue;
        }
        if (IsDefault(*element, criteria)) {
            firstAllowed = element.get();
            break;
        }
        if (!firstAllowed)
            firstAllowed = element.get();
    }
    CCoreBaseInfo* chosen = firstAllowed ? firstAllowed : firstSoft;
    if (!chosen)
        return 0;
    MakeCurrent(chosen, evaluator);
    *out = chosen;
    return 1;
}

int CCoreFunction::PutElement(CCoreBaseInfo* element, int userDefined, int admin)
{
    if (!element)
        return 0;
    EnsureElements();
    // A function whose list cannot be loaded takes no element; the caller keeps it.
    if (elements_.empty())
        return 0;
    // From here the function owns the element; the earlier returns of 0 leave it with the caller.
    std::unique_ptr<CCoreBaseInfo> owned(element);
    owned->RemoveAttribute(NodeAttr::UserDef);
    owned->SetAttributeBool(NodeAttr::UserDef, userDefined == 1 ? Keyword::True : Keyword::False);
    if (admin == 1) {
        owned->RemoveAttribute(kAttrAdminLock);
        owned->SetAttributeBool(kAttrAdminLock, Keyword::True);
    }
    const DWORD eid = GetNodeEid(owned.get());
    for (auto& slot : elements_) {
        if (GetNodeEid(slot.get()) != eid)
            continue;
        // Must be read before the assignment, which destroys the old element that current_ may
        // point at.
        const bool wasCurrent = slot.get() == current_;
        slot = std::move(owned);
        if (wasCurrent)
            current_ = slot.get();
        return 1;
    }
    elements_.push_back(std::move(owned));
    return 1;
}

int CCoreFunction::RemoveUserElement(const CCoreBaseInfo* element)
{
    LONG ignored = 0;
    if (!element || !element->GetAttribute(kSelfKind, NodeAttr::UserDef, &ignored))
        return 0;
    const DWORD eid = GetNodeEid(element);
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
        if (GetNodeEid(it->get()) != eid)
            continue;
        if (it->get() == current_ || element == current_)
            current_ = nullptr;
        elements_.erase(it);
        return 1;
    }
    return 0;
}

// Carries the choice over by eid, because moving the new list in destroys the old nodes. A current
// eid 5 becomes the new list's 5; if that is gone, the new default takes over. Without an earlier
// current element the old default's eid is tried, and a miss leaves none current.
int CCoreFunction::ReplaceElementList(NodeList list, CCoreProhibit* evaluator)
{
    const bool hadCurrent = current_ != nullptr;
    DWORD remembered = 0;
    if (hadCurrent) {
        remembered = GetNodeEid(current_);
    } else {
        const Criteria criteria = ReadCriteria();
        for (const auto& element : elements_) {
            if (IsDefault(*element, criteria)) {
                remembered = GetNodeEid(element.get());
                break;
            }
        }
    }
    current_ = nullptr;
    elements_ = std::move(list);
    if (CCoreBaseInfo* match = FirstWithEid(remembered)) {
        MakeCurrent(match, evaluator);
        return 1;
    }
    if (!hadCurrent)
        return 0;
    const Criteria criteria = ReadCriteria();
    for (const auto& element : elements_) {
        if (IsDefault(*element, criteria)) {
            MakeCurrent(FirstWithEid(GetNodeEid(element.get())), evaluator);
            return 1;
        }
    }
    return 0;
}

} // namespace UICore
