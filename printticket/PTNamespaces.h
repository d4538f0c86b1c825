// The namespaces of PrintTickets and PrintCapabilities and the prefixes the
// provider gives them in the documents it writes.
#pragma once

#include "platform/WinTypes.h"

namespace PTProvider {

// The published Print Schema framework and keywords namespaces.
inline constexpr WCHAR kFrameworkNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr WCHAR kKeywordsNamespace[] =
    u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
// The W3C XML Schema instance and XML Schema namespaces.
inline constexpr WCHAR kXsiNamespace[] = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr WCHAR kXsdNamespace[] = u"http://www.w3.org/2001/XMLSchema";
// The driver's own keywords and options.
inline constexpr WCHAR kPrivateNamespace[] = u"http://schemas.orvix.example/printschema/business/v100";
// The BPE print schema of the calibration and utility-path keywords. The
// provider announces this exact text; tickets name those keywords with it.
inline constexpr WCHAR kBpeNamespace[] = u"http://ns.adobe.com/bpe/printschema/v100";

struct NamespaceEntry {
    const WCHAR* prefix;
    const WCHAR* uri;
};

// Declared on every document the provider makes, and added to a ticket's
// root where the ticket does not declare the namespace itself, in this order.
inline constexpr NamespaceEntry PresetNamespaceTable[] = {
    {u"psf", kFrameworkNamespace},  {u"xsi", kXsiNamespace},      {u"xsd", kXsdNamespace},
    {u"ns0000", kPrivateNamespace}, {u"psk", kKeywordsNamespace}, {u"bpe", kBpeNamespace},
};
inline constexpr DWORD kPresetNamespaceCount = sizeof(PresetNamespaceTable) / sizeof(PresetNamespaceTable[0]);

} // namespace PTProvider
