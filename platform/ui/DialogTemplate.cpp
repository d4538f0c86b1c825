/*
 * Turns the packed bytes of an extended dialog template into a DialogTemplate. ParseDialogTemplate
 * walks the bytes once from front to back through a Reader, whose position and ok flag ReadItem
 * shares. The fields have no offsets, so each read must happen in the stored order. A read past
 * the end yields zeros or empty values and turns ok off for good, so the parser can check for
 * failure at a few points and answer nothing.
 */
#include "platform/ui/DialogTemplate.h"

#include <cstring>
#include <limits>

namespace zq::ui::detail {
namespace {

class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    template <typename T>
    T Read()
    {
        T value{};
        if (!Need(sizeof(T)))
            return value;
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    std::u16string ReadString()
    {
        std::u16string text;
        for (WCHAR c = Read<WCHAR>(); ok_ && c != 0; c = Read<WCHAR>())
            text.push_back(c);
        return text;
    }
    NameOrOrdinal ReadNameOrOrdinal()
    {
        NameOrOrdinal n;
        // Peeks first, because a text's first character must stay unread for ReadString; a leading
        // zero word thus becomes an empty text.
        WORD first = Peek<WORD>();
        if (first == 0xFFFF) {
            Read<WORD>();
            n.isOrdinal = true;
            n.ordinal = Read<WORD>();
        } else {
            n.text = ReadString();
        }
        return n;
    }
    void AlignTo(std::size_t unit)
    {
        // Rounds the position up, counted from the start of the template, not from the memory
        // address: 18 with unit 4 gives 20, and 20 stays 20.
        std::size_t padded = (pos_ + unit - 1) / unit * unit;
        if (Need(padded - pos_))
            pos_ = padded;
    }
    std::vector<BYTE> ReadBytes(std::size_t n)
    {
        if (!Need(n))
            return {};
        std::vector<BYTE> bytes(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return bytes;
    }

private:
    template <typename T>
    T Peek()
    {
        T value{};
        if (Need(sizeof(T)))
            std::memcpy(&value, data_ + pos_, sizeof(T));
        return value;
    }
    bool Need(std::size_t n)
    {
        // Compares with what is left instead of adding to the position, so a huge n cannot wrap
        // around.
        if (ok_ && n > size_ - pos_)
            ok_ = false;
        return ok_;
    }

    const BYTE* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

DialogItem ReadItem(Reader& r)
{
    r.AlignTo(4);
    auto h = r.Read<DLGITEMTEMPLATEEX_HEADER>();
    DialogItem item{h.helpID, h.exStyle, h.style, h.x, h.y, h.cx, h.cy, h.id, {}, {}, {}};
    item.className = r.ReadNameOrOrdinal();
    item.title = r.ReadNameOrOrdinal();
    WORD extra = r.Read<WORD>();
    item.creationData = r.ReadBytes(extra);
    return item;
}

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const void* data, std::size_t size)
{
    if (!data)
        return std::nullopt;
    Reader r(static_cast<const BYTE*>(data), size ? size : std::numeric_limits<std::size_t>::max() / 2);
    auto h = r.Read<DLGTEMPLATEEX_HEADER>();
    if (!r.ok() || h.dlgVer != 1 || h.signature != 0xFFFF)
        return std::nullopt;
    DialogTemplate t;
    t.helpId = h.helpID;
    t.exStyle = h.exStyle;
    t.style = h.style;
    t.x = h.x;
    t.y = h.y;
    t.cx = h.cx;
    t.cy = h.cy;
    t.menu = r.ReadNameOrOrdinal();
    t.className = r.ReadNameOrOrdinal();
    t.title = r.ReadString();
    if (t.style & (DS_SETFONT | DS_FIXEDSYS)) {
        t.pointSize = r.Read<WORD>();
        t.weight = r.Read<WORD>();
        t.italic = r.Read<BYTE>() != 0;
        // Read only to move on to the typeface.
        r.Read<BYTE>(); // character set
        t.typeface = r.ReadString();
    }
    for (WORD i = 0; i < h.cDlgItems && r.ok(); ++i)
        t.items.push_back(ReadItem(r));
    if (!r.ok())
        return std::nullopt;
    return t;
}

} // namespace zq::ui::detail
