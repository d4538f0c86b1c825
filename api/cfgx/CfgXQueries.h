// The selections of the configuration API's two documents, in the short names
// of the settings vocabulary, each evaluated from its document's root
// element. Ids are formatted with "%d".
#pragma once

#include "platform/WinTypes.h"

namespace CFGXAPI::Query {

// CfgX: functions, the UI items that ids 501-799 name, elements and values.
inline constexpr WCHAR Function[] = u"./f/F[@f='%d']";
inline constexpr WCHAR UiItem[] = u"./i/u/J[@i='%d']";
inline constexpr WCHAR Element[] = u"./f/F[@f='%d']/E[@e='%d']";
inline constexpr WCHAR ListElement[] = u"./f/F[@f='%d'][@t='0']/E[@e='%d']";
inline constexpr WCHAR ListElements[] = u"./f/F[@f='%d'][@t='0']/E";
inline constexpr WCHAR IntegerValue[] = u"./f/F[@f='%d'][@t='2']/E/V";
inline constexpr WCHAR DoubleValue[] = u"./f/F[@f='%d'][@t='3']/E/V";
inline constexpr WCHAR StringValue[] = u"./f/F[@f='%d'][@t='4']/E/S";
// CfgX: the item sections, an item of one by its short name, the prohibitions.
inline constexpr WCHAR UiItems[] = u"./i/u";
inline constexpr WCHAR LogItems[] = u"./i/l";
inline constexpr WCHAR Child[] = u"%s/%s";
inline constexpr WCHAR ProhibitSection[] = u"./p";

// USTX: controls, dialogs and the pages of the two property sheets.
inline constexpr WCHAR Control[] = u"./DI/DG[@DI='%d']/CL[@CL='%d']";
inline constexpr WCHAR Dialog[] = u"./DI/DG[@DI='%d']";
inline constexpr WCHAR DocumentPage[] = u"./DO/PS[@DI='%d']";
inline constexpr WCHAR DevicePage[] = u"./DE/PS[@DI='%d']";
inline constexpr WCHAR Controls[] = u"./DI/DG[@DI='%d']/CL";
inline constexpr WCHAR Dialogs[] = u"./DI/DG";

} // namespace CFGXAPI::Query
