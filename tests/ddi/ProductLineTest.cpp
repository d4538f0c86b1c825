/*
 * Checks how the driver entry makes its numbered implementation objects and how a printer's stored
 * record and a DEVMODE settle the product line. The object tests go straight through
 * CreateImplementObject. The line tests use a fixture with a fresh test printer, store a record in
 * it, and compare what the probing and choosing functions answer. The record gives the line by
 * default, and a large enough DEVMODE overrides it when its code names a line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/ProductLine.h"
#include "ddi/ZQUnivDDI.h"
#include "platform/WinError.h"
#include "tests/ddi/DdiLineFixture.h"
#include "tests/ddi/DdiTestPrinter.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace DDI;

TEST(ImplementObjects, EveryServedTypeIsMadeAndTheOthersKeepTheirAnswers)
{
    const struct {
        int type;
        HRESULT result;
    } rows[] = {
        {1, S_OK},          {2, S_OK},          {6, S_OK},          {7, S_OK},         {13, S_OK},
        {14, S_OK},         {15, S_OK},         {3, S_OK},          {4, S_OK},         {5, E_NOTIMPL},
        {11, E_NOTIMPL},    {12, E_NOTIMPL},    {0, E_INVALIDARG},  {8, E_INVALIDARG}, {9, E_INVALIDARG},
        {10, E_INVALIDARG}, {16, E_INVALIDARG}, {-1, E_INVALIDARG},
    };
    CZQUnivDDI entry;
    for (const auto& row : rows) {
        // A non-null marker that is never dereferenced: a refused type must leave it in place,
        // which a null start could not tell apart from a cleared pointer.
        IImplementObject* object = reinterpret_cast<IImplementObject*>(0x1);
        EXPECT_EQ(entry.CreateImplementObject(row.type, &object), row.result) << row.type;
        if (row.result == S_OK) {
            ASSERT_NE(object, nullptr) << row.type;
            // The caller owns the object it gets, so it is deleted here through the interface
            // pointer.
            delete object;
        } else {
            EXPECT_EQ(object, reinterpret_cast<IImplementObject*>(0x1)) << "left unchanged, type " << row.type;
        }
    }
    EXPECT_EQ(entry.CreateImplementObject(1, nullptr), E_INVALIDARG);
}

TEST(ImplementObjects, EachTypeHasTheInterfaceItsEntryAsksFor)
{
    CZQUnivDDI entry;
    auto make = [&](int type) {
        IImplementObject* object = nullptr;
        EXPECT_EQ(entry.CreateImplementObject(type, &object), S_OK);
        return std::unique_ptr<IImplementObject>(object);
    };
    // The temporary returned by make lives until the cast result has been compared, so the cast
    // sees a live object and the object is freed right after.
    EXPECT_NE(dynamic_cast<IDrvConvertDevModeImp*>(make(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<IDrvDeviceCapabilitiesImp*>(make(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<IDevQueryPrintExImp*>(make(6).get()), nullptr);
    EXPECT_NE(dynamic_cast<IDrvSplDeviceCapsImp*>(make(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<IDrvQueryColorProfileImp*>(make(13).get()), nullptr);
    EXPECT_NE(dynamic_cast<IDrvQueryJobAttributesImp*>(make(14).get()), nullptr);
    EXPECT_NE(dynamic_cast<IDrvUpgradePrinterImp*>(make(15).get()), nullptr);
}

class ProductLineProbe : public ::testing::Test {
protected:
    // Declared before the printer because members are initialised in this order, and the printer
    // is added under this system root.
    zq::test::ScopedSystemRoot root;
    HANDLE printer = zq::test::AddDdiTestPrinter();
    void TearDown() override { ClosePrinter(printer); }
};

TEST_F(ProductLineProbe, RecordLineAndItsSize)
{
    EXPECT_EQ(GetProductLineFromDeviceProperty(nullptr), 0);
    EXPECT_EQ(GetProductLineFromDeviceProperty(printer), 0) << "no record";
    const struct {
        WORD line;
        DWORD size;
        WORD probed;
        int inkFamily;
        int line3;
        int chosen;
    } rows[] = {
        {1, 1616, 1, 1, 0, 1}, {2, 1616, 2, 0, 0, 2}, {3, 1616, 3, 1, 1, 3},
        {7, 1616, 7, 1, 0, 1}, {2, 1615, 0, 1, 0, 1}, {2, 1617, 0, 1, 0, 1},
    };
    for (const auto& row : rows) {
        zq::test::StoreProperty(printer, row.line, row.size);
        EXPECT_EQ(GetProductLineFromDeviceProperty(printer), row.probed) << row.line << "/" << row.size;
        // No row expects 9, so a match shows that the call wrote the out value.
        int line3 = 9;
        EXPECT_EQ(IsInkFamilyLine(printer, &line3), row.inkFamily) << row.line << "/" << row.size;
        EXPECT_EQ(line3, row.line3) << row.line << "/" << row.size;
        EXPECT_EQ(ChoosePrinterLine(printer), row.chosen) << row.line << "/" << row.size;
    }
    int line3 = 9;
    EXPECT_EQ(IsInkFamilyLine(nullptr, &line3), 1);
    EXPECT_EQ(line3, 0);
}

TEST_F(ProductLineProbe, DevModeCodeDecidesOnlyWhenTheDevModeHoldsIt)
{
    zq::test::StoreProperty(printer, 1);
    const struct {
        WORD publicSize;
        WORD extra;
        DWORD code;
        int line;
    } rows[] = {
        {220, 3704, 12, 2}, {220, 3704, 11, 1}, {220, 3704, 13, 3}, {220, 3703, 12, 1},
        {220, 3704, 14, 1}, {220, 0, 0, 1},     {3924, 0, 12, 2},   {220, 3860, 12, 2},
    };
    for (const auto& row : rows) {
        auto bytes = zq::test::DevModeBytes(row.publicSize, row.extra, row.code);
        EXPECT_EQ(ChooseProductLine(zq::test::AsDevMode(bytes), printer), row.line)
            << row.publicSize << "+" << row.extra << " code " << row.code;
    }
    zq::test::StoreProperty(printer, 2);
    auto small = zq::test::DevModeBytes(220, 3703, 11);
    EXPECT_EQ(ChooseProductLine(zq::test::AsDevMode(small), printer), 2) << "3923 bytes: the printer decides";
    EXPECT_EQ(ChooseProductLine(nullptr, printer), 2);
}

} // namespace
