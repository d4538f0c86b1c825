// A read-only list box of what the driver knows about the printer: the paper
// sources with the paper loaded in each (when the logical printer asks for
// them), then, for every function marked for this list, its name and its
// value: the model, the installed memory, the installed options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/controls/ListBox.h"

namespace ConvDev {
class IConvDev;
class IConvProp;
} // namespace ConvDev

class IUIResource;

namespace UIProc {

// Where the list reads the printer's stored information; the data manager of
// a sheet offers it through the data manager hub, a data manager of another
// kind may implement it itself.
class IPrinterInfoListSource {
public:
    virtual ~IPrinterInfoListSource() = default;
    virtual HANDLE GetPrinterHandle() = 0;
    virtual ConvDev::IConvDev* GetConverter() = 0;
    virtual ConvDev::IConvProp* GetPropertyConverter() = 0;
};

// One paper-source entry of the device-property record, as the list reads it.
struct SSourceEntry {
    DWORD flags = 0;
    WORD source = 0;
    WORD size = 0;
    WORD type = 0;
};

class CListBoxPrinterInfo : public CListBox {
public:
    using CListBox::CListBox;

    int OnInit() override;
    void LoadValue() override;
    int StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) override { return 1; }
    int IsValueChanged() override { return 0; }
    int OnSelChange() override { return 1; }

    // 1 with the stored model name; 0 (and the name emptied) without one.
    virtual int GetModelName(std::u16string& name);
    // 1 with the entry of the stored record; 0 for an index outside the
    // record's entries.
    virtual int GetSourceEntry(int index, SSourceEntry& entry);

    const std::vector<DWORD>& InfoFunctions() const { return infoFunctions_; }

private:
    struct SListContext;
    IPrinterInfoListSource* Source();
    void ReadProperty(SListContext& context);
    void AddLine(SListContext& context, const std::u16string& text);
    std::u16string SourceLine(SListContext& context, DWORD source, const SSourceEntry* entry);
    void AddSourceSection(SListContext& context);
    void AddFunction(SListContext& context, DWORD functionId);
    void AddOptions(SListContext& context);
    std::u16string ElementName(SListContext& context, DWORD functionId, DWORD eid);
    // Takes the record's entry block and its entry count (at most the
    // block's room) once per record read; false without record or converter.
    bool EnsureEntryBlock();
    int EntryCount();

    std::vector<DWORD> infoFunctions_;
    std::unique_ptr<IPrinterInfoListSource> hubSource_;
    std::vector<std::uint8_t> propertyBuffer_;
    // The entry block of the record in propertyBuffer_, taken at its first
    // use after the record was read.
    std::vector<BYTE> entryBlock_;
    int entryCount_ = 0;
    bool entryBlockTaken_ = false;
};

} // namespace UIProc
