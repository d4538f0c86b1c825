// The reads and rules that the final passes of the lines share: the
// elements an image names and their attributes, the paper element, the test
// of the stamp-print bits and the client-side mark.
#pragma once

#include "datamgr/LineConversions.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

namespace ConvDev {

// An element named by the image: the function and the place of its id.
struct SImageElement {
    DWORD functionId;
    WORD place;
};

namespace ImageElement {
inline constexpr SImageElement Media{1, 364}, Resolution{5, 374}, Colour{6, 368}, Source{7, 380};
inline constexpr SImageElement Function8{8, 382}, Paper{9, 386}, SecondPaper{35, 1532}, Function83{83, 412};
inline constexpr SImageElement Function301{301, 3838};
} // namespace ImageElement

// Where a line section keeps the flags of the current elements.
struct SElementFlagPlaces {
    WORD media;
    WORD resolution;
    WORD colour;
    WORD source;
    WORD paper;
};

class CLineFinishRules {
public:
    CLineFinishRules(CLineValues& values, BYTE* image) : values_(values), image_(image) {}

    LONG ElementId(const SImageElement& element) const;
    // An attribute of the element, `preset` when it cannot be read.
    LONG Attribute(const SImageElement& element, SHORT attribute, LONG preset = 0) const;
    bool ReadAttribute(const SImageElement& element, SHORT attribute, LONG* value) const;
    // The paper of the record: function 35 when bit 6 of the word at 1508 is
    // set, else function 9.
    SImageElement PaperElement() const;
    // The current value of a function, `preset` when it cannot be read.
    LONG Value(DWORD functionId, LONG preset) const;
    // The `flag` of an element into a 32-bit place and its upper half into a
    // 16-bit place (none when 0).
    LONG CopyFlag(const SImageElement& element, WORD flagPlace, WORD upperPlace);
    // The flags of the media, resolution, colour, paper source and paper
    // elements with their upper halves in the common section, the media's
    // flag2 and the flag of function 8's element.
    void CopyElementFlags(const SElementFlagPlaces& places);
    // Whether the stamp-print bits may be set: not when bits 20 and 25 of
    // the word at 1508, or bits 0 and 5 of the word at 2448, are both set, nor
    // when bit 6 of the word at 2308 is set and one of the bytes 2322 to 2327
    // is 5.
    bool StampPrintAllowed() const;
    // Bit 2 of the state word: the record was made on a client-side printer
    // or from such a record.
    void MarkClientSide(bool clientMade, const PRINTER_INFO_2W* info);

private:
    CLineValues& values_;
    BYTE* image_;
};

} // namespace ConvDev
