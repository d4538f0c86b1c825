// Conventions shared by every library that the platform loads by name:
//
// - An HMODULE is the handle that dlopen returned for the library. The
//   platform's own system libraries ("kernel32.dll", "wtsapi32.dll", ...) are
//   the platform library itself.
// - A library bound by ordinal exports the table zq_ordinal_exports: rows of
//   {ordinal, name, procedure}, ended by a row with ordinal 0.
//   GetProcAddress(h, MAKEINTRESOURCEA(n)) searches it.
// - A resource module exports the table zq_resource_table: rows of
//   {type, name, language, data, size}, ended by a row with data == nullptr.
//   Types and names are either small integers (MAKEINTRESOURCEW) or texts.
#pragma once

#include "platform/WinTypes.h"

struct ZqOrdinalExport {
    WORD ordinal;
    const char* name;
    void* procedure;
};

struct ZqResourceEntry {
    const WCHAR* type; // MAKEINTRESOURCEW(id) or a text
    const WCHAR* name; // MAKEINTRESOURCEW(id) or a text
    WORD language;     // 0 for neutral
    const void* data;
    DWORD size; // bytes
};

#define ZQ_ORDINAL_EXPORTS_SYMBOL "zq_ordinal_exports"
#define ZQ_RESOURCE_TABLE_SYMBOL "zq_resource_table"
