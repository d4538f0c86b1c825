// A DEVMODE and device-property converter for the configuration-API tests
// until the product lines' converters exist: a DEVMODE of the private size
// filled with a marker, a device-property record whose items are kept by id
// in a table at its start, and a count of the default DEVMODEs stored.
#pragma once

#include <cstring>
#include <map>

#include "datamgr/ConvDev.h"
#include "datamgr/ConvProp.h"
#include "datamgr/PrivateRecords.h"

namespace zq::test {

// Serves as both converters in one object. The object itself remembers just the two counters
// below; flags, block word and items live in the caller's record, so a copy of the bytes carries
// them along. Methods that the tests do not depend on give a fixed answer.
class FakeConverter : public ConvDev::IConvDev, public ConvDev::IConvProp {
public:
    static constexpr BYTE kDevmodeMarker = 0x5A;
    static constexpr std::size_t kFlagsOffset = 4;
    static constexpr std::size_t kBlockCountOffset = 8;
    // With 64 slots of 8 bytes the table ends at byte 16 + 512 = 528, so a property record passed
    // to the item methods must be at least that long; they do not check the size.
    static constexpr std::size_t kItemsOffset = 16; // {u32 id, i32 value} pairs
    static constexpr std::size_t kItemSlots = 64;

    int storedDefaults = 0;
    // Stays -1 until a default DEVMODE is stored, so a stored reset of 0 can be told from no call.
    int lastReset = -1;

    // IConvDev
    int CheckDEVMODE(const DEVMODEW*, DWORD) override { return 3; }
    BOOL GetDEVMODEItem(const DEVMODEW*, DWORD, DWORD, DWORD*) override { return FALSE; }
    // Overwrites all of the given bytes, the public DEVMODE fields included, so each 16-bit field
    // reads 0x5A5A. A test can recognise the record but cannot use its fields as settings.
    int GetDEVMODE(DEVMODEW* record, DWORD size) override
    {
        std::memset(record, kDevmodeMarker, size);
        return 1;
    }
    int GetDefaultDEVMODE(DEVMODEW* record, DWORD size, int) override { return GetDEVMODE(record, size); }
    int SetDEVMODEtoUICore(const DEVMODEW*, DWORD, const std::vector<DWORD>*, int, int) override { return 1; }
    int MergeDEVMODE(const DEVMODEW*, DWORD, DEVMODEW*, DWORD) override { return 0; }
    DWORD GetDEVMODESizeForVersion(DWORD) override { return ConvDev::kDevModeSize; }
    DWORD GetDEVMODESize() override { return ConvDev::kDevModeSize; }
    int GetInkSpecialValue(const DEVMODEW*, DWORD, DWORD*) override { return 0; }
    int SetDEVMODEItem(DEVMODEW*, DWORD, DWORD, DWORD) override { return 0; }
    int GetDEVMODEStateFlags(const DEVMODEW*, DWORD, DWORD*) override { return 0; }
    int SetDEVMODEStateFlags(DEVMODEW*, DWORD, DWORD) override { return 0; }
    int GetDEVMODEModelFlags(const DEVMODEW*, DWORD, DWORD*) override { return 0; }
    int HasUserDefinedId(const DEVMODEW*, DWORD) override { return 0; }
    int GetPropertyBlock(const BYTE*, DWORD, WORD*, BYTE*, DWORD) override { return 0; }
    // Keeps the word alone, at bytes 8 and 9, and ignores the block's bytes. A record shorter than
    // 10 bytes is refused before anything is written.
    int SetPropertyBlock(BYTE* record, DWORD size, WORD word, const BYTE*, DWORD) override
    {
        if (size < kBlockCountOffset + 2)
            return 0;
        std::memcpy(record + kBlockCountOffset, &word, 2);
        return 1;
    }
    int StoreDefaultDEVMODE(int reset) override
    {
        ++storedDefaults;
        lastReset = reset;
        return 1;
    }
    int MergePublicDEVMODE(const DEVMODEW*, DEVMODEW*) override { return 0; }

    // IConvProp
    int GetPROPERTY(BYTE*, DWORD, int) override { return 0; }
    // Zeroing also empties the item table, since an id of 0 marks a free slot. A new record must
    // pass through here, or be zeroed otherwise, before items are set in it.
    int GetDefaultPROPERTY(BYTE* record, DWORD size, int) override
    {
        std::memset(record, 0, size);
        return 1;
    }
    int SetPROPERTYtoUICore(const BYTE*, DWORD) override { return 0; }
    DWORD GetPROPERTYSize() override { return ConvDev::kPropertySize; }
    int CheckPROPERTY(const BYTE*, DWORD size) override { return size == ConvDev::kPropertySize ? 3 : 0; }
    // Builds the map anew from the record on each call. When the id is not there it returns 0 and
    // leaves the caller's value alone.
    int GetPROPERTYItem(const BYTE* record, DWORD, DWORD itemId, LONG* value) override
    {
        const std::map<DWORD, LONG> items = Items(record);
        auto found = items.find(itemId);
        if (found == items.end())
            return 0;
        *value = found->second;
        return 1;
    }
    // Slots fill from the front and are not freed, so the first free slot proves that the id is
    // not further on. Setting 9, then 26, then 9 again uses slots 0 and 1 and overwrites slot 0.
    // When 64 other ids fill the table the result is 0. Id 0 cannot be kept, because its slot
    // still counts as free.
    int SetPROPERTYItem(BYTE* record, DWORD, DWORD itemId, LONG value) override
    {
        for (std::size_t slot = 0; slot < kItemSlots; ++slot) {
            BYTE* at = record + kItemsOffset + 8 * slot;
            DWORD id = 0;
            std::memcpy(&id, at, 4);
            if (id == 0 || id == itemId) {
                std::memcpy(at, &itemId, 4);
                std::memcpy(at + 4, &value, 4);
                return 1;
            }
        }
        return 0;
    }
    int GetPROPERTYFlags(const BYTE* record, DWORD, DWORD* flags) override
    {
        std::memcpy(flags, record + kFlagsOffset, 4);
        return 1;
    }
    int SetPROPERTYFlags(BYTE* record, DWORD, DWORD flags) override
    {
        std::memcpy(record + kFlagsOffset, &flags, 4);
        return 1;
    }

    // Static, so a test can list the items of a record it was handed without having the converter
    // at hand.
    static std::map<DWORD, LONG> Items(const BYTE* record)
    {
        std::map<DWORD, LONG> items;
        for (std::size_t slot = 0; slot < kItemSlots; ++slot) {
            DWORD id = 0;
            LONG value = 0;
            std::memcpy(&id, record + kItemsOffset + 8 * slot, 4);
            std::memcpy(&value, record + kItemsOffset + 8 * slot + 4, 4);
            if (id != 0)
                items[id] = value;
        }
        return items;
    }
};

} // namespace zq::test
