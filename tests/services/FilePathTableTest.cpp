/*
 * Compares LookupPathTable with a list of expected INI sections and keys. Each row pairs a numeric
 * id with a manager kind, because the same id can map to another key, or to nothing, when the kind
 * changes. A null section in a row stands for a lookup that must return false.
 */
#include "services/FilePathTable.h"

#include "platform/WideString.h"

#include <gtest/gtest.h>

using FileUtil::LookupPathTable;
using FileUtil::PathTableEntry;
using FileUtil::PathTableKind;

namespace {

struct FilePathTableRow {
    DWORD id;
    PathTableKind kind;
    const char16_t* section; // null: the manager does not know the id
    const char16_t* key;
};

const FilePathTableRow kRows[] = {
    {1, PathTableKind::Light, u"CommonDrvInfo", u"CFGXFile"},
    {21, PathTableKind::Light, u"CommonDrvInfo", u"CFGXFile"},
    {1, PathTableKind::Ink, u"CommonDrvInfo", u"CFGXFileI"},
    {21, PathTableKind::Page, u"CommonDrvInfo", u"CFGXFileP"},
    {1, PathTableKind::UnivLIJ, u"CommonDrvInfo", u"CFGXFileL"},
    {55, PathTableKind::Page, u"CommonDrvInfo", u"CFGXFileI"},
    {56, PathTableKind::Ink, u"CommonDrvInfo", u"CFGXFileP"},
    {100, PathTableKind::Light, u"CommonDrvInfo", u"CFGXFileL"},
    {22, PathTableKind::Light, u"CommonDrvInfo", u"USTXFile"},
    {9, PathTableKind::Page, u"CommonDrvInfo", u"ZQAUDF01"},
    {43, PathTableKind::Light, u"CommonDrvInfo", u"DriverNameForInstall"},
    {45, PathTableKind::Light, nullptr, nullptr},
    {45, PathTableKind::Page, u"CommonDrvInfo", u"HelpModule"},
    {200, PathTableKind::Light, nullptr, nullptr},
    {200, PathTableKind::Ink, u"PrinterDriverData", u"KXAPIB6Name"},
    {60, PathTableKind::Page, nullptr, nullptr},
    {60, PathTableKind::Light, nullptr, nullptr},
    {60, PathTableKind::UnivLIJ, u"CommonDrvInfo", u"WNInst"},
    {73, PathTableKind::Ink, u"Region Setting", u"AOWSF"},
    {510, PathTableKind::Light, u"PrnterInfo", u"PCLPriorityDef"},
    {1464, PathTableKind::Ink, u"PowerOnInfo", u"Def"},
    {1460, PathTableKind::Ink, u"PowerOffInfo", u"Def"},
    {1468, PathTableKind::Page, nullptr, nullptr},
    {41, PathTableKind::Light, u"ExportAPI", u"ZQDIModule64"},
    {800, PathTableKind::Light, u"Utility", u"ZQAAgent"},
    {0, PathTableKind::Light, nullptr, nullptr},
    {75, PathTableKind::Ink, nullptr, nullptr},
    {9999, PathTableKind::Ink, nullptr, nullptr},
};

} // namespace

TEST(FilePathTableTest, SectionAndKeyPerManagerKind)
{
    for (const FilePathTableRow& row : kRows) {
        PathTableEntry entry{};
        const bool found = LookupPathTable(row.id, row.kind, entry);
        SCOPED_TRACE(testing::Message() << "id " << row.id << " kind " << static_cast<int>(row.kind));
        // A mismatch ends the whole test, so later rows are not checked. It also keeps the string
        // comparisons from reading null pointers when a lookup succeeds unexpectedly.
        ASSERT_EQ(row.section != nullptr, found);
        if (found) {
            EXPECT_EQ(std::u16string(row.section), std::u16string(entry.section));
            EXPECT_EQ(std::u16string(row.key), std::u16string(entry.key));
        }
    }
}
