// The layout and finishing keywords' machine: the PrintTicket fixture over a
// model with the orientation, collation, duplex, pages-per-sheet, binding,
// stapling, punching and sorting functions, their mapping tables with the
// sample option names, and the logical printer's capability word.
#pragma once

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "datamgr/LogPrinterCommon.h"
#include "printticket/KeywordFactory.h"
#include "tests/printticket/PrintTicketFixture.h"

namespace zq::test {

// Capability bits of the logical printer the binding keyword reads.
inline constexpr DWORD kCapsFollowsPosition = 1u << 10;
// Not part of OpenLayoutModel's default word. A test that needs it passes it together with
// kCapsFollowsPosition, which makes 0x08000400.
inline constexpr DWORD kCapsBindingWithoutDuplex = 1u << 27;

// Model functions by number, each a list of its elements (first the default).
struct ModelFunction {
    DWORD id;
    // Written to the model in this order. The default is the element equal to defaultElement,
    // whatever its position, so a list without element 0 has to name its default or none is
    // marked.
    std::vector<DWORD> elements;
    DWORD defaultElement = 0;
    // Added unchanged to each element of the function, so it has to be one or more complete
    // attributes with their quotes.
    std::string elementAttributes = "";
};

inline constexpr DWORD kLandscapeSheet = 300;

// For {117, {1, 2, 3}, 1} this writes function 117 with three elements and marks element 1 as the
// default. The F attribute is written as 0, so none of these functions has the private key flag
// that KeywordFrameworkTest sets on its function 9.
inline std::string LayoutFunction(const ModelFunction& function)
{
    std::string text = "<F f=\"" + std::to_string(function.id) + "\" t=\"0\" F=\"0\">";
    for (DWORD eid : function.elements) {
        text += "<E e=\"" + std::to_string(eid) + "\"";
        if (eid == function.defaultElement)
            text += " D=\"t\"";
        if (!function.elementAttributes.empty())
            text += " " + function.elementAttributes;
        // Paper functions: element 300 is a sheet wider than long, any
        // other A4 portrait.
        if (function.id == 9 || function.id == 35)
            text += eid == kLandscapeSheet ? " w=\"4000\" l=\"2100\"" : " w=\"2100\" l=\"2970\"";
        text += "/>";
    }
    return text + "</F>";
}

// Every function the keywords read, with its usual elements.
inline std::vector<ModelFunction> FullLayoutModel()
{
    // Function 1 holds the staple capacities and function 35 the index into them: spi 2 picks sc2,
    // which is 50 sheets. Function 164 starts on 1, so two-sided printing is available unless a
    // test changes it. The gutter, function 28, is a number range and not a list, so
    // OpenLayoutModel adds it.
    return {
        {1, {0, 1}, 0, "sc1=\"20\" sc2=\"50\" sc3=\"70\""},
        {9, {9, 300}, 9},
        {15, {0, 1}},
        {16, {1, 2}, 1},
        {20, {0, 1, 2, 3, 4, 5, 6}},
        {21, {0, 1, 2, 3, 4, 5, 6}},
        {26, {0, 1, 2}},
        {27, {0, 1, 2, 3}},
        {31, {0, 1}},
        {34, {0, 1}},
        {35, {1, 300}, 1, "spi=\"2\""},
        {117, {1, 2, 3}, 1},
        {150, {0, 1, 2}},
        {164, {0, 1}, 1},
        {181, {0, 1}},
        {182, {0, 1}},
        {459, {0, 1, 2}},
        {463, {0, 1, 2, 3, 4, 5, 6, 7}},
        {465, {0, 1}},
        {473, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {474, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
}

// The model without the named functions.
inline std::vector<ModelFunction> Without(std::vector<ModelFunction> model, std::initializer_list<DWORD> ids)
{
    // Works on its own copy of the model. A number that the model does not have is ignored.
    std::erase_if(model, [&](const ModelFunction& f) { return std::find(ids.begin(), ids.end(), f.id) != ids.end(); });
    return model;
}

// The model with one function's elements replaced.
inline std::vector<ModelFunction> With(std::vector<ModelFunction> model, const ModelFunction& function)
{
    // Removing the old entry first keeps the function from appearing twice in the model. The new
    // one goes to the end, and a function that was not there before is simply added.
    model = Without(std::move(model), {function.id});
    model.push_back(function);
    return model;
}

// A test calls OpenLayoutModel, arranges the engine's state and then builds keywords with Make, in
// that order. To go on with another model or ticket it resets the holder first, because Make keeps
// using a holder that already exists.
class LayoutKeywordFixture : public PrintTicketFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and the tables are filled right after it, so they are
        // in place before a test builds its first keyword.
        PrintTicketFixture::SetUp();
        FillMappings();
    }

    // The gutter (-30 to 30 mm), then the list functions.
    void OpenLayoutModel(const std::vector<ModelFunction>& model, DWORD caps = kCapsFollowsPosition)
    {
        // Function 28 counts tenths of a millimetre, while tickets give the gutter in microns. The
        // range of -300 to 300 is therefore -30000 to 30000 microns, and 10000 microns become 100.
        std::string functions = IntFunction(28, -300, 300, 0);
        for (const ModelFunction& function : model)
            functions += LayoutFunction(function);
        // The text needs 11 characters: 0x, eight hex digits and the closing null.
        char word[16];
        std::snprintf(word, sizeof(word), "0x%08X", caps);
        // ASSERT_EQ leaves the function with a plain return, so this helper has to stay void.
        ASSERT_EQ(
            OpenSections("<i><l><PC v=\"" + std::string(word) + "\"/></l></i>" + PrintTicketModelSections(functions)),
            S_OK);
        parts.engine = engine.get();
        // Each opened model gets a new logical printer, bound to the engine before Load. The
        // assignment destroys the former one, so a test resets the holder built on it before it
        // opens a second model.
        logPrinter = std::make_unique<DataMgr::CLogPrinterCommon>();
        logPrinter->Bind(engine.get());
        logPrinter->Load();
        parts.logPrinter = logPrinter.get();
    }
    // Owns the object that parts.logPrinter points to, so it has to live as long as a keyword may
    // read the capability word.
    std::unique_ptr<DataMgr::CLogPrinterCommon> logPrinter;

    // The sample option names of the keywords' tables.
    void FillMappings()
    {
        using Row = std::tuple<WORD, const char16_t*, const char16_t*>;
        // Each row is a value, its public name and its private name. Table 19014 holds two kinds
        // of value side by side: page counts up to 16 and direction codes from 101, which
        // therefore cannot clash.
        const std::pair<WORD, std::vector<Row>> tables[] = {
            {19004, {{1, u"Portrait", u"ZQPortrait"}, {2, u"Landscape", u"ZQLandscape"}}},
            {19005, {{0, u"Uncollated", u"ZQUncollated"}, {1, u"Collated", u"ZQCollated"}}},
            {19009,
             {{1, u"OneSided", u"ZQOneSided"},
              {2, u"TwoSidedLongEdge", u"ZQTwoSidedLongEdge"},
              {3, u"TwoSidedShortEdge", u"ZQTwoSidedShortEdge"}}},
            {19014,
             {{1, nullptr, u"ZQPagesPerSheet1"},
              {2, nullptr, u"ZQPagesPerSheet2"},
              {4, nullptr, u"ZQPagesPerSheet4"},
              {6, nullptr, u"ZQPagesPerSheet6"},
              {8, nullptr, u"ZQPagesPerSheet8"},
              {9, nullptr, u"ZQPagesPerSheet9"},
              {16, nullptr, u"ZQPagesPerSheet16"},
              {101, u"RightBottom", u"ZQDirectionRightBottom"},
              {102, u"BottomRight", u"ZQDirectionBottomRight"},
              {103, u"LeftBottom", u"ZQDirectionLeftBottom"},
              {104, u"BottomLeft", u"ZQDirectionBottomLeft"}}},
            {19015,
             {{0, u"BindLeft", u"ZQBindLeft"},
              {1, u"BindRight", u"ZQBindRight"},
              {2, u"BindTop", u"ZQBindTop"},
              {3, u"BindBottom", u"ZQBindBottom"},
              {4, u"Booklet", u"ZQBindBooklet"},
              {5, u"EdgeStitchLeft", u"ZQFinisherLeft"},
              {6, u"EdgeStitchRight", u"ZQFinisherRight"},
              {7, u"EdgeStitchTop", u"ZQFinisherTop"},
              {8, u"EdgeStitchBottom", u"ZQFinisherBottom"},
              {9, nullptr, u"ZQFinisherCenter"}}},
            {19017,
             {{0, u"None", u"ZQStapleNone"},
              {1, u"StapleTopLeft", u"ZQStapleTopLeft"},
              {2, u"StapleTopRight", u"ZQStapleTopRight"},
              {7, u"StapleDualTop", u"ZQStapleDualTop"},
              {8, u"SaddleStitch", u"ZQSaddleStitch"}}},
            {19018, {{0, nullptr, u"ZQSortOff"}, {1, nullptr, u"ZQSort"}, {2, nullptr, u"ZQGroup"}}},
            {19019, {{0, u"None", u"ZQPunchNone"}, {1, u"LeftEdge", u"ZQPunchLeft"}, {9, nullptr, u"ZQPunchCenter"}}},
        };
        // Numbering starts at 1 because public id 0 means no public name. The count runs on
        // through all the tables, since they share ptStrings: Portrait gets 1, ZQPortrait 2,
        // Landscape 3 and ZQLandscape 4.
        WORD nextString = 1;
        for (const auto& [table, rows] : tables) {
            std::vector<std::array<WORD, 4>> entries;
            for (const auto& [value, publicName, privateName] : rows) {
                // Stays 0 for a row without a public name, and that makes the keyword write the
                // private name in the private namespace.
                WORD publicId = 0;
                if (publicName) {
                    publicId = nextString++;
                    resources.ptStrings[publicId] = publicName;
                }
                const WORD privateId = nextString++;
                resources.ptStrings[privateId] = privateName;
                // The last field is the display string id. It is 0 in each row, so no option gets
                // its caption from the mapping table.
                entries.push_back({value, publicId, privateId, 0});
            }
            resources.SetTable(table, entries);
        }
        // Display texts are kept apart from the ticket names in ptStrings. Off is the caption of
        // the first sorting option, Saddle stitch that of the booklet option while saddle
        // stitching is selected, and 57441 names the sorting feature.
        resources.strings = {{10000, u"Off"}, {12096, u"Saddle stitch"}, {57441, u"Sorting"}};
    }

    template <class Keyword>
    std::unique_ptr<Keyword> Make(IXMLDOMDocument2* ticket = nullptr)
    {
        // The ticket counts only when the holder is made here. With a holder already there the
        // argument is ignored, so a test with a new ticket resets the holder first.
        if (!holder)
            MakeHolder(ticket);
        return std::make_unique<Keyword>(holder.get());
    }

    DWORD Current(DWORD functionId)
    {
        // The result code is dropped. Starting at kUnreadableEid keeps a call that writes nothing
        // from looking like element 0, which is a real choice in many functions.
        DWORD eid = kUnreadableEid;
        engine->GetCurrentElementId(functionId, &eid, 0);
        return eid;
    }
    LONG IntValueOf(DWORD functionId)
    {
        // Starts at -1 for the same reason: 0 is the gutter's default and would hide a call that
        // wrote nothing.
        LONG value = -1;
        engine->GetIntValue(functionId, &value, nullptr, nullptr, 0);
        return value;
    }

    // A capabilities document the keyword wrote, as text.
    template <class Keyword>
    std::string Capabilities(Keyword& keyword)
    {
        // The checks are EXPECT and not ASSERT because the function returns a string, and ASSERT
        // works only in functions that return void.
        ComPtr<IXMLDOMDocument2> document;
        EXPECT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(document.put()), S_OK);
        EXPECT_EQ(keyword.WriteToCapabilities(document.get()), S_OK);
        return RootXml(document.get());
    }
    // The ticket the keyword wrote into an empty one, as text.
    template <class Keyword>
    std::string Written(Keyword& keyword, HRESULT expected = S_OK)
    {
        ComPtr<IXMLDOMDocument2> ticket = LoadDocument(Ticket(u""));
        // The handler has to be attached to the new ticket before the keyword writes, because the
        // names get the prefixes of the attached document. It stays attached afterwards, so a
        // later ReadFromTicket no longer reads the ticket given to Make.
        EXPECT_EQ(holder->XmlHandler()->Attach(ticket.get()), S_OK);
        EXPECT_EQ(keyword.WriteToTicket(ticket.get()), expected);
        return RootXml(ticket.get());
    }
};

// A ticket Feature with one option and what the option holds.
inline std::u16string FeatureXml(const std::u16string& keyword, const std::u16string& option,
                                 const std::u16string& inside = u"", const std::u16string& after = u"")
{
    // The argument inside goes within the option, and after goes behind it but still within the
    // feature, where a nested feature belongs. The texts are inserted without escaping, so they
    // have to be valid XML already.
    return u"<psf:Feature name=\"" + keyword + u"\"><psf:Option name=\"" + option + u"\">" + inside + u"</psf:Option>" +
           after + u"</psf:Feature>";
}

inline std::u16string IntegerProperty(const std::u16string& element, const std::u16string& name, LONG value)
{
    // The element is ScoredProperty or ParameterInit in the tests. The psf, xsi and xsd prefixes
    // are not declared here, so the text is only good inside a root that declares them.
    return u"<psf:" + element + u" name=\"" + name + u"\"><psf:Value xsi:type=\"xsd:integer\">" +
           Utf8ToWide(std::to_string(value)) + u"</psf:Value></psf:" + element + u">";
}

} // namespace zq::test
