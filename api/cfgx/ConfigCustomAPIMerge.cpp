// Merging a delta configuration file into the handle's model and documents.
// Every entry that can be applied is; the call reports the failure of any.
#include "api/cfgx/ConfigCustomAPICommon.h"

#include <vector>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "settings/DeltaCfgXDataHandler.h"

namespace CFGXAPI {

namespace {

using UICore::CDeltaCfgXDataHandler;

// The three list names choose which function ids GetFunctionIdList returns: MergeStates asks with
// the first two, MergeAttributes with the third.
constexpr WCHAR kFunctionStatus[] = u"FS";
constexpr WCHAR kElementStatus[] = u"ES";
constexpr WCHAR kFunctionAttribute[] = u"FA";
constexpr WCHAR kBinEntry[] = u"InputBinElement";
constexpr WCHAR kFormOverlay[] = u"FormOverLay";
constexpr WCHAR kPrintQuality[] = u"DMFieldsPrintQuality";
constexpr WCHAR kVersionString[] = u"CustomDriverVersionString";
constexpr LONG kPaperSource = 7;
constexpr LONG kFormOverlayFunction = 453;
constexpr LONG kIsotopeEid = 115, kCamouflageEid = 131, kCustomizeFlag = 130;
constexpr SHORT kVersionItem = 69;
constexpr DWORD kVersionCapacity = 260;
constexpr DWORD kLogTextCapacity = 32;
// The same bit as the first row of kCapabilityBits. MergeCapabilities sets it in the capability
// word and MergeEntries tests it there, so the two values must stay equal.
constexpr LONG kPrintQualityBit = 0x100;
constexpr LONG kInstallFieldsBits = 0x2400;

// Ties the name of a flag in the delta file to the bit it controls in the PrinterCapsCommon item.
struct CapabilityBit {
    const WCHAR* name;
    LONG bit;
};
// The first row must use the kPrintQuality array itself and not a repeated literal, because
// MergeCapabilities recognises that row by comparing pointers.
constexpr CapabilityBit kCapabilityBits[] = {
    {kPrintQuality, 0x100}, {u"MonoPrint2BPP", 0x200}, {u"DuplexBinPosOldSpec", 0x400}};

// Operations of a SetLogPrinterData entry.
constexpr DWORD kLogOr = 1, kLogClear = 2, kLogText = 3;

// Counts the entries that could not be applied.
class CMergeTally {
public:
    // A failure is only counted, so the caller can go on with the next entry; Run turns the count
    // into its answer at the end.
    void Take(bool applied)
    {
        if (!applied)
            ++failures_;
    }
    // Any code from zero up counts as applied. Callers that compare with ZQ_CFGX_OK before calling
    // Take are stricter: there a positive code is a failure too.
    void TakeCode(LONG code) { Take(code >= 0); }
    bool AllApplied() const { return failures_ == 0; }

private:
    int failures_ = 0;
};

} // namespace

namespace {

// Applies the entries of one delta file to a handle.
class CDeltaMerge {
public:
    // Keeps references only, so the delta handler, the documents and the two helpers must outlive
    // the merge.
    CDeltaMerge(CDeltaCfgXDataHandler& delta, CCfgXUstXDataHandler& documents, CConfigDocumentOperations& operations,
                CConfigModelDefaults& defaults)
        : delta_(delta), documents_(documents), operations_(operations), defaults_(defaults)
    {
    }

    // The header's type decides which kind of content is read: a capability file goes through
    // MergeCapabilities, every other type through MergeEntries. Both answer whether print quality
    // is on, and the steps after them run even when entries have failed. Returns true only if
    // nothing was counted as failed.
    bool Run()
    {
        DWORD type = 0, version = 0;
        delta_.GetHeader(&type, &version);
        const bool printQuality = type == UICore::kDeltaTypeCapability ? MergeCapabilities() : MergeEntries();
        if (printQuality) {
            LONG fields = 0;
            // The bits are added to the stored fields and nothing is cleared: 0x0003 becomes
            // 0x2403. If the fields can't be read nothing is written, since a value built on 0
            // would drop the bits already stored.
            tally_.Take(documents_.GetItemValue(ItemSection::UIInfoData, VocabularyId::InstallDMFields, &fields) ==
                            AttributeRead::Value &&
                        documents_.SetItemValue(ItemSection::UIInfoData, VocabularyId::InstallDMFields,
                                                fields | kInstallFieldsBits));
        }
        // Comes last so that the document receives the model as the entries above have left it.
        tally_.TakeCode(defaults_.WriteModelToDocument());
        return tally_.AllApplied();
    }

private:
    // Answers whether the print-quality mark is set.
    bool MergeCapabilities()
    {
        LONG caps = 0;
        const bool read = documents_.GetItemValue(ItemSection::LogPrinterData, VocabularyId::PrinterCapsCommon,
                                                  &caps) == AttributeRead::Value;
        tally_.Take(read);
        bool printQuality = false;
        for (const CapabilityBit& row : kCapabilityBits) {
            DWORD flag = 0;
            // A flag the file doesn't name leaves its bit as it was and isn't a failure.
            if (!delta_.GetCapabilityFlag(row.name, &flag))
                continue;
            // Example: with 0x500 stored, a nonzero MonoPrint2BPP gives 0x700, and a
            // DuplexBinPosOldSpec of 0 then gives 0x300.
            caps = flag != 0 ? (caps | row.bit) : (caps & ~row.bit);
            // A pointer comparison, which works because the table row holds this same array. The
            // mark follows the file's flag alone: without that flag it stays false, even if the
            // stored word already has the bit.
            if (row.name == kPrintQuality)
                printQuality = flag != 0;
        }
        // Written only when the old word was read; otherwise caps was built up from 0 and would
        // wipe the other capabilities.
        if (read)
            tally_.Take(documents_.SetItemValue(ItemSection::LogPrinterData, VocabularyId::PrinterCapsCommon, caps));
        DWORD overlay = 0;
        // A nonzero flag shows the form overlay function. A flag of 0 or a missing one leaves its
        // state alone; it doesn't hide the function.
        if (delta_.GetCapabilityFlag(kFormOverlay, &overlay) && overlay != 0)
            tally_.TakeCode(operations_.SetStatus(kFormOverlayFunction, ZQ_CFGX_ELEMENT_FUNCTION, ZQ_CFGX_STATE_SHOWN));
        MergeSubstitutes();
        std::vector<WCHAR> version(kVersionCapacity, u'\0');
        DWORD size = kVersionCapacity;
        // The buffer starts zeroed and is handed on with its full capacity, not with the size the
        // call gives back. A file without a version string is not a failure.
        if (delta_.GetCustomDriverInfo(kVersionString, version.data(), &size))
            tally_.Take(documents_.SetLogPrinterDataText(kVersionItem, version.data(), kVersionCapacity));
        return printQuality;
    }

    // Writes the substitute ids of the paper sources as element attributes, first the isotope
    // list, then the camouflage list. A missing list is not a failure, but an element whose id
    // can't be read or written is.
    void MergeSubstitutes()
    {
        std::vector<DWORD> elements;
        if (delta_.GetIsotopeFunctionList(kBinEntry, &elements)) {
            for (DWORD element : elements) {
                DWORD id = 0;
                tally_.Take(delta_.GetIsotopeId(kBinEntry, element, &id) &&
                            operations_.SetAttribute(kPaperSource, static_cast<LONG>(element), kIsotopeEid,
                                                     static_cast<LONG>(id)) == ZQ_CFGX_OK);
            }
        }
        // The vector serves both passes, so the isotope elements are dropped before the camouflage
        // list is read.
        elements.clear();
        bool camouflaged = false;
        if (delta_.GetCamouflageFunctionList(kBinEntry, &elements)) {
            for (DWORD element : elements) {
                DWORD id = 0;
                const bool written = delta_.GetCamouflageId(kBinEntry, element, &id) &&
                                     operations_.SetAttribute(kPaperSource, static_cast<LONG>(element), kCamouflageEid,
                                                              static_cast<LONG>(id)) == ZQ_CFGX_OK;
                tally_.Take(written);
                // One camouflage id that was really written is enough; a list whose entries all
                // failed leaves the function's flag untouched.
                camouflaged = camouflaged || written;
            }
        }
        if (!camouflaged)
            return;
        LONG flag = 0;
        const LONG read = operations_.GetAttribute(kPaperSource, ZQ_CFGX_ELEMENT_FUNCTION, kCustomizeFlag, &flag);
        // Bit 0 is added on the paper-source function itself and the other bits are kept, so 4
        // becomes 5. If the old value can't be read, nothing is written and the failure is
        // counted.
        tally_.Take(read >= 0 && operations_.SetAttribute(kPaperSource, ZQ_CFGX_ELEMENT_FUNCTION, kCustomizeFlag,
                                                          flag | 1) == ZQ_CFGX_OK);
    }

    bool MergeEntries()
    {
        // Must run before the capability word is read below: the log items go into the same
        // section and may change that word, and the print-quality answer has to reflect the
        // result.
        MergeLogPrinterData();
        LONG caps = 0;
        const bool printQuality = documents_.GetItemValue(ItemSection::LogPrinterData, VocabularyId::PrinterCapsCommon,
                                                          &caps) == AttributeRead::Value &&
                                  (caps & kPrintQualityBit) != 0;
        tally_.TakeCode(defaults_.ApplyDeltaDefaults(delta_));
        MergeStates();
        MergeProhibitions();
        MergeAttributes();
        return printQuality;
    }

    void MergeLogPrinterData()
    {
        std::vector<UICore::DeltaLogPrinterItem> items;
        delta_.GetLogPrinterData(&items);
        for (const UICore::DeltaLogPrinterItem& item : items) {
            const auto id = static_cast<SHORT>(item.itemId);
            // Item ids are stored as a signed 16-bit number. A larger id such as 0x8001 would turn
            // negative and name another item, so it counts as failed and the loop goes on.
            if (item.itemId > 0x7FFF) {
                tally_.Take(false);
                continue;
            }
            if (item.type == kLogText) {
                tally_.Take(documents_.SetLogPrinterDataText(id, item.text, kLogTextCapacity));
                continue;
            }
            // Types other than text, or and clear store the item's value as it is, without reading
            // the old one.
            LONG value = item.value;
            if (item.type == kLogOr || item.type == kLogClear) {
                LONG current = 0;
                if (documents_.GetItemValue(ItemSection::LogPrinterData, id, &current) != AttributeRead::Value) {
                    tally_.Take(false);
                    continue;
                }
                // Example: with 6 stored and 3 in the entry, the or operation gives 7 and the
                // clear operation gives 4.
                value = item.type == kLogOr ? (current | item.value) : (current & ~item.value);
            }
            tally_.Take(documents_.SetItemValue(ItemSection::LogPrinterData, id, value));
        }
    }

    // Applies the states of whole functions first and those of single elements after them, so an
    // element's own entry is applied on top of its function's.
    void MergeStates()
    {
        std::vector<DWORD> functions;
        delta_.GetFunctionIdList(kFunctionStatus, &functions);
        for (DWORD function : functions) {
            DWORD status = 0;
            tally_.Take(delta_.GetFunctionStatus(function, &status) &&
                        operations_.SetStatus(static_cast<LONG>(function), ZQ_CFGX_ELEMENT_FUNCTION,
                                              static_cast<LONG>(status)) == ZQ_CFGX_OK);
        }
        functions.clear();
        delta_.GetFunctionIdList(kElementStatus, &functions);
        for (DWORD function : functions) {
            std::vector<UICore::DeltaElementStatus> list;
            // A list that can't be read counts as one failure; after that each entry counts for
            // itself.
            tally_.Take(delta_.GetFunctionElementStatusList(function, &list) != 0);
            for (const UICore::DeltaElementStatus& entry : list)
                tally_.Take(operations_.SetStatus(static_cast<LONG>(function), static_cast<LONG>(entry.elementId),
                                                  static_cast<LONG>(entry.status)) == ZQ_CFGX_OK);
        }
    }

    // A rule that is already there (or already gone) counts as applied; the
    // walk stops at the first rule that fails.
    void MergeProhibitions()
    {
        // Additions come before deletions, so a rule named in both lists is deleted in the end. A
        // failing addition also keeps the deletions from being tried.
        for (bool add : {true, false}) {
            const DWORD count = add ? delta_.GetAddProhibitCount() : delta_.GetDeleteProhibitCount();
            for (DWORD index = 0; index < count; ++index) {
                std::vector<UICore::DeltaProhibitEntry> read;
                DWORD messageId = 0;
                const bool got = add ? delta_.GetAddProhibitRule(index, &read, &messageId) != 0
                                     : delta_.GetDeleteProhibitRule(index, &read) != 0;
                std::vector<SCfgXProhibitEntry> entries;
                for (const UICore::DeltaProhibitEntry& entry : read)
                    entries.push_back({static_cast<int32_t>(entry.functionId), static_cast<int32_t>(entry.elementId),
                                       entry.inversion, 0});
                const auto size = static_cast<LONG>(entries.size());
                // Stays in force when the rule couldn't be read, so an unreadable rule ends the
                // walk like one that was refused.
                LONG code = ZQ_CFGX_ERR_FAILED;
                if (got)
                    code = add ? operations_.AddProhibitData(entries.data(), size, static_cast<LONG>(messageId))
                               : operations_.DeleteProhibitData(entries.data(), size);
                // This is the code taken to mean that the rule is already there or already gone,
                // so it has to become OK before it is counted and tested below.
                if (code == ZQ_CFGX_ERR_ARGUMENT)
                    code = ZQ_CFGX_OK;
                tally_.TakeCode(code);
                // Leaves both loops, but not the merge: MergeEntries still goes on to the
                // attributes.
                if (code < 0)
                    return;
            }
        }
    }

    // Function attributes are written with ZQ_CFGX_ELEMENT_FUNCTION in place of an element id, and
    // element attributes follow with their own ids. One attribute and value is taken for each id
    // or key listed.
    void MergeAttributes()
    {
        std::vector<DWORD> functions;
        delta_.GetFunctionIdList(kFunctionAttribute, &functions);
        for (DWORD function : functions) {
            DWORD attribute = 0;
            LONG value = 0;
            tally_.Take(delta_.GetFunctionAttributes(function, &attribute, &value) &&
                        operations_.SetAttribute(static_cast<LONG>(function), ZQ_CFGX_ELEMENT_FUNCTION,
                                                 static_cast<LONG>(attribute), value) == ZQ_CFGX_OK);
        }
        std::vector<UICore::DeltaElementAttributeKey> keys;
        delta_.GetFunctionElementAttributeList(&keys);
        for (const UICore::DeltaElementAttributeKey& key : keys) {
            DWORD attribute = 0;
            LONG value = 0;
            tally_.Take(delta_.GetFunctionElementAttribute(key, &attribute, &value) &&
                        operations_.SetAttribute(static_cast<LONG>(key.functionId), static_cast<LONG>(key.elementId),
                                                 static_cast<LONG>(attribute), value) == ZQ_CFGX_OK);
        }
    }

    CDeltaCfgXDataHandler& delta_;
    CCfgXUstXDataHandler& documents_;
    CConfigDocumentOperations& operations_;
    CConfigModelDefaults& defaults_;
    CMergeTally tally_;
};

} // namespace

// The order of the checks decides the code: a missing model gives ZQ_CFGX_ERR_FAILED before
// missing documents can give ZQ_CFGX_ERR_NOT_READY. No entry is applied unless the file has
// opened.
LONG CConfigCustomAPICommon::MergeDeltaCfgXFile(LPCWSTR path)
{
    if (path == nullptr)
        return ZQ_CFGX_ERR_ARGUMENT;
    if (dataManager_ == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    if (GetSettingsModel() == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    if (documents_ == nullptr)
        return ZQ_CFGX_ERR_NOT_READY;
    // Declared before the merge object, which keeps a reference to it and reads from it throughout
    // Run.
    CDeltaCfgXDataHandler delta;
    if (!delta.Open(path))
        return ZQ_CFGX_ERR_FAILED;
    CDeltaMerge merge(delta, *documents_, operations_, defaults_);
    // What was applied stays in the model and the documents either way.
    return merge.Run() ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

} // namespace CFGXAPI
