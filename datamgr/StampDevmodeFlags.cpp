/*
 * Recomputes flag bits in the work image that a single function's value cannot decide alone.
 * WriteStampDevmodeFlags finds the slot of the changed function and matches its id against the
 * small tables; the matching rule of the writer reads the settings it needs and sets or clears its
 * bits. Rules report 1 or 0 for their reads, and that replaces the caller's result. The tables of
 * places and enable pairs are indexed by slot, so their order must stay slot 0, then slot 1.
 */
#include "datamgr/StampDevmodeFlags.h"

#include <vector>

#include "datamgr/ConvDevCommon.h"
#include "datamgr/DevmodeItemMap.h"
#include "datamgr/RecordItemCoding.h"
#include "settings/UICore.h"
#include "stamp/StampSet.h"

namespace ConvDev {

namespace {

using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

// Where each slot's words are: the flag word beside the records, and the
// record's language id and Flags2 fields.
struct SSlotPlaces {
    WORD flags;
    WORD language;
    WORD flags2;
};
// Offsets from the start of a stamp record; the table below adds them to each slot's base.
constexpr WORD kLanguageInRecord = 724;
constexpr WORD kFlags2InRecord = 720;
constexpr SSlotPlaces kSlotPlaces[] = {
    {ItemPlace::Flags1508, ItemPlace::StampSlot0 + kLanguageInRecord, ItemPlace::StampSlot0 + kFlags2InRecord},
    {ItemPlace::Flags2448, ItemPlace::StampSlot1 + kLanguageInRecord, ItemPlace::StampSlot1 + kFlags2InRecord},
};

// Functions whose value 1 sets a bit of their slot's flag word.
struct SSwitchBit {
    DWORD functionId;
    int bit;
};
constexpr SSwitchBit kSwitchBits[] = {{67, 21}, {68, 22}, {69, 24}, {70, 25}, {437, 4}, {438, 5}};

// The enable pair of each slot: the id function and its switch (1 when the
// model has no switch), with the bit of the flag word they set.
struct SEnablePair {
    DWORD idFunction;
    DWORD switchFunction;
    int bit;
};
constexpr SEnablePair kEnablePairs[] = {{40, 66, 20}, {411, 433, 0}};

constexpr DWORD kLevelFunction = 434;
constexpr int kLevelZeroBit = 1;
constexpr int kLevelTwoBit = 2;
constexpr DWORD kTypeFunction1 = 439;
constexpr DWORD kTextFunction1 = 412;
constexpr LONG kBuiltInTextType = 1;
constexpr LONG kOwnTextType = 2;
constexpr DWORD kTextChars = 64;
constexpr DWORD kLanguageFunction = 114;
constexpr DWORD kLanguageModeFunction = 118;
constexpr int kModelFlagsStampBit = 28;
constexpr DWORD kFlags2ModelBit = Bit(16);

struct SRead {
    // The value counts only when ok is true.
    bool ok = false;
    LONG value = 0;
};

class CStampFlagWriter {
public:
    CStampFlagWriter(CConvDevCommon& converter, UICore::CUICore& engine, BYTE* image, int defaults)
        : converter_(converter), engine_(engine), image_(image), defaults_(defaults)
    {
    }

    // Takes the defaults choice as an argument because the language is read from the current
    // settings even while the other rules work on defaults. The floating-point result is not
    // needed.
    SRead Read(DWORD functionId, int defaults) const
    {
        SRead read;
        double ignored = 0.0;
        read.ok = converter_.GetSettingValue(functionId, engine_.GetFunctionType(functionId), &read.value, &ignored,
                                             defaults, 0) != 0;
        return read;
    }
    SRead Read(DWORD functionId) const { return Read(functionId, defaults_); }

    // Clears the bit when on is false, so a bit left from an earlier value does not survive.
    void Set(WORD word, int bit, bool on) { SetBits(image_, word, Bit(bit), on); }

    // Bit 1 of 2448 for level 0, bit 2 for level 2.
    int WriteLevel()
    {
        const SRead level = Read(kLevelFunction);
        // Level 1 or a failed read clears both bits; at most one of the two is ever set.
        Set(ItemPlace::Flags2448, kLevelZeroBit, level.ok && level.value == 0);
        Set(ItemPlace::Flags2448, kLevelTwoBit, level.ok && level.value == 2);
        return level.ok ? 1 : 0;
    }

    int WriteSwitch(const SSwitchBit& entry, WORD word)
    {
        const SRead read = Read(entry.functionId);
        Set(word, entry.bit, read.ok && read.value == 1);
        return read.ok ? 1 : 0;
    }

    // Slot 0: the stamp is on. Slot 1: the stamp is on and has something to
    // print (a built-in text, or an own text that is not empty).
    int WriteEnablePair(const SEnablePair& pair, int slot, int result)
    {
        const WORD word = kSlotPlaces[slot].flags;
        // A model without the switch function counts as switched on, and the id alone then
        // decides.
        SRead enabled{true, 1};
        if (engine_.HasFunction(pair.switchFunction) != 0) {
            enabled = Read(pair.switchFunction);
        }
        if (slot == 1) {
            // Cleared first, because the later paths of this slot only ever set the bit; each
            // early return then leaves it off.
            Set(word, pair.bit, false);
        }
        // For slot 0 an unreadable switch fails the conversion. For slot 1 it only makes the stamp
        // count as off, and the incoming result is kept.
        if (slot == 0 && !enabled.ok) {
            Set(word, pair.bit, false);
            return 0;
        }
        const SRead id = Read(pair.idFunction);
        // An id of 0 means that no stamp is chosen, so the bit stays off even with the switch at
        // 1.
        const bool on = enabled.ok && id.ok && enabled.value == 1 && id.value != 0;
        if (slot == 0) {
            Set(word, pair.bit, on);
            return id.ok ? 1 : 0;
        }
        return on ? WriteSecondSlotContent(pair.bit) : result;
    }

    // Expects the caller to have cleared the bit already. A failed read of the type or the text
    // answers 0.
    int WriteSecondSlotContent(int bit)
    {
        const SRead type = Read(kTypeFunction1);
        if (!type.ok) {
            return 0;
        }
        if (type.value == kBuiltInTextType) {
            Set(ItemPlace::Flags2448, bit, true);
            return 1;
        }
        if (type.value != kOwnTextType) {
            // Another type has nothing to print: the bit stays off, but the read itself succeeded.
            return 1;
        }
        // Starts zeroed, so the test of the first character sees an empty text unless the read
        // fills it.
        std::vector<WCHAR> text(kTextChars, 0);
        const int read = converter_.GetSettingString(kTextFunction1, String, text.data(), kTextChars, defaults_);
        Set(ItemPlace::Flags2448, bit, read != 0 && text[0] != 0);
        return read;
    }

    // The record's language id from the current settings and, outside a
    // default record, whether the language choice makes it valid.
    void WriteLanguage(int slot)
    {
        const SSlotPlaces& places = kSlotPlaces[slot];
        const bool loaded = engine_.IsLoaded() != 0;
        LONG language = 0;
        // Without loaded settings, or when the model has no integer language function, the record
        // gets language 0.
        if (loaded && engine_.GetFunctionType(kLanguageFunction) == Integer) {
            const SRead current = Read(kLanguageFunction, 0);
            language = current.ok ? current.value : 0;
        }
        WriteRecordU16(image_, places.language, static_cast<WORD>(language));
        // The language id above is written in every case; only the valid bit is left alone for a
        // default record.
        if (defaults_ != 0 || !loaded || engine_.GetFunctionType(kLanguageModeFunction) != Integer) {
            return;
        }
        const SRead mode = Read(kLanguageModeFunction, 0);
        // Modes 2 and 3 set the bit. Other modes do not clear it, so a bit already in the record
        // remains.
        if (mode.ok && (mode.value == 2 || mode.value == 3)) {
            SetBits(image_, places.flags2, Stamp::kFlags2LanguageValid, true);
        }
    }

    void WriteModelBit()
    {
        // Carries bit 28 of the model flags over to bit 16 of slot 0's Flags2; it sets the bit but
        // never clears it.
        if (TestBits(image_, ItemPlace::ModelFlags, Bit(kModelFlagsStampBit))) {
            SetBits(image_, kSlotPlaces[0].flags2, kFlags2ModelBit, true);
        }
    }

private:
    CConvDevCommon& converter_;
    UICore::CUICore& engine_;
    // Borrowed like the two references: the writer lives only for one call and owns nothing.
    BYTE* image_;
    int defaults_;
};

} // namespace

int WriteStampDevmodeFlags(CConvDevCommon& converter, UICore::CUICore& engine, BYTE* image, DWORD functionId,
                           int defaults, int result)
{
    const int slot = StampSlotOf(functionId);
    // A function outside the stamp slots, or a record write that already failed, passes its result
    // through with no flag touched.
    if (slot < 0 || result == 0) {
        return result;
    }
    CStampFlagWriter writer(converter, engine, image, defaults);
    for (const SSwitchBit& entry : kSwitchBits) {
        if (entry.functionId == functionId) {
            result = writer.WriteSwitch(entry, kSlotPlaces[slot].flags);
        }
    }
    if (functionId == kLevelFunction) {
        result = writer.WriteLevel();
    }
    for (const SEnablePair& pair : kEnablePairs) {
        // Either half of a pair triggers the same rule: a change of 40 or of 66 recomputes bit 20
        // from both. The language is written afterwards whatever the rule answered.
        if (functionId == pair.idFunction || functionId == pair.switchFunction) {
            result = writer.WriteEnablePair(pair, slot, result);
            writer.WriteLanguage(slot);
        }
    }
    // Runs for each function of slot 0, not just for its enable pair.
    if (slot == 0) {
        writer.WriteModelBit();
    }
    return result;
}

} // namespace ConvDev
