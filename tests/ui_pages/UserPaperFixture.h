// The framework's fixture over a small paper model: three paper sources with
// size limits (the third without a lowest length), the paper size function
// with its custom size and the source-range flag, the output paper size
// function that receives twins of user sizes, the custom width and length
// in both units, the inch unit switch, administrator access and presets.
#pragma once

#include <string>
#include <vector>

#include "settings/UICore.h"
#include "tests/ui_framework/FrameworkFixture.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace zq::test {

struct PaperModelOptions {
    // Flag words of functions 9 and 35.
    std::string paperFlags = "0x40000000";
    std::string outputFlags = "0x40800000";
    // The UI information entry that decides the administrator data: empty
    // for none, else its attributes.
    std::string adminEntry;
    // Extra attributes of function 9 (limits).
    std::string paperAttributes;
    // Extra elements of function 9.
    std::string extraPapers;
    // Extra attributes of the custom size (element 256) of functions 9 and 35.
    std::string customAttributes;
    // Extra functions of the model.
    std::string extraFunctions;
};

inline std::string IntFunctionRange(int fid, int low, int high, int value)
{
    return "<F f=\"" + std::to_string(fid) + "\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"" + std::to_string(low) + "\" x=\"" +
           std::to_string(high) + "\">" + std::to_string(value) + "</V></E></F>";
}

inline std::string UserPaperModel(const PaperModelOptions& options = {})
{
    const std::string items = options.adminEntry.empty() ? std::string()
                                                         : "<i><u><J i=\"510\" " + options.adminEntry + "/></u></i>";
    return items +
           "<f>"
           "<F f=\"7\" t=\"0\">"
           "<E e=\"1\" D=\"t\" j=\"90\" J=\"3290\" k=\"127\" K=\"11800\"/>"
           "<E e=\"2\" j=\"890\" J=\"2159\" k=\"1270\" K=\"3556\"/>"
           "<E e=\"3\" j=\"890\" J=\"2159\" K=\"3556\"/>"
           "</F>"
           "<F f=\"9\" t=\"0\" F=\"" +
           options.paperFlags + "\" " + options.paperAttributes +
           ">"
           "<E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/>"
           "<E e=\"2\" w=\"2159\" l=\"2794\" p=\"3\"/>" +
           options.extraPapers + "<E e=\"256\" m=\"7\" W=\"50\" X=\"51\" RI=\"2\" d=\"5965\" " +
           options.customAttributes +
           "/>"
           "</F>" +
           IntFunctionRange(10, 500, 4000, 2100) + IntFunctionRange(11, 500, 4000, 2970) +
           IntFunctionRange(12, 197, 1575, 827) + IntFunctionRange(13, 197, 1575, 1169) +
           "<F f=\"34\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"2\"/></F>"
           "<F f=\"35\" t=\"0\" F=\"" +
           options.outputFlags +
           "\">"
           "<E e=\"1\" D=\"t\" w=\"2100\" l=\"2970\"/>"
           "<E e=\"256\" m=\"7\" " +
           options.customAttributes +
           "/>"
           "</F>" +
           options.extraFunctions +
           "<F f=\"109\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>"
           "<F f=\"110\" t=\"0\"><E e=\"0\"/><E e=\"1\" D=\"t\"/></F>"
           "<F f=\"111\" t=\"0\"><E e=\"0\" D=\"t\"/></F>"
           "</f>"
           "<y><F f=\"7\"/><F f=\"9\"/><F f=\"34\"/><F f=\"35\"/><F f=\"109\"/><F f=\"110\"/><F f=\"111\"/></y>";
}

class UserPaperFixture : public FrameworkFixture {
protected:
    LONG Attribute(DWORD functionId, DWORD eid, short attribute)
    {
        LONG value = -1;
        return engine->GetAttribute(UICore::CNodeDataAccessor::Element(functionId, eid), attribute, &value) == S_OK
                   ? value
                   : -1;
    }
    bool Has(DWORD functionId, DWORD eid, short attribute) { return Attribute(functionId, eid, attribute) != -1; }
    std::u16string NameOf(DWORD functionId, DWORD eid)
    {
        const UICore::CCoreBaseInfo* element = engine->FindElementNode(functionId, eid);
        const UICore::CCoreBaseInfo* name = element ? element->FirstChildOfKind(UICore::NodeKind::Name) : nullptr;
        return name ? name->TextContent() : u"<none>";
    }
    // Adds a size and answers its id; kind in and out.
    DWORD Add(LONG width, LONG length, const std::u16string& name, DWORD* kind)
    {
        DWORD id = 0;
        EXPECT_EQ(UIProc::AddUserPaperSize(engine.get(), &id, width, length, name.c_str(),
                                           UIProc::UserPaper::kNameCapacity, kind),
                  1)
            << "adding " << zq::WideToUtf8(name);
        return id;
    }
    DWORD AddUser(LONG width, LONG length, const std::u16string& name = u"Mine")
    {
        DWORD kind = UIProc::UserPaper::kUserKind;
        return Add(width, length, name, &kind);
    }
};

} // namespace zq::test
