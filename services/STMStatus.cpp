/*
 * Keeps a private copy of one raw status reply and unpacks the paper field in it. SetReply stores
 * the bytes with an added NUL, which the marker search needs because it uses a string function.
 * ParsePaperInfo then walks the fields, works out the number of entries and fills paperInfo_,
 * whose address it hands out.
 */
#include "services/STMStatus.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace CommuUtil {

namespace {

constexpr char kStatusMarker[] = "ST2";
constexpr size_t kLengthOffset = 5; // u16 area length, counted from the "S"
constexpr size_t kFieldsOffset = 7; // first field, counted from the "S"
constexpr size_t kFieldHeader = 2;  // type byte and length byte
constexpr BYTE kPaperFieldType = 0x3F;
constexpr size_t kPaperEntryBytes = 9;

struct Field {
    size_t data;
    size_t length;
};

// Finds the paper field; every byte it reads lies within the received reply.
bool FindPaperField(const BYTE* reply, size_t replyLength, Field& found)
{
    const char* text = reinterpret_cast<const char*>(reply);
    const char* marker = std::strstr(text, kStatusMarker);
    if (marker == nullptr)
        return false;
    const size_t start = static_cast<size_t>(marker - text);
    if (start + kFieldsOffset > replyLength)
        return false;
    // Low byte first: 0x0C 0x00 is an area of 12 bytes. A length beyond the received bytes is cut
    // to them below.
    const size_t areaLength = reply[start + kLengthOffset] | (reply[start + kLengthOffset + 1] << 8);
    const size_t areaEnd = std::min(start + kFieldsOffset + areaLength, replyLength);
    for (size_t at = start + kFieldsOffset; at < areaEnd;) {
        if (at + kFieldHeader > replyLength)
            return false;
        const size_t length = reply[at + 1];
        const size_t data = at + kFieldHeader;
        if (data + length > replyLength)
            return false;
        if (reply[at] == kPaperFieldType) {
            found = {data, length};
            return true;
        }
        // Even an empty field moves on by its two header bytes, so the walk ends. From 7, three
        // data bytes lead to 12.
        at = data + length;
    }
    return false;
}

// Byte order is mixed: 0x01 0x02 gives 0x0102 in word 0 but 0x0201 in words 7 and 8. Words not set
// here stay zero from the reset in ParsePaperInfo.
void UnpackEntry(const BYTE* entry, uint16_t* words)
{
    words[0] = static_cast<uint16_t>((entry[0] << 8) | entry[1]);
    words[1] = entry[2];
    words[2] = entry[3];
    words[6] = entry[4];
    words[7] = static_cast<uint16_t>(entry[5] | (entry[6] << 8));
    words[8] = static_cast<uint16_t>(entry[7] | (entry[8] << 8));
}

} // namespace

CSTMStatus::CSTMStatus() = default;
CSTMStatus::~CSTMStatus() = default;

BOOL CSTMStatus::SetReply(const BYTE* bytes, DWORD length)
{
    if (bytes == nullptr || length == 0)
        return FALSE;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[static_cast<size_t>(length) + 1]);
    if (!copy)
        return FALSE;
    std::memcpy(copy.get(), bytes, length);
    copy[length] = 0;
    // Replaced after the copy succeeded, so a failed call keeps the earlier reply.
    reply_ = std::move(copy);
    replyLength_ = length;
    return TRUE;
}

const STMPaperInfo* CSTMStatus::ParsePaperInfo()
{
    paperInfo_ = {};
    if (!reply_ || replyLength_ == 0)
        return nullptr;
    Field field{};
    if (!FindPaperField(reply_.get(), replyLength_, field) || field.length == 0)
        return nullptr;
    // One leading byte, then nine per entry: a length of 19 gives 2 entries, and a remainder is
    // dropped. Length 0 is refused above because the subtraction would wrap.
    const size_t count = (field.length - 1) / kPaperEntryBytes;
    if (count == 0 || count > kPaperInfoMaxFilled)
        return nullptr;
    const BYTE* entries = reply_.get() + field.data + 1; // the leading byte carries nothing we use
    for (size_t i = 0; i < count; ++i)
        UnpackEntry(entries + i * kPaperEntryBytes, paperInfo_.entries[i]);
    paperInfo_.count = static_cast<uint32_t>(count);
    return &paperInfo_;
}

} // namespace CommuUtil
