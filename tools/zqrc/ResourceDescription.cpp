#include "tools/zqrc/ResourceDescription.h"

#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/OwnerDrawList.h"

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace zq::rc {
namespace {

constexpr std::uint16_t kTypeBitmap = 2;
constexpr std::uint16_t kTypeDialog = 5;
constexpr std::uint16_t kTypeGroupIcon = 14;
constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::uint16_t kTypeString = 6;
constexpr int kStringsPerBlock = 16;

// clang-format off
#define ZQRC_FLAG(name) {#name, static_cast<std::uint32_t>(name)}
const std::map<std::string, std::uint32_t> kFlags = {
    ZQRC_FLAG(WS_OVERLAPPED), ZQRC_FLAG(WS_POPUP), ZQRC_FLAG(WS_CHILD), ZQRC_FLAG(WS_VISIBLE),
    ZQRC_FLAG(WS_DISABLED), ZQRC_FLAG(WS_CLIPSIBLINGS), ZQRC_FLAG(WS_CLIPCHILDREN), ZQRC_FLAG(WS_CAPTION),
    ZQRC_FLAG(WS_BORDER), ZQRC_FLAG(WS_DLGFRAME), ZQRC_FLAG(WS_VSCROLL), ZQRC_FLAG(WS_HSCROLL),
    ZQRC_FLAG(WS_SYSMENU), ZQRC_FLAG(WS_THICKFRAME), ZQRC_FLAG(WS_GROUP), ZQRC_FLAG(WS_TABSTOP),
    ZQRC_FLAG(WS_EX_DLGMODALFRAME), ZQRC_FLAG(WS_EX_NOPARENTNOTIFY), ZQRC_FLAG(WS_EX_CLIENTEDGE),
    ZQRC_FLAG(WS_EX_CONTROLPARENT), ZQRC_FLAG(WS_EX_RTLREADING), ZQRC_FLAG(DS_SETFONT), ZQRC_FLAG(DS_MODALFRAME), ZQRC_FLAG(DS_FIXEDSYS),
    ZQRC_FLAG(DS_SHELLFONT), ZQRC_FLAG(DS_CONTROL), ZQRC_FLAG(DS_CENTER), ZQRC_FLAG(BS_PUSHBUTTON),
    ZQRC_FLAG(BS_DEFPUSHBUTTON), ZQRC_FLAG(BS_CHECKBOX), ZQRC_FLAG(BS_AUTOCHECKBOX), ZQRC_FLAG(BS_RADIOBUTTON),
    ZQRC_FLAG(BS_3STATE), ZQRC_FLAG(BS_AUTO3STATE), ZQRC_FLAG(BS_GROUPBOX), ZQRC_FLAG(BS_AUTORADIOBUTTON),
    ZQRC_FLAG(BS_OWNERDRAW), ZQRC_FLAG(BS_PUSHLIKE), ZQRC_FLAG(ES_LEFT), ZQRC_FLAG(ES_MULTILINE),
    ZQRC_FLAG(ES_UPPERCASE), ZQRC_FLAG(ES_LOWERCASE), ZQRC_FLAG(ES_PASSWORD), ZQRC_FLAG(ES_AUTOHSCROLL),
    ZQRC_FLAG(ES_READONLY), ZQRC_FLAG(ES_NUMBER), ZQRC_FLAG(SS_LEFT), ZQRC_FLAG(SS_CENTER), ZQRC_FLAG(SS_RIGHT),
    ZQRC_FLAG(SS_ICON), ZQRC_FLAG(SS_BITMAP), ZQRC_FLAG(CBS_SIMPLE), ZQRC_FLAG(CBS_DROPDOWN),
    ZQRC_FLAG(CBS_DROPDOWNLIST), ZQRC_FLAG(CBS_OWNERDRAWFIXED), ZQRC_FLAG(CBS_AUTOHSCROLL), ZQRC_FLAG(CBS_SORT),
    ZQRC_FLAG(CBS_HASSTRINGS), ZQRC_FLAG(LBS_NOTIFY), ZQRC_FLAG(LBS_SORT), ZQRC_FLAG(LBS_MULTIPLESEL),
    ZQRC_FLAG(LBS_EXTENDEDSEL), ZQRC_FLAG(LBS_OWNERDRAWFIXED), ZQRC_FLAG(LBS_HASSTRINGS), ZQRC_FLAG(TBS_HORZ), ZQRC_FLAG(TBS_VERT), ZQRC_FLAG(TBS_AUTOTICKS), ZQRC_FLAG(TBS_DOWNISLEFT), ZQRC_FLAG(LVS_ICON), ZQRC_FLAG(LVS_REPORT),
    ZQRC_FLAG(LVS_SMALLICON), ZQRC_FLAG(LVS_LIST), ZQRC_FLAG(LVS_SINGLESEL), ZQRC_FLAG(LVS_SHOWSELALWAYS),
    ZQRC_FLAG(LVS_SHAREIMAGELISTS), ZQRC_FLAG(LVS_OWNERDRAWFIXED), ZQRC_FLAG(LVS_NOCOLUMNHEADER),
    ZQRC_FLAG(UDS_SETBUDDYINT), ZQRC_FLAG(UDS_ALIGNRIGHT), ZQRC_FLAG(UDS_ARROWKEYS), ZQRC_FLAG(UDS_HORZ),
    ZQRC_FLAG(UDS_NOTHOUSANDS),
};
// clang-format on
#undef ZQRC_FLAG

// Controls are visible unless their style names this word, as in the
// resource scripts of the real platform.
constexpr const char* kHiddenFlag = "HIDDEN";

// Classes a dialog template names by ordinal.
const std::map<std::string, std::uint16_t> kOrdinalClasses = {
    {"Button", 0x80}, {"Edit", 0x81}, {"Static", 0x82}, {"ListBox", 0x83}, {"ComboBox", 0x85},
};

// A control text "#n" names resource n (an icon or bitmap of a static control).
std::optional<std::uint16_t> ResourceOrdinal(const std::u16string& text)
{
    if (text.size() < 2 || text.size() > 6 || text[0] != u'#')
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - u'0');
    }
    return value <= 0xFFFF ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(value)) : std::nullopt;
}

class Bytes {
public:
    template <typename T>
    void Put(T value)
    {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.insert(data.end(), raw, raw + sizeof(T));
    }
    void PutText(const std::u16string& text)
    {
        for (char16_t c : text)
            Put<std::uint16_t>(c);
        Put<std::uint16_t>(0);
    }
    void AlignTo(std::size_t unit)
    {
        while (data.size() % unit)
            data.push_back(0);
    }
    std::vector<std::uint8_t> data;
};

struct Control {
    std::int64_t id = 0;
    std::string className;
    std::u16string text;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
};

struct Dialog {
    std::uint16_t id = 0;
    std::uint16_t language = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint16_t pointSize = 0;
    std::u16string face;
    std::vector<Control> controls;
};

class Parser {
public:
    explicit Parser(std::filesystem::path file) : file_(std::move(file)) {}

    std::vector<Resource> Run();

private:
    [[noreturn]] void Fail(const std::string& message) const
    {
        throw std::runtime_error(file_.string() + ":" + std::to_string(line_) + ": " + message);
    }
    std::vector<std::string> Tokens(const std::string& line) const;
    std::int64_t Number(const std::string& token) const;
    std::uint32_t Flags(const std::string& token) const;
    std::u16string Text(const std::string& token) const;
    std::uint16_t Id(const std::string& token) const;
    void Expect(const std::vector<std::string>& t, std::size_t minimum, std::size_t maximum, const char* usage) const
    {
        if (t.size() < minimum || t.size() > maximum)
            Fail(std::string("expected: ") + usage);
    }
    void OnDialogLine(const std::vector<std::string>& t);
    std::vector<std::uint8_t> ReadFileNextTo(const std::u16string& name) const
    {
        std::filesystem::path path = file_.parent_path() / zq::WideToUtf8(name);
        std::ifstream f(path, std::ios::binary);
        if (!f)
            Fail("cannot read " + path.string());
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    void AddStrings(std::vector<Resource>& out) const;
    static Resource BuildDialog(const Dialog& d);

    std::filesystem::path file_;
    int line_ = 0;
    std::uint16_t language_ = 0;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::u16string> strings_; // (language, id)
    std::vector<Dialog> dialogs_;
    bool inDialog_ = false;
};

std::vector<std::string> Parser::Tokens(const std::string& line) const
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        if (c != '"') {
            std::size_t end = line.find_first_of(" \t\r", i);
            tokens.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
            continue;
        }
        // A quoted text keeps its quote mark so that Text() can tell it apart.
        std::string text = "\"";
        for (++i;; ++i) {
            if (i >= line.size())
                Fail("unterminated text");
            if (line[i] == '"')
                break;
            if (line[i] == '\\' && i + 1 < line.size()) {
                char e = line[++i];
                text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
                continue;
            }
            text.push_back(line[i]);
        }
        ++i;
        tokens.push_back(text);
    }
    return tokens;
}

std::int64_t Parser::Number(const std::string& token) const
{
    try {
        std::size_t used = 0;
        std::int64_t value = std::stoll(token, &used, 0);
        if (used != token.size())
            Fail("not a number: " + token);
        return value;
    } catch (const std::logic_error&) {
        Fail("not a number: " + token);
    }
}

std::uint16_t Parser::Id(const std::string& token) const
{
    std::int64_t v = Number(token);
    if (v < 0 || v > 0xFFFF)
        Fail("id out of range: " + token);
    return static_cast<std::uint16_t>(v);
}

std::uint32_t Parser::Flags(const std::string& token) const
{
    std::uint32_t flags = 0;
    std::stringstream parts(token);
    std::string part;
    while (std::getline(parts, part, '|')) {
        if (part == kHiddenFlag)
            continue;
        auto it = kFlags.find(part);
        flags |= it != kFlags.end() ? it->second : static_cast<std::uint32_t>(Number(part));
    }
    return flags;
}

std::u16string Parser::Text(const std::string& token) const
{
    if (token.empty() || token[0] != '"')
        Fail("expected a quoted text, got " + token);
    return zq::Utf8ToWide(token.substr(1));
}

void Parser::OnDialogLine(const std::vector<std::string>& t)
{
    Dialog& d = dialogs_.back();
    const std::string& key = t[0];
    if (key == "end") {
        inDialog_ = false;
    } else if (key == "style") {
        Expect(t, 2, 2, "style <flags>");
        d.style = Flags(t[1]);
    } else if (key == "exstyle") {
        Expect(t, 2, 2, "exstyle <flags>");
        d.exStyle = Flags(t[1]);
    } else if (key == "font") {
        Expect(t, 3, 3, "font <points> \"<face>\"");
        d.pointSize = Id(t[1]);
        d.face = Text(t[2]);
    } else if (key == "control") {
        Expect(t, 9, 10, "control <id> <class> \"<text>\" <x> <y> <cx> <cy> <style> [exstyle]");
        Control c;
        c.id = Number(t[1]);
        c.className = t[2];
        c.text = Text(t[3]);
        c.x = static_cast<short>(Number(t[4]));
        c.y = static_cast<short>(Number(t[5]));
        c.cx = static_cast<short>(Number(t[6]));
        c.cy = static_cast<short>(Number(t[7]));
        c.style = Flags(t[8]);
        if (("|" + t[8] + "|").find(std::string("|") + kHiddenFlag + "|") == std::string::npos)
            c.style |= WS_VISIBLE;
        c.exStyle = t.size() > 9 ? Flags(t[9]) : 0;
        d.controls.push_back(std::move(c));
    } else {
        Fail("unknown dialog line: " + key);
    }
}

Resource Parser::BuildDialog(const Dialog& d)
{
    Bytes b;
    std::uint32_t style = d.style | (d.face.empty() ? 0 : static_cast<std::uint32_t>(DS_SETFONT));
    b.Put<std::uint16_t>(1);
    b.Put<std::uint16_t>(0xFFFF);
    b.Put<std::uint32_t>(0);
    b.Put<std::uint32_t>(d.exStyle);
    b.Put<std::uint32_t>(style);
    b.Put<std::uint16_t>(static_cast<std::uint16_t>(d.controls.size()));
    for (short v : {d.x, d.y, d.cx, d.cy})
        b.Put<short>(v);
    b.Put<std::uint16_t>(0); // no menu
    b.Put<std::uint16_t>(0); // the standard dialog class
    b.PutText(d.caption);
    if (style & (DS_SETFONT | DS_FIXEDSYS)) {
        b.Put<std::uint16_t>(d.pointSize);
        b.Put<std::uint16_t>(400);
        b.Put<std::uint8_t>(0);
        b.Put<std::uint8_t>(1);
        b.PutText(d.face);
    }
    for (const Control& c : d.controls) {
        b.AlignTo(4);
        b.Put<std::uint32_t>(0);
        b.Put<std::uint32_t>(c.exStyle);
        b.Put<std::uint32_t>(c.style | static_cast<std::uint32_t>(WS_CHILD));
        for (short v : {c.x, c.y, c.cx, c.cy})
            b.Put<short>(v);
        b.Put<std::uint32_t>(static_cast<std::uint32_t>(c.id));
        auto ordinal = kOrdinalClasses.find(c.className);
        if (ordinal != kOrdinalClasses.end()) {
            b.Put<std::uint16_t>(0xFFFF);
            b.Put<std::uint16_t>(ordinal->second);
        } else {
            b.PutText(zq::Utf8ToWide(c.className));
        }
        if (std::optional<std::uint16_t> ordinal = ResourceOrdinal(c.text)) {
            b.Put<std::uint16_t>(0xFFFF);
            b.Put<std::uint16_t>(*ordinal);
        } else {
            b.PutText(c.text);
        }
        b.Put<std::uint16_t>(0); // no creation data
    }
    return Resource{kTypeDialog, d.id, d.language, std::move(b.data)};
}

void Parser::AddStrings(std::vector<Resource>& out) const
{
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::u16string>> blocks; // (language, block)
    for (const auto& [key, text] : strings_) {
        auto& block = blocks[{key.first, static_cast<std::uint16_t>(key.second / kStringsPerBlock + 1)}];
        block.resize(kStringsPerBlock);
        block[key.second % kStringsPerBlock] = text;
    }
    for (const auto& [key, texts] : blocks) {
        Bytes b;
        for (const std::u16string& t : texts) {
            b.Put<std::uint16_t>(static_cast<std::uint16_t>(t.size()));
            for (char16_t c : t)
                b.Put<std::uint16_t>(c);
        }
        out.push_back(Resource{kTypeString, key.second, key.first, std::move(b.data)});
    }
}

std::vector<Resource> Parser::Run()
{
    std::ifstream in(file_);
    if (!in)
        throw std::runtime_error("cannot read " + file_.string());
    std::vector<Resource> out;
    std::string line;
    while (std::getline(in, line)) {
        ++line_;
        std::vector<std::string> t = Tokens(line);
        if (t.empty())
            continue;
        if (inDialog_) {
            OnDialogLine(t);
            continue;
        }
        if (t[0] == "language") {
            Expect(t, 2, 2, "language <id>");
            language_ = Id(t[1]);
        } else if (t[0] == "string") {
            Expect(t, 3, 3, "string <id> \"<text>\"");
            std::u16string text = Text(t[2]);
            if (text.size() > 0xFFFF)
                Fail("text too long");
            if (!strings_.emplace(std::make_pair(language_, Id(t[1])), text).second)
                Fail("string " + t[1] + " defined twice for this language");
        } else if (t[0] == "dialog") {
            Expect(t, 7, 7, "dialog <id> <x> <y> <cx> <cy> \"<caption>\"");
            Dialog d;
            d.id = Id(t[1]);
            d.language = language_;
            d.x = static_cast<short>(Number(t[2]));
            d.y = static_cast<short>(Number(t[3]));
            d.cx = static_cast<short>(Number(t[4]));
            d.cy = static_cast<short>(Number(t[5]));
            d.caption = Text(t[6]);
            dialogs_.push_back(std::move(d));
            inDialog_ = true;
        } else if (t[0] == "bitmap" || t[0] == "icon") {
            Expect(t, 3, 3, "bitmap|icon <id> \"<file>\"");
            std::vector<std::uint8_t> bytes = ReadFileNextTo(Text(t[2]));
            bool png = bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
            bool bmp = bytes.size() > kBmpFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M';
            if (t[0] == "icon" && !png)
                Fail("an icon must be a PNG file");
            if (t[0] == "bitmap" && !png && !bmp)
                Fail("a bitmap must be a BMP or PNG file");
            // A bitmap resource is the DIB without the file's header.
            if (bmp)
                bytes.erase(bytes.begin(), bytes.begin() + kBmpFileHeaderSize);
            out.push_back(
                Resource{t[0] == "icon" ? kTypeGroupIcon : kTypeBitmap, Id(t[1]), language_, std::move(bytes)});
        } else if (t[0] == "binary") {
            Expect(t, 4, 4, "binary <type> <id> \"<file>\"");
            std::vector<std::uint8_t> bytes = ReadFileNextTo(Text(t[3]));
            out.push_back(Resource{Id(t[1]), Id(t[2]), language_, std::move(bytes)});
        } else {
            Fail("unknown line: " + t[0]);
        }
    }
    if (inDialog_)
        Fail("dialog without end");
    for (const Dialog& d : dialogs_)
        out.push_back(BuildDialog(d));
    AddStrings(out);
    return out;
}

} // namespace

std::vector<Resource> CompileDescription(const std::filesystem::path& description) { return Parser(description).Run(); }

std::string EmitTableSource(const std::vector<Resource>& resources)
{
    std::ostringstream out;
    out << "// Generated by zqrc from a resource description; do not edit.\n"
        << "#include \"platform/ModuleExports.h\"\n\nnamespace {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out << "alignas(8) const unsigned char kResource" << i << "[] = {";
        const auto& data = resources[i].data;
        for (std::size_t k = 0; k < data.size(); ++k)
            out << (k % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(data[k]) << ',';
        if (data.empty())
            out << "0";
        out << "};\n";
    }
    out << "} // namespace\n\nextern \"C\" ZQ_EXPORT const ZqResourceEntry zq_resource_table[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        out << "    {MAKEINTRESOURCEW(" << r.type << "), MAKEINTRESOURCEW(" << r.id << "), " << r.language
            << ", kResource" << i << ", " << r.data.size() << "},\n";
    }
    out << "    {nullptr, nullptr, 0, nullptr, 0},\n};\n";
    return out.str();
}

} // namespace zq::rc
