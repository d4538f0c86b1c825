// Model documents given as text: loaded into an XML source, or compiled into
// an image, so that both sources of one document can be asked the same thing.
#pragma once

#include <filesystem>
#include <string>

#include "platform/WideString.h"
#include "settings/ConfigNamespace.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/TestSupport.h"

namespace zq::test {

// A model document in the configuration namespace around the given sections.
inline std::u16string WithDocument(const std::u16string& body)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><c xmlns=\"" + std::u16string(UICore::kConfigNamespaceUri) +
           u"\" z=\"1\" pc=\"2\">" + body + u"</c>";
}

// S_OK when the text parsed into the handler.
inline HRESULT LoadText(const std::u16string& xml, UICore::CModelInfoXmlHandler& handler)
{
    ScopedTempDir dir;
    const std::filesystem::path file = dir.path() / "doc.xml";
    WriteFileBytes(file, zq::WideToUtf8(xml));
    return handler.LoadFile(WidePath(file).c_str());
}

// Compiles a document given as text; the handler keeps the image. E_UNEXPECTED
// when the text does not parse.
inline HRESULT Compile(const std::u16string& xml, UICore::CModelInfoBinHandler& image)
{
    UICore::CModelInfoXmlHandler handler;
    if (LoadText(xml, handler) != S_OK)
        return E_UNEXPECTED;
    return image.BuildFromXml(&handler);
}

} // namespace zq::test
