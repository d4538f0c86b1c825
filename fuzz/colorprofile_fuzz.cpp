// Feeds arbitrary bytes as a colour profile file of the colour folder. The
// header, the tag table and every tag read must stay inside the file, a
// profile reported valid must give every tag's data whole, and the ink line's
// destination-profile step for the application's profile of that name changes
// nothing of the DEVMODE but the job flag and the two profile words, which it
// leaves alone or fills consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "datamgr/PrivateRecords.h"
#include "platform/ColorProfile.h"
#include "platform/Com.h"
#include "platform/FileApi.h"
#include "platform/SystemRoot.h"
#include "printticket/PTDataManagerUniv.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PageDestinationColorProfileInk.h"
#include "tests/printticket/SamplePrinters.h"

namespace {

// Byte offsets from the start of the DEVMODE record: a four-byte flag field at 1504, and two
// adjacent 16-bit words at 3892 and 3894, the flags first and the id second.
constexpr std::size_t kJobFlagsOffset = 1504;
constexpr std::size_t kProfileWordsOffset = 3892;
// Bit 0 is clear here, so a set bit 0 found in the flags word afterwards was put there by the
// update.
constexpr std::uint16_t kSentinel = 0x1234;
constexpr TAGTYPE kTags[] = {0x4C555449, 0x6472766E, 0x6D646561, 0};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Built once and shared by all inputs. The keyword is given a raw pointer to the holder, so the
// holder must stay declared before it: members are destroyed in reverse order, and the keyword
// goes first.
struct Machine {
    zq::test::SamplePrinters printers;
    std::unique_ptr<PTProvider::CPTDataManagerUniv> holder;
    std::unique_ptr<PTProvider::CPageDestinationColorProfileInk> keyword;
    std::vector<BYTE> record;
    std::filesystem::path file;

    Machine()
    {
        Require(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == S_OK);
        Require(printers.Ready());
        const HANDLE printer = printers.Printer(zq::test::DriverLine::Ink);
        auto manager = printers.Open(printer);
        Require(manager != nullptr);
        record.assign(ConvDev::kDevModeSize, 0);
        Require(manager->Converter().GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()),
                                                       ConvDev::kDevModeSize, 0) != 0);
        // Overwrites both words of the default record with the sentinel, so that words left alone
        // can be told from words written.
        std::memcpy(record.data() + kProfileWordsOffset, &kSentinel, 2);
        std::memcpy(record.data() + kProfileWordsOffset + 2, &kSentinel, 2);
        holder = std::make_unique<PTProvider::CPTDataManagerUniv>(printers.Maker());
        Require(holder->Initialize(printer, nullptr, 0, nullptr, PTProvider::PresetNamespaceTable,
                                   PTProvider::kPresetNamespaceCount));
        keyword = std::make_unique<PTProvider::CPageDestinationColorProfileInk>(holder.get());
        // What reading a ticket that names the file hands the keyword (the
        // rig has no mapping resources to read the option by).
        PTProvider::KeywordExtra extra;
        extra.text = u"file:///C:/Colors/fuzz.icm";
        // The keyword must reduce the URL to its bare file name, because the same name is written
        // to the colour folder and opened by ReadProfile.
        Require(keyword->SetValue(PTProvider::kProfileFromApplication, &extra) == S_OK &&
                keyword->ProfileName() == u"fuzz.icm");
        file = zq::MapWindowsPath(zq::kColorPath);
        std::filesystem::create_directories(file);
        file /= "fuzz.icm";
    }
};

Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

// Colour profiles store numbers big-endian: bytes 00 00 00 84 give 132. The caller must have four
// readable bytes at the pointer.
std::uint32_t ReadU32(const std::uint8_t* data)
{
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) | data[3];
}

// Asks for the size with a null buffer first, then reads the element into a buffer of exactly that
// size. An absent tag must give no size; a present one may fail to only while the profile is not
// reported valid.
void ReadTag(HPROFILE profile, TAGTYPE tag, BOOL valid)
{
    BOOL present = FALSE;
    Require(IsColorProfileTagPresent(profile, tag, &present));
    DWORD size = 0;
    BOOL reference = FALSE;
    const BOOL sized = GetColorProfileElement(profile, tag, 0, &size, nullptr, &reference);
    Require(present || !sized);
    Require(!present || !valid || sized);
    if (!sized)
        return;
    std::vector<std::uint8_t> whole(size);
    DWORD copied = size;
    Require(GetColorProfileElement(profile, tag, 0, &copied, whole.data(), nullptr) && copied == size);
    std::uint8_t id[2];
    DWORD idSize = sizeof(id);
    // The result is ignored because an element may end before offset 8 plus two bytes; only the
    // returned count is held to the buffer's size.
    GetColorProfileElement(profile, tag, 8, &idSize, id, nullptr);
    Require(idSize <= sizeof(id));
}

void ReadProfile(const std::uint8_t* data, std::size_t size)
{
    PROFILE named{PROFILE_FILENAME, const_cast<char16_t*>(u"fuzz.icm"), 0};
    HPROFILE profile = OpenColorProfileW(&named, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!profile) {
        // Opening may fail only for a file too short for the 128-byte header and the four-byte tag
        // count; from 132 bytes on it must succeed.
        Require(size < 132);
        return;
    }
    BOOL valid = FALSE;
    Require(IsColorProfileValid(profile, &valid));
    Require(!valid || ReadU32(data) == size);
    // The first tag table entry starts at 132 with its four-byte signature, so 136 bytes are
    // needed to read it; shorter files use 0. This tries a tag the file itself names besides the
    // fixed ones.
    const TAGTYPE firstTag = size >= 136 ? ReadU32(data + 132) : 0;
    for (TAGTYPE tag : kTags)
        ReadTag(profile, tag, valid);
    ReadTag(profile, firstTag, valid);
    Require(CloseColorProfile(profile));
}

void UpdateInkRecord(Machine& machine)
{
    // Works on a copy, so each input starts from the same default record and the original stays as
    // the reference for the comparison.
    std::vector<BYTE> record = machine.record;
    Require(machine.keyword->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()),
                                           static_cast<DWORD>(record.size())) == S_OK);
    std::uint16_t flags = 0;
    std::uint16_t id = 0;
    std::memcpy(&flags, record.data() + kProfileWordsOffset, 2);
    std::memcpy(&id, record.data() + kProfileWordsOffset + 2, 2);
    const bool untouched = flags == kSentinel && id == kSentinel;
    const bool custom = (flags & 1) != 0;
    // Once either word has changed, the flags may differ from the sentinel in bit 0 only: 0x1235
    // passes, 0x1236 aborts.
    Require(untouched || (flags & ~1) == (kSentinel & ~1));
    // An id of 0xFFFF must not come with bit 0 set.
    Require(untouched || id != 0xFFFF || !custom);
    std::uint32_t jobFlags = 0;
    std::memcpy(&jobFlags, record.data() + kJobFlagsOffset, 4);
    Require((jobFlags & 0x4) != 0);
    // Puts back the eight bytes the step may change, so the whole-record comparison then fails on
    // a change anywhere else.
    for (std::size_t at :
         {kProfileWordsOffset, kProfileWordsOffset + 1, kProfileWordsOffset + 2, kProfileWordsOffset + 3,
          kJobFlagsOffset, kJobFlagsOffset + 1, kJobFlagsOffset + 2, kJobFlagsOffset + 3})
        record[at] = machine.record[at];
    Require(record == machine.record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Machine& machine = TheMachine();
    {
        // The inner scope closes the stream, so the bytes are on file before the profile is
        // opened; truncation drops the tail of a longer earlier input.
        std::ofstream out(machine.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ReadProfile(data, size);
    UpdateInkRecord(machine);
    return 0;
}
