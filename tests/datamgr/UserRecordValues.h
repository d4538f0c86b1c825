// Per-user records of given contents, for the tests of their readers.
#pragma once

#include <string>

#include "datamgr/UserRecords.h"

namespace zq::test {

// Builds zero-filled SUserRecord values from plain arguments, so a test states just the fields its
// reader looks at and the rest stay 0. Numbers go in through WriteRecordWord and texts through the
// PutInverted helpers. Both functions return the finished record by value.
inline DataMgr::SUserRecord AuthRecord(DWORD flags, DWORD place, DWORD kind, const std::u16string& id)
{
    using namespace DataMgr;
    SUserRecord record{};
    WriteRecordWord(record, UserAuthField::Flags, flags);
    WriteRecordWord(record, UserAuthField::Place, place);
    WriteRecordWord(record, UserAuthField::Function801, kind);
    PutInvertedUserId(record, id);
    return record;
}

// The kind words are stored as given and not compared with the texts beside them, so a test can
// also build a record whose kind and text disagree.
inline DataMgr::SUserRecord ConfidentialRecord(DWORD userKind, const std::u16string& user, DWORD nameKind,
                                               const std::u16string& name, const std::u16string& password)
{
    using namespace DataMgr;
    SUserRecord record{};
    PutInvertedText(record, ConfidentialJobField::Password, ConfidentialJobField::PasswordChars, password);
    WriteRecordWord(record, ConfidentialJobField::UserKind, userKind);
    PutInvertedText(record, ConfidentialJobField::UserName, ConfidentialJobField::UserNameChars, user);
    WriteRecordWord(record, ConfidentialJobField::JobNameKind, nameKind);
    PutInvertedText(record, ConfidentialJobField::JobName, ConfidentialJobField::JobNameChars, name);
    return record;
}

} // namespace zq::test
