// Feeds arbitrary bytes to the platform XML reader: the first line is a
// selection expression, the rest a document. A document that loads is
// queried, written out and read back, and compiled to image tables.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t newline = input.find('\n');
    std::u16string expression = zq::Utf8ToWide(input.substr(0, newline == std::string_view::npos ? 0 : newline));
    std::string_view body = newline == std::string_view::npos ? input : input.substr(newline + 1);

    auto document = std::make_unique<zq::xml::XmlDocument>();
    if (!document->loadBytes(body.data(), body.size()))
        return 0;
    zq::xml::XmlNode root = document->documentElement();
    if (!expression.empty())
        root.selectNodes(expression);
    for (const char16_t* fixed : {u"//F", u"./f/F[0]/E", u"./AP/P[@m='1']/E/@f", u"//*[@i and @v='2']/.."})
        root.selectNodes(fixed);

    std::string written = document->xmlUtf8();
    zq::xml::XmlDocument reread;
    if (!reread.loadBytes(written.data(), written.size()))
        __builtin_trap(); // what the writer makes must read back

    UICore::CModelInfoXmlHandler handler;
    handler.SetDocument(std::move(document));
    UICore::CModelInfoBinHandler image;
    image.BuildFromXml(&handler);
    return 0;
}
