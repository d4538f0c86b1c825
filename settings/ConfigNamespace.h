// The one namespace of every configuration document (model information, CfgX,
// delta, difference and user data), shared by all readers and writers.
#pragma once

#include "platform/WinTypes.h"

namespace UICore {

inline constexpr WCHAR kConfigNamespaceUri[] = u"http://schemas.orvix.example/vestra/business/v150";
// The prefix the model-information writer binds to it.
inline constexpr WCHAR kConfigNamespacePrefix[] = u"zqnsfx";
inline constexpr WCHAR kXmlDeclarationTarget[] = u"xml";
inline constexpr WCHAR kXmlDeclarationData[] = u"version=\"1.0\" encoding=\"UTF-8\"";

} // namespace UICore
