// Name and namespace rules shared by the DOM classes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xml/XmlNode.h"

namespace zq::xml {

inline constexpr char16_t kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
inline constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

// A name the DOM accepts: one optional prefix, no empty part, no blank or markup.
bool IsValidQualifiedName(std::u16string_view name);
std::u16string PrefixOf(std::u16string_view qualifiedName);
std::u16string LocalNameOf(std::u16string_view qualifiedName);
// name="value" pairs of a processing instruction such as the XML declaration.
std::vector<std::pair<std::u16string, std::u16string>> ParsePseudoAttributes(std::u16string_view data);
// The URI bound to a prefix ("" for the default namespace) at an element, from
// its own and its ancestors' declarations; empty when unbound.
std::u16string ResolvePrefix(const XmlNode& element, std::u16string_view prefix);
// Adds xmlns[:prefix]="uri" on the element unless the prefix is already bound
// to the URI there.
void EnsureNamespaceDeclared(XmlNode& element, const std::u16string& prefix, const std::u16string& uri);

} // namespace zq::xml
