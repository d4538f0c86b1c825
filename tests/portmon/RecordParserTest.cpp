// The record header parser, the carry of cut records and the payload views.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "portmon/SpoolDataConverter.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

using Zqcp::CPrintDataBuffer;
using Zqcp::CSpoolDataConverter;

// Builds the record header as raw bytes in the machine's own byte order, the form the parser casts
// back to the struct. It holds 16 bytes here, with the fourth field left 0.
std::string Header(std::uint32_t version, std::uint32_t type, std::uint32_t size)
{
    const _SDataHeader h{version, type, size, 0};
    return std::string(reinterpret_cast<const char*>(&h), sizeof(h));
}

// The pointer borrows the string's storage, so the string has to outlive every use of it,
// including a header the parser points into it.
const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }

class RecordParserTest : public ::testing::Test {
protected:
    // Declared before carry, which takes its address: members are built in the order of
    // declaration.
    _PrintDataBuffer storage{};
    CPrintDataBuffer carry{&storage};
    CSpoolDataConverter converter;
    const _SDataHeader* header = nullptr;
};

TEST_F(RecordParserTest, CutHeaderIsCarriedUntilTheRecordIsComplete)
{
    // A whole record of 20 bytes, 16 of header and 4 of payload. The length 4 is given because the
    // literal holds zero bytes.
    const std::string endPage = Header(1, 3, 4) + std::string("\x01\0\0\0", 4);
    EXPECT_EQ(converter.GetDataHeader(Bytes(endPage), 15, header, carry), Zqcp::SPOOL_DATA_CONVERT_MORE_DATA);
    EXPECT_EQ(carry.GetBufferSize(), 15u);
    // Byte 15 completes the header, yet the payload is still missing, so bytes 15 to 18 are
    // carried one by one.
    for (std::size_t i = 15; i < 19; ++i) {
        EXPECT_EQ(converter.GetDataHeader(Bytes(endPage) + i, 1, header, carry), Zqcp::SPOOL_DATA_CONVERT_MORE_DATA);
    }
    EXPECT_EQ(carry.GetBufferSize(), 19u);
    EXPECT_EQ(converter.GetDataHeader(Bytes(endPage) + 19, 1, header, carry), Zqcp::SPOOL_DATA_CONVERT_SUCCEEDED);
    // The joined record exists in one piece only in the carry, so the header points there and
    // holds until the carry changes.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(header), carry.GetBuffer());
    EXPECT_EQ(header->dataType, 3u);
}

TEST_F(RecordParserTest, PngHeaderAloneIsEnough)
{
    // The header announces 1000000 bytes of payload but the string holds the header alone: success
    // shows that the parser does not wait for image data.
    const std::string png = Header(1, 2, 1000000);
    EXPECT_EQ(converter.GetDataHeader(Bytes(png), 16, header, carry), Zqcp::SPOOL_DATA_CONVERT_SUCCEEDED);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(header), Bytes(png));
    EXPECT_TRUE(carry.IsEmpty());
}

TEST_F(RecordParserTest, CutStartJobAndResetJobAreCarriedWhole)
{
    for (std::uint32_t type : {0u, 4u}) {
        SCOPED_TRACE(type);
        // The round before leaves its whole record in the carry, which would be joined to this
        // one.
        carry.Clear();
        const std::uint32_t size = type == 0 ? 2048 : 256;
        const std::string record = Header(1, type, size) + std::string(size, '\x5a');
        // 2064 / 3 = 688 and 272 / 3 = 90, both past the 16-byte header: the cut falls in the
        // payload, with the record's size already known.
        const std::size_t cut = record.size() / 3;
        EXPECT_EQ(converter.GetDataHeader(Bytes(record), static_cast<DWORD>(cut), header, carry),
                  Zqcp::SPOOL_DATA_CONVERT_MORE_DATA);
        EXPECT_EQ(converter.GetDataHeader(Bytes(record) + cut, static_cast<DWORD>(record.size() - cut), header, carry),
                  Zqcp::SPOOL_DATA_CONVERT_SUCCEEDED);
        // Fatal, since memcmp below reads record.size() bytes from the carry.
        ASSERT_EQ(carry.GetBufferSize(), record.size());
        EXPECT_EQ(std::memcmp(carry.GetBuffer(), record.data(), record.size()), 0);
    }
}

TEST_F(RecordParserTest, InvalidHeadersAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each row breaks one rule. Type 0xFFFFFFFF would pass a signed test for "below 6", and
    // 0x7FFFFFFF plus the 16 header bytes no longer fits a signed 32-bit sum.
    const Case cases[] = {
        {"version 2", Header(2, 1, 8)},
        {"type 6", Header(1, 6, 0)},
        {"type -1", Header(1, 0xFFFFFFFFu, 0)},
        {"record longer than any carry", Header(1, 1, 0x7FFFFFFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        carry.Clear();
        // Any non-null value will do: it is not read, and shows that the parser itself clears the
        // pointer on refusal.
        header = reinterpret_cast<const _SDataHeader*>(1);
        SetLastError(0);
        EXPECT_EQ(converter.GetDataHeader(Bytes(c.bytes), 16, header, carry), Zqcp::SPOOL_DATA_CONVERT_INVALID);
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(converter.GetDataHeader(nullptr, 16, header, carry), Zqcp::SPOOL_DATA_CONVERT_INVALID);
}

TEST_F(RecordParserTest, CheckSpoolDataSizeNeedsTheWholeRecordExceptForPng)
{
    // A whole record is 16 + 8 = 24 bytes, so 23 is one short.
    const _SDataHeader page{1, 1, 8, 0};
    const _SDataHeader png{1, 2, 5000, 0};
    EXPECT_FALSE(converter.CheckSpoolDataSize(23, &page));
    EXPECT_TRUE(converter.CheckSpoolDataSize(24, &page));
    EXPECT_TRUE(converter.CheckSpoolDataSize(16, &png));
}

TEST_F(RecordParserTest, CarryAddKeepsWhatFitsAndSetRefusesTooMuch)
{
    const std::string big(kPrintDataBufferCapacity + 1, 'x');
    // Leaves room for 6 bytes, so the next Add of 10 fills the buffer and drops the last 4.
    carry.Add(Bytes(big), kPrintDataBufferCapacity - 6);
    carry.Add(Bytes(big), 10);
    EXPECT_EQ(carry.GetBufferSize(), kPrintDataBufferCapacity);
    carry.Set(Bytes("abc"), 3);
    EXPECT_EQ(carry.GetBufferSize(), 3u);
    // One byte over the capacity: Set refuses it whole and keeps the earlier 3 bytes, where Add
    // would have cut it.
    carry.Set(Bytes(big), kPrintDataBufferCapacity + 1);
    EXPECT_EQ(carry.GetBufferSize(), 3u);
    carry.Set(Bytes(big), kPrintDataBufferCapacity);
    EXPECT_EQ(carry.GetBufferSize(), kPrintDataBufferCapacity);
    carry.Add(nullptr, 5);
    carry.Set(nullptr, 1);
    EXPECT_EQ(carry.GetBufferSize(), kPrintDataBufferCapacity);
    carry.Clear();
    EXPECT_TRUE(carry.IsEmpty());
}

TEST_F(RecordParserTest, ViewsNeedTheFullFixedSize)
{
    const std::string bytes(4096, '\0');
    const _SStartPage* page = nullptr;
    SetLastError(0);
    // The second argument is the bytes at hand, the third the record's own size; both must cover
    // the fixed 8 bytes of the view.
    EXPECT_FALSE(converter.GetStartPage(Bytes(bytes), 7, 8, page));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(converter.GetStartPage(Bytes(bytes), 8, 8, page));
    EXPECT_EQ(reinterpret_cast<const BYTE*>(page), Bytes(bytes));
    // A short record is not read through into the records after it.
    EXPECT_FALSE(converter.GetStartPage(Bytes(bytes), 4096, 4, page));

    const _SStartJob* job = nullptr;
    EXPECT_FALSE(converter.GetStartJob(Bytes(bytes), 2047, 2048, job));
    EXPECT_FALSE(converter.GetStartJob(Bytes(bytes), 4096, 2047, job));
    EXPECT_TRUE(converter.GetStartJob(Bytes(bytes), 2048, 2048, job));
    const _SResetJob* reset = nullptr;
    EXPECT_FALSE(converter.GetResetJob(Bytes(bytes), 255, 256, reset));
    EXPECT_TRUE(converter.GetResetJob(Bytes(bytes), 256, 256, reset));
    EXPECT_FALSE(converter.GetResetJob(nullptr, 256, 256, reset));
    const _SEndJob* end = nullptr;
    EXPECT_FALSE(converter.GetEndJob(Bytes(bytes), 3, 4, end));
    // The end of a page and the end of a job share one 4-byte view type.
    EXPECT_TRUE(converter.GetEndPage(Bytes(bytes), 4, 4, end));
}

TEST(ShortResetJobTest, ShortResetJobRecordFailsTheJob)
{
    ScopedEnv noProxy("no_proxy", "127.0.0.1");
    ServerProcess server;
    MonitorHarness monitor(server.serverUrl());
    // The ResetJob record (type 4) carries 200 bytes where its view needs 256. Its header is
    // valid, so the record passes the parser and fails at the view.
    const std::string stream = RecordStream().StartJob().Raw(4, std::string(200, '\0')).EndJob().bytes();
    EXPECT_FALSE(monitor.RunJob(stream));
    // StartJob has already logged in and started the job, so the failure still logs out; EndPrint
    // is not sent.
    EXPECT_EQ(server.RequestNames(),
              (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability", "Logout"}));
    EXPECT_NE(monitor.LogText().find("GetResetJob() failed."), std::string::npos);
}

} // namespace
} // namespace zq::test
