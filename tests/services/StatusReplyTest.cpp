/*
 * Checks how CSTMStatus keeps a reply and unpacks the paper field from it. MakeReply and PaperData
 * build replies byte by byte, with lengths that can be made to disagree with the contents, and
 * StatusReplyParse hands them over and parses them. The well-formed cases fix the place of every
 * word in an entry. The others show that a bad marker, count or length gives no block rather than
 * a partial one.
 */
#include "services/STMStatus.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using CommuUtil::CSTMStatus;
using CommuUtil::STMPaperInfo;

namespace {

using StatusReplyBytes = std::vector<BYTE>;

// The length is sent as one byte, so data can hold at most 255 bytes.
struct ReplyField {
    BYTE type;
    StatusReplyBytes data;
};

// A reply as the printer frames it: text header, "ST2", CR LF, u16 area
// length, then type/length/data fields. `areaLength` < 0 means the true size.
StatusReplyBytes MakeReply(const std::vector<ReplyField>& fields, int areaLength = -1)
{
    StatusReplyBytes area;
    for (const auto& f : fields) {
        area.push_back(f.type);
        area.push_back(static_cast<BYTE>(f.data.size()));
        area.insert(area.end(), f.data.begin(), f.data.end());
    }
    const std::string header = "@BDC ST2\r\n";
    StatusReplyBytes reply(header.begin(), header.end());
    // A given length changes only the number that is sent; all fields are still appended. That is
    // how a test gets an area that claims too little or too much.
    const size_t length = areaLength < 0 ? area.size() : static_cast<size_t>(areaLength);
    // The low byte goes first: a length of 300, 0x012C, is sent as 2C 01.
    reply.push_back(static_cast<BYTE>(length & 0xFF));
    reply.push_back(static_cast<BYTE>(length >> 8));
    reply.insert(reply.end(), area.begin(), area.end());
    return reply;
}

// A paper field with `entries` entries numbered from 1, plus `extra` stray bytes.
StatusReplyBytes PaperData(int entries, int extra = 0)
{
    // This byte belongs to no entry, so a field is 1 + 9 * entries + extra bytes long.
    StatusReplyBytes data{0xEE}; // leading byte
    for (int i = 1; i <= entries; ++i) {
        const BYTE n = static_cast<BYTE>(i);
        // Nine bytes an entry: two for the code, three single values, then two 16-bit values with
        // the low byte first. For entry 2 the code bytes 12 02 read as 0x1202, and the last pair
        // 52 01 as 0x0152.
        data.insert(data.end(), {0x12, n, static_cast<BYTE>(0x20 + n), static_cast<BYTE>(0x30 + n),
                                 static_cast<BYTE>(0x40 + n), 0x34, 0x12, static_cast<BYTE>(0x50 + n), 0x01});
    }
    data.insert(data.end(), static_cast<size_t>(extra), 0xAB);
    return data;
}

const STMPaperInfo* StatusReplyParse(CSTMStatus& status, const StatusReplyBytes& reply)
{
    EXPECT_TRUE(status.SetReply(reply.data(), static_cast<DWORD>(reply.size())));
    return status.ParsePaperInfo();
}

} // namespace

TEST(StatusReplyTest, SetReplyKeepsATerminatedCopy)
{
    CSTMStatus status;
    EXPECT_FALSE(status.SetReply(nullptr, 4));
    // The zero in the middle shows that the length is taken from the caller and not from the first
    // zero byte.
    const BYTE bytes[] = {'A', 0, 'B'};
    EXPECT_FALSE(status.SetReply(bytes, 0));
    EXPECT_EQ(nullptr, status.Reply());
    ASSERT_TRUE(status.SetReply(bytes, 3));
    ASSERT_NE(bytes, status.Reply());
    EXPECT_EQ(3u, status.ReplyLength());
    EXPECT_EQ(0, std::memcmp(bytes, status.Reply(), 3));
    // One zero is added behind the data and is not counted in the length of 3.
    EXPECT_EQ(0, status.Reply()[3]);
}

TEST(StatusReplyTest, UnpacksEveryEntryOfThePaperField)
{
    CSTMStatus status;
    // The paper field stands between two others, so the search has to step over the first by its
    // length.
    const auto* info = StatusReplyParse(status, MakeReply({{0x01, {1, 2, 3}}, {0x3F, PaperData(2)}, {0x02, {9}}}));
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(2u, info->count);
    for (int i = 0; i < 2; ++i) {
        const uint16_t* w = info->entries[i];
        const int n = i + 1;
        EXPECT_EQ(0x1200 + n, w[0]) << "code is big-endian";
        EXPECT_EQ(0x20 + n, w[1]);
        EXPECT_EQ(0x30 + n, w[2]);
        EXPECT_EQ(0, w[3]);
        EXPECT_EQ(0, w[4]);
        EXPECT_EQ(0, w[5]);
        EXPECT_EQ(0x40 + n, w[6]);
        EXPECT_EQ(0x1234, w[7]) << "little-endian";
        EXPECT_EQ(0x0150 + n, w[8]) << "little-endian";
        for (int k = 9; k < CommuUtil::kPaperInfoWords; ++k)
            EXPECT_EQ(0, w[k]);
    }
    // Unused entries are zero, not leftovers.
    for (int i = 2; i < CommuUtil::kPaperInfoEntries; ++i)
        EXPECT_EQ(0, info->entries[i][0]);
}

struct PaperLengthCase {
    int entries;
    int extra;
    int expected; // -1: no block
};

TEST(StatusReplyTest, EntryCountFollowsTheFieldLength)
{
    // The count is the length less the leading byte, divided by 9 and rounded down: 18 gives 17 /
    // 9 = 1 with 8 bytes ignored. A count of 0 or above 8 gives no block; nine entries are not cut
    // down to eight.
    const PaperLengthCase cases[] = {
        {1, 0, 1},  // length 10
        {8, 0, 8},  // length 73
        {9, 0, -1}, // length 82: more than eight entries
        {0, 8, -1}, // length 9: no whole entry
        {1, 8, 1},  // length 18: stray bytes after the last entry
        {0, 0, -1}, // length 1
    };
    for (const auto& c : cases) {
        CSTMStatus status;
        const auto* info = StatusReplyParse(status, MakeReply({{0x3F, PaperData(c.entries, c.extra)}}));
        if (c.expected < 0) {
            EXPECT_EQ(nullptr, info) << c.entries << "+" << c.extra;
        } else {
            ASSERT_NE(nullptr, info) << c.entries << "+" << c.extra;
            EXPECT_EQ(static_cast<uint32_t>(c.expected), info->count);
        }
    }
}

TEST(StatusReplyTest, EmptyPaperFieldGivesNothing)
{
    CSTMStatus status;
    // With length 0, even the leading byte is missing.
    EXPECT_EQ(nullptr, StatusReplyParse(status, MakeReply({{0x3F, {}}})));
}

TEST(StatusReplyTest, ReplyWithoutMarkerGivesNothing)
{
    CSTMStatus status;
    EXPECT_EQ(nullptr, status.ParsePaperInfo()) << "no reply yet";
    StatusReplyBytes reply = MakeReply({{0x3F, PaperData(1)}});
    // The marker starts at index 5, after the four characters of the header's first word and a
    // blank, so index 6 is its T.
    reply[6] = 'X'; // "ST2" -> "SX2"
    EXPECT_EQ(nullptr, StatusReplyParse(status, reply));
}

TEST(StatusReplyTest, FieldStartingAtTheAreaEndIsNotFound)
{
    // This field takes 2 + 3 = 5 bytes, so the next one starts at offset 5. An area of 5 ends just
    // there and hides it, while an area of 6 finds it, although most of its bytes lie beyond the
    // area.
    const StatusReplyBytes first{1, 2, 3};
    CSTMStatus status;
    // The area covers only the first field; the paper field follows it.
    EXPECT_EQ(nullptr, StatusReplyParse(status, MakeReply({{0x01, first}, {0x3F, PaperData(1)}}, 2 + 3)));
    // One byte more and the paper field starts inside the area.
    EXPECT_NE(nullptr, StatusReplyParse(status, MakeReply({{0x01, first}, {0x3F, PaperData(1)}}, 2 + 3 + 1)));
}

TEST(StatusReplyTest, ParseClearsThePreviousBlock)
{
    CSTMStatus status;
    ASSERT_NE(nullptr, StatusReplyParse(status, MakeReply({{0x3F, PaperData(3)}})));
    const auto* info = StatusReplyParse(status, MakeReply({{0x3F, PaperData(1)}}));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(1u, info->count);
    // The second entry was filled by the three-entry reply before, so a zero here proves the block
    // was cleared.
    EXPECT_EQ(0, info->entries[1][0]);
    EXPECT_EQ(nullptr, StatusReplyParse(status, MakeReply({{0x3F, PaperData(9)}})));
}

TEST(StatusReplyTest, NeverReadsPastTheReceivedBytes)
{
    // Area lengths and field lengths that claim more than was received.
    const StatusReplyBytes full = MakeReply({{0x01, {1, 2}}, {0x3F, PaperData(2)}});
    // The full reply has 10 + 2 + 25 = 37 bytes. Every cut from 1 to 36 must fail, even when only
    // the last byte is gone. The loop starts at 1 because SetReply refuses an empty reply.
    for (size_t cut = 1; cut < full.size(); ++cut) {
        CSTMStatus status;
        const StatusReplyBytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(nullptr, StatusReplyParse(status, part)) << "cut at " << cut;
    }
    CSTMStatus status;
    // The uncut reply parses, so the failures above come from the cutting alone.
    EXPECT_NE(nullptr, StatusReplyParse(status, full));
    CSTMStatus huge;
    // The area claims 65535 bytes but holds 3, so the search must end with the received bytes.
    EXPECT_EQ(nullptr, StatusReplyParse(huge, MakeReply({{0x01, {1}}}, 0xFFFF)));
}
