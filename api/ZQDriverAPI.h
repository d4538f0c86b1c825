/* The driver's exported API families as outside programs see them: the
 * configuration API (ZQ_CFGX*), the DEVMODE settings API (ZQDI2_*), the older
 * DEVMODE API that is forwarded to an outside module (ZQDD_*), the
 * customisation and extended UI entries and the job password dialog, their
 * caller records and their result codes.
 * Plain C, so that a program written in C can include it; every integer is
 * little-endian and every record is an array element of the size asserted
 * below, the same in 32-bit and 64-bit programs. Texts are UTF-16. */
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
#define ZQ_API_LAYOUT_ASSERT(condition, text) static_assert(condition, text)
extern "C" {
#else
#define ZQ_API_LAYOUT_ASSERT(condition, text) _Static_assert(condition, text)
#endif

/* ---- Configuration API (ZQ_CFGX*) ---- */

/* An open configuration handle; opaque to the caller. */
typedef void* ZQCFGXHANDLE;

/* Result codes. Operations that report a state, a length or a size answer that
 * number instead of ZQ_CFGX_OK. */
enum {
    ZQ_CFGX_OK = 0,
    /* AddProhibitData: the rule exists; DeleteProhibitData: no such rule;
     * DeleteRecommendData: element missing or without child nodes; attribute
     * reads: the node lacks the attribute (the value reads 0). */
    ZQ_CFGX_NOTHING_TO_DO = 1,
    ZQ_CFGX_ERR_NO_FOLDER = -1,     /* the folder named does not exist or is not a folder */
    ZQ_CFGX_ERR_NO_FUNCTION = -2,   /* the settings model has no such function */
    ZQ_CFGX_ERR_NOT_READY = -3,     /* handle not initialised, or an exception escaped */
    ZQ_CFGX_ERR_VALUE_TYPE = -4,    /* the function's value type does not match the type given */
    ZQ_CFGX_ERR_STATE_TARGET = -5,  /* the state is not allowed for the target (a disabled page) */
    ZQ_CFGX_ERR_TEXT_TOO_LONG = -6, /* the text is too long */
    ZQ_CFGX_ERR_PRINTER = -8,       /* the printer could not be opened */
    ZQ_CFGX_ERR_REFUSED = -101,     /* the settings engine refused the value in strict mode */
    ZQ_CFGX_ERR_ARGUMENT = -1001,   /* bad argument */
    ZQ_CFGX_ERR_NO_MEMORY = -1002,  /* out of memory */
    ZQ_CFGX_ERR_FAILED = -2000      /* node not found, a document, file, printer-data or engine operation failed */
};

/* States of functions, elements, controls and pages as the caller gives and
 * reads them. */
enum {
    ZQ_CFGX_STATE_SHOWN = 1,    /* shown and enabled */
    ZQ_CFGX_STATE_DISABLED = 2, /* shown but disabled; not for a whole property-sheet page */
    ZQ_CFGX_STATE_HIDDEN = 3
};

/* Element arguments that address something other than an element. */
enum {
    ZQ_CFGX_ELEMENT_FUNCTION = -1, /* the function itself (ids 501-799: the UI item) */
    ZQ_CFGX_ELEMENT_VALUE = -2     /* the value node of an integer function (attribute exports only) */
};

/* ZQ_CFGXInitEx modes. Any other value opens the printer's own product line. */
enum { ZQ_CFGX_MODE_INK = 1, ZQ_CFGX_MODE_PAGE = 2, ZQ_CFGX_MODE_UNIVLIJ = 3, ZQ_CFGX_MODE_ADMINISTRATOR = 10 };

/* ZQ_CFGXSetDefault value types. */
enum {
    ZQ_CFGX_VALUE_NUMBER = 1, /* an element id of a list function or an integer */
    ZQ_CFGX_VALUE_TEXT = 2    /* a pointer to a UTF-16 text */
};

/* ZQ_CFGXUpdateREGData modes. */
enum {
    ZQ_CFGX_UPDATE_DIFFERENCE = 0,     /* no record */
    ZQ_CFGX_UPDATE_ITEMS = 1,          /* SCfgXItemValue array */
    ZQ_CFGX_UPDATE_DEVICE = 10,        /* one device configuration record */
    ZQ_CFGX_UPDATE_DEVICE_MARKED = 11, /* with the unit and base marks, the record's product line */
    ZQ_CFGX_UPDATE_DEVICE_ONLY = 12,   /* no difference, no default DEVMODE */
    ZQ_CFGX_UPDATE_DEVICE_ONLY_MARKED = 13
};

/* One Element entry of a prohibition rule. */
typedef struct SCfgXProhibitEntry {
    int32_t functionId;
    int32_t elementId;
    int32_t inversion; /* non-zero: the rule holds while the element is NOT current */
    int32_t reserved;  /* not read */
} SCfgXProhibitEntry;

/* One Element of the Condition of a recommendation: the layout of a
 * prohibition entry. */
typedef struct SCfgXConditionEntry {
    int32_t functionId;
    int32_t elementId;
    int32_t inversion;
    int32_t reserved;
} SCfgXConditionEntry;

/* Kinds of a recommendation entry. */
enum {
    ZQ_CFGX_RECOMMEND_VALUE = 0, /* any kind other than the two below */
    ZQ_CFGX_RECOMMEND_SET_DEFAULT = 1,
    ZQ_CFGX_RECOMMEND_SET_CURRENT = 2
};

/* One Element of a recommendation. */
typedef struct SCfgXRecommendEntry {
    int32_t functionId;
    int32_t value; /* element id of a list function or integer value (value entries only) */
    int32_t kind;
    int32_t reserved; /* not read */
} SCfgXRecommendEntry;

/* One device-property item of ZQ_CFGXUpdateREGData mode 1. */
typedef struct SCfgXItemValue {
    uint32_t functionId;
    uint32_t value; /* element id of a list function or integer value */
} SCfgXItemValue;

/* The device configuration record of ZQ_CFGXUpdateREGData modes 10 to 13 is
 * read only at these byte offsets; bytes not listed are not read. The paper
 * source entries from the eleventh on overlap the unit flags, so the record
 * is no C structure. */
enum {
    ZQ_CFGX_DEVCONFIG_FIELD_MASK = 8,          /* u64 */
    ZQ_CFGX_DEVCONFIG_MODEL_NAME = 24,         /* UTF-16, terminated within ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS */
    ZQ_CFGX_DEVCONFIG_PRODUCT_FLAGS = 152,     /* u32 */
    ZQ_CFGX_DEVCONFIG_SOURCE_KIND_FLAGS = 160, /* u32 */
    ZQ_CFGX_DEVCONFIG_VALUE_160 = 164,         /* u32 */
    ZQ_CFGX_DEVCONFIG_VALUE_161 = 168,         /* u32 */
    ZQ_CFGX_DEVCONFIG_OPTION_FLAGS = 172,      /* u32 */
    ZQ_CFGX_DEVCONFIG_VALUE_151 = 176,         /* u32 */
    ZQ_CFGX_DEVCONFIG_SOURCE_COUNT = 180,      /* i32, at most ZQ_CFGX_DEVCONFIG_MAX_SOURCES */
    ZQ_CFGX_DEVCONFIG_SOURCES = 184,           /* SCfgXPaperSourceEntry array */
    ZQ_CFGX_DEVCONFIG_UNIT_FLAGS = 352,        /* u32 */
    ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS = 64,
    ZQ_CFGX_DEVCONFIG_MAX_SOURCES = 16,
    /* The documented extent: the full paper-source table. */
    ZQ_CFGX_DEVCONFIG_SIZE = 440
};

/* Bits of the field mask. */
#define ZQ_CFGX_FIELD_PRODUCT_FLAGS (UINT64_C(1) << 1)
#define ZQ_CFGX_FIELD_OPTION_FLAGS (UINT64_C(1) << 3)
#define ZQ_CFGX_FIELD_PAPER_SOURCES (UINT64_C(1) << 4)
#define ZQ_CFGX_FIELD_VALUE_151 (UINT64_C(1) << 6)
#define ZQ_CFGX_FIELD_SOURCE_KIND_FLAGS (UINT64_C(1) << 9)
#define ZQ_CFGX_FIELD_VALUE_160 (UINT64_C(1) << 10)
#define ZQ_CFGX_FIELD_VALUE_161 (UINT64_C(1) << 30)
#define ZQ_CFGX_FIELD_OPTION_FLAGS_FIRST (UINT64_C(7) << 32)
#define ZQ_CFGX_FIELD_OPTION_FLAGS_SECOND (UINT64_C(1) << 35)

/* One paper-source entry of the device configuration record. */
typedef struct SCfgXPaperSourceEntry {
    uint16_t word0;
    uint16_t word2;
    uint8_t byte4;
    uint8_t unread5[3];
    uint16_t elementId; /* element of function 7 the entry describes (ink line) */
    uint16_t word10;
    uint16_t word12;
    uint8_t unread14[2];
} SCfgXPaperSourceEntry;

ZQ_API_LAYOUT_ASSERT(sizeof(SCfgXProhibitEntry) == 16, "SCfgXProhibitEntry is 16 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXProhibitEntry, inversion) == 8, "inversion at byte 8");
ZQ_API_LAYOUT_ASSERT(sizeof(SCfgXConditionEntry) == sizeof(SCfgXProhibitEntry), "a condition is a prohibition entry");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXConditionEntry, inversion) == offsetof(SCfgXProhibitEntry, inversion),
                     "a condition is a prohibition entry");
ZQ_API_LAYOUT_ASSERT(sizeof(SCfgXRecommendEntry) == 16, "SCfgXRecommendEntry is 16 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXRecommendEntry, kind) == 8, "kind at byte 8");
ZQ_API_LAYOUT_ASSERT(sizeof(SCfgXItemValue) == 8, "SCfgXItemValue is 8 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXItemValue, value) == 4, "value at byte 4");
ZQ_API_LAYOUT_ASSERT(sizeof(SCfgXPaperSourceEntry) == 16, "SCfgXPaperSourceEntry is 16 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXPaperSourceEntry, byte4) == 4, "byte at 4");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXPaperSourceEntry, elementId) == 8, "element id at byte 8");
ZQ_API_LAYOUT_ASSERT(offsetof(SCfgXPaperSourceEntry, word12) == 12, "word at byte 12");
ZQ_API_LAYOUT_ASSERT(ZQ_CFGX_DEVCONFIG_MODEL_NAME + 2 * ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS ==
                         ZQ_CFGX_DEVCONFIG_PRODUCT_FLAGS,
                     "the model name ends where the product flags begin");
ZQ_API_LAYOUT_ASSERT(ZQ_CFGX_DEVCONFIG_SOURCES + ZQ_CFGX_DEVCONFIG_MAX_SOURCES * 16 == ZQ_CFGX_DEVCONFIG_SIZE,
                     "the record ends with the full paper-source table");
ZQ_API_LAYOUT_ASSERT(ZQ_CFGX_DEVCONFIG_UNIT_FLAGS + 4 <= ZQ_CFGX_DEVCONFIG_SIZE,
                     "the unit flags lie inside the record");

struct DEVMODEW;

/* The exports are visible from the module that defines them. */
#if defined(__GNUC__)
#define ZQ_CFGX_API __attribute__((visibility("default")))
#else
#define ZQ_CFGX_API
#endif

/* The family's exports; the handle comes first wherever there is one. */
ZQ_CFGX_API int32_t ZQ_CFGXInit(ZQCFGXHANDLE* handle, const char16_t* dataFile, const char16_t* configurationFolder);
ZQ_CFGX_API int32_t ZQ_CFGXInitEx(ZQCFGXHANDLE* handle, const char16_t* dataFile, const char16_t* configurationFolder,
                                  const char16_t* printerName, int32_t mode);
ZQ_CFGX_API void ZQ_CFGXExit(ZQCFGXHANDLE handle);

ZQ_CFGX_API int32_t ZQ_CFGXGetControlState(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId);
ZQ_CFGX_API int32_t ZQ_CFGXSetControlState(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId, int32_t state);
ZQ_CFGX_API int32_t ZQ_CFGXSetControlStateOnly(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId, int32_t state);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionState(ZQCFGXHANDLE handle, int32_t dialogId, int32_t controlId, int32_t state);

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionStatus(ZQCFGXHANDLE handle, int32_t functionId);
ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionElementStatus(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionStatus(ZQCFGXHANDLE handle, int32_t functionId, int32_t state);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionElementStatus(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                    int32_t state);

ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                int32_t* value);
ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionElementAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                       int32_t attributeId, int32_t* value);
ZQ_CFGX_API int32_t ZQ_CFGXGetFunctionValueAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                     int32_t* value);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                int32_t value);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionElementAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                       int32_t attributeId, int32_t value);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionValueAttribute(ZQCFGXHANDLE handle, int32_t functionId, int32_t attributeId,
                                                     int32_t value);

ZQ_CFGX_API int32_t ZQ_CFGXGetVersionString(ZQCFGXHANDLE handle, char16_t* buffer, int32_t size, int32_t unused);
ZQ_CFGX_API int32_t ZQ_CFGXSetVersionString(ZQCFGXHANDLE handle, const char16_t* text, int32_t unused);
ZQ_CFGX_API int32_t ZQ_CFGXGetCustomVersion(ZQCFGXHANDLE handle, uint32_t* version);
ZQ_CFGX_API int32_t ZQ_CFGXSetCustomVersion(ZQCFGXHANDLE handle, uint32_t version);
ZQ_CFGX_API int32_t ZQ_CFGXSetCustomVersionAuto(ZQCFGXHANDLE handle, void* printer);

ZQ_CFGX_API int32_t ZQ_CFGXAddCustomElement(ZQCFGXHANDLE handle, int32_t functionId, int32_t newElementId,
                                            int32_t baseElementId);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionNameString(ZQCFGXHANDLE handle, int32_t functionId, const char16_t* text,
                                                 int32_t languageId);
ZQ_CFGX_API int32_t ZQ_CFGXSetFunctionElementNameString(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                                        const char16_t* text, int32_t languageId);
ZQ_CFGX_API int32_t ZQ_CFGXGetLogPrinterData(ZQCFGXHANDLE handle, int32_t itemId, int32_t* value);
ZQ_CFGX_API int32_t ZQ_CFGXSetLogPrinterData(ZQCFGXHANDLE handle, int32_t itemId, int32_t value);

ZQ_CFGX_API int32_t ZQ_CFGXAddProhibitData(ZQCFGXHANDLE handle, const SCfgXProhibitEntry* entries, int32_t count,
                                           int32_t messageId);
ZQ_CFGX_API int32_t ZQ_CFGXDeleteProhibitData(ZQCFGXHANDLE handle, const SCfgXProhibitEntry* entries, int32_t count);
ZQ_CFGX_API int32_t ZQ_CFGXAddRecommendData(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId,
                                            const SCfgXRecommendEntry* entries, int32_t count,
                                            const SCfgXConditionEntry* conditions, int32_t conditionCount);
ZQ_CFGX_API int32_t ZQ_CFGXDeleteRecommendData(ZQCFGXHANDLE handle, int32_t functionId, int32_t elementId);

ZQ_CFGX_API int32_t ZQ_CFGXSetDefault(ZQCFGXHANDLE handle, int32_t functionId, intptr_t value, int32_t valueType,
                                      int32_t textLength, int32_t strict, int32_t engineOption);
ZQ_CFGX_API int32_t ZQ_CFGXSetDefaultByDevmode(ZQCFGXHANDLE handle, const char16_t* printerName,
                                               const struct DEVMODEW* devmode);
ZQ_CFGX_API int32_t ZQ_CFGXGetDefaultDevmode(ZQCFGXHANDLE handle, const char16_t* printerName, void* buffer,
                                             int32_t* size);
ZQ_CFGX_API int32_t ZQ_CFGXMergeDeltaCfgXFile(ZQCFGXHANDLE handle, const char16_t* path);
ZQ_CFGX_API int32_t ZQ_CFGXSave(ZQCFGXHANDLE handle, const char16_t* folder);
ZQ_CFGX_API int32_t ZQ_CFGXUpdateREGData(ZQCFGXHANDLE handle, void* printer, int32_t mode, const void* record,
                                         int32_t count);
ZQ_CFGX_API int32_t ZQ_CFGXDeleteBinFiles(void* printer);

/* ---- DEVMODE settings API (ZQDI2_*) ---- */

/* An open ZQDI2 handle; opaque to the caller. Only a handle that ZQDI2_OpenW
 * gave and ZQDI2_Close has not yet closed is accepted; anything else is
 * answered as no handle (ZQDI2_ERR_NO_WRAPPER). */
typedef void* ZQDI2HANDLE;

/* Result codes. */
enum {
    ZQDI2_OK = 0,
    ZQDI2_SIZE_RETURNED = 1, /* no buffer given: the size is written; also: nothing to report */
    ZQDI2_ERR_FAILED = -1,
    ZQDI2_ERR_ARGUMENT = -2,   /* missing or invalid argument */
    ZQDI2_ERR_NO_WRAPPER = -3, /* out of memory, no (open) handle, printer not found */
    ZQDI2_ERR_EXCEPTION = -4,  /* the call was abandoned; the handle stays usable */
    ZQDI2_ERR_NOT_SUPPORTED = -5,
    ZQDI2_ERR_BUFFER_SMALL = -10, /* the needed size is written, the buffer is untouched */
    ZQDI2_ERR_UNKNOWN = -11,      /* unknown open mode, function, type, kind or id */
    ZQDI2_ERR_ATTRIBUTE_TYPE = -12,
    ZQDI2_VALUE_REFUSED = 10 /* ZQDI2_SetData: the settings refused the value */
};

/* ZQDI2_OpenW modes. */
enum {
    ZQDI2_MODE_CURRENT = 0,
    ZQDI2_MODE_DEFAULT = 1,
    ZQDI2_MODE_API = 1000,
    ZQDI2_MODE_API_DEFAULT = 1001,
    ZQDI2_MODE_RESTORE = 1100,         /* 1000, and ZQDI2_Close restores the saved items */
    ZQDI2_MODE_RESTORE_DEFAULT = 1101, /* 1001 with the restore */
    ZQDI2_MODE_INK = 1500,             /* 1000 on the ink line; 1501: 1001 */
    ZQDI2_MODE_PAGE = 1510,            /* 1000 on the page line; 1511: 1001 */
    ZQDI2_MODE_UNIVLIJ = 1520,         /* 1000 on the third line; 1521: 1001 */
    ZQDI2_MODE_OTHER = 2000,
    ZQDI2_MODE_OTHER_DEFAULT = 2001
};

/* Value types of ranges and values. */
enum { ZQDI2_TYPE_LIST = 0, ZQDI2_TYPE_INTEGER = 2, ZQDI2_TYPE_DOUBLE = 3, ZQDI2_TYPE_STRING = 4 };

/* Function ids with a meaning of their own to the family. */
enum {
    ZQDI2_FUNCTION_PRODUCT_LINE = 158,    /* read only: the handle's product line */
    ZQDI2_FUNCTION_SETTINGS_RECORD = 1601 /* ZQDI2_GetData: the bulk settings record (ink lines) */
};

/* ZQDI2_GetRange answer: 16 bytes of header, then the element ids of a list
 * (size 16 + 4 x count) or the limits (size 32). */
typedef struct ZQDI2RangeRecord {
    uint32_t valueType;
    uint32_t count;
    uint32_t size;
    uint32_t reserved;
    union {
        uint32_t ids[4]; /* a list: count ids, the record continues past the fourth */
        struct {
            int32_t minimum;
            int32_t maximum;
        } integer;
        struct {
            double minimum;
            double maximum;
        } real;
        uint32_t maxLength; /* a text: its maximum length in characters */
    } range;
} ZQDI2RangeRecord;

#define ZQDI2_RANGE_LIST_SIZE(count) (16u + 4u * (uint32_t)(count))

/* ZQDI2_GetData / ZQDI2_SetData record: 24 bytes, a text record 18 + 2 x length. */
typedef struct ZQDI2DataRecord {
    uint32_t valueType;
    uint32_t count; /* 1; a text: its UTF-16 units with the terminator */
    uint32_t size;
    uint32_t reserved;
    union {
        uint32_t element; /* published element id */
        int32_t integer;
        double real;
        char16_t text[4]; /* the record continues past the fourth unit */
    } value;
} ZQDI2DataRecord;

#define ZQDI2_TEXT_RECORD_SIZE(length) (18u + 2u * (uint32_t)(length))

/* ZQDI2_GetAttributeValue record types. */
enum {
    ZQDI2_ATTRIBUTE_INTEGER = 0,
    ZQDI2_ATTRIBUTE_DOUBLE = 1,
    ZQDI2_ATTRIBUTE_BOOLEAN = 2,
    ZQDI2_ATTRIBUTE_TWO = 3,
    ZQDI2_ATTRIBUTE_FOUR = 4,
    ZQDI2_ATTRIBUTE_MISSING = -1 /* a bulk-record entry of an attribute the element lacks */
};

typedef struct ZQDI2AttributeRecord {
    int32_t recordType;
    int32_t attributeId;
    union {
        int32_t integer;
        double real;
        int32_t values[4];
    } value;
} ZQDI2AttributeRecord;

/* The bulk settings record of function 1601: a header, then entries of a
 * ZQDI2SettingsEntry header and its payload. */
typedef struct ZQDI2SettingsRecord {
    uint32_t recordType; /* 6 */
    uint32_t entryCount;
    uint32_t neededSize;
    uint32_t reserved;
} ZQDI2SettingsRecord;

enum {
    ZQDI2_ENTRY_DRIVER_INFO = 0,
    ZQDI2_ENTRY_FUNCTION_INFO = 1,
    ZQDI2_ENTRY_RANGE = 2,
    ZQDI2_ENTRY_VALUE = 3,
    ZQDI2_ENTRY_ATTRIBUTE = 4
};

typedef struct ZQDI2SettingsEntry {
    uint32_t kind;
    uint32_t size; /* 32 + payload */
    uint32_t argument;
    uint32_t functionId;
    uint32_t attributeId;
    uint32_t elementId;
    uint32_t reserved[2];
} ZQDI2SettingsEntry;

ZQ_API_LAYOUT_ASSERT(sizeof(ZQDI2RangeRecord) == 32, "ZQDI2RangeRecord is 32 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(ZQDI2RangeRecord, range) == 16, "the range at byte 16");
ZQ_API_LAYOUT_ASSERT(sizeof(ZQDI2DataRecord) == 24, "ZQDI2DataRecord is 24 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(ZQDI2DataRecord, value) == 16, "the value at byte 16");
ZQ_API_LAYOUT_ASSERT(sizeof(ZQDI2AttributeRecord) == 24, "ZQDI2AttributeRecord is 24 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(ZQDI2AttributeRecord, value) == 8, "the value at byte 8");
ZQ_API_LAYOUT_ASSERT(sizeof(ZQDI2SettingsRecord) == 16, "ZQDI2SettingsRecord is 16 bytes");
ZQ_API_LAYOUT_ASSERT(sizeof(ZQDI2SettingsEntry) == 32, "ZQDI2SettingsEntry is 32 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(ZQDI2SettingsEntry, elementId) == 20, "the element id at byte 20");

/* The family's exports; sizes are in bytes except those of
 * ZQDI2_GetRscStringW (characters with the terminator). */
ZQ_CFGX_API int32_t ZQDI2_OpenW(const char16_t* printerName, const char16_t* secondName, int32_t mode,
                                ZQDI2HANDLE* handle);
ZQ_CFGX_API int32_t ZQDI2_Close(ZQDI2HANDLE handle);
ZQ_CFGX_API int32_t ZQDI2_GetDevModeW(ZQDI2HANDLE handle, struct DEVMODEW* devmode, uint32_t* size);
ZQ_CFGX_API int32_t ZQDI2_SetDevModeW(ZQDI2HANDLE handle, const struct DEVMODEW* devmode, uint32_t size);
ZQ_CFGX_API int32_t ZQDI2_GetDriverInfo(ZQDI2HANDLE handle, uint32_t type, void* data, uint32_t* size);
ZQ_CFGX_API int32_t ZQDI2_GetSupportFunction(ZQDI2HANDLE handle, uint32_t* functions, uint32_t* count);
ZQ_CFGX_API int32_t ZQDI2_SetSupportFunction(ZQDI2HANDLE handle, const uint32_t* functions, uint32_t count);
ZQ_CFGX_API int32_t ZQDI2_GetFunctionInfo(ZQDI2HANDLE handle, uint32_t type, uint32_t functionId, uint32_t* value,
                                          uint32_t* size);
ZQ_CFGX_API int32_t ZQDI2_GetRange(ZQDI2HANDLE handle, uint32_t functionId, ZQDI2RangeRecord* record, uint32_t* size,
                                   uint32_t requestType);
ZQ_CFGX_API int32_t ZQDI2_GetData(ZQDI2HANDLE handle, uint32_t functionId, void* record, uint32_t* size,
                                  uint32_t requestType);
ZQ_CFGX_API int32_t ZQDI2_SetData(ZQDI2HANDLE handle, uint32_t functionId, const ZQDI2DataRecord* record, uint32_t size,
                                  uint32_t requestType);
ZQ_CFGX_API int32_t ZQDI2_GetAttributeValue(ZQDI2HANDLE handle, uint32_t kind, uint32_t functionId, uint32_t elementId,
                                            uint32_t attributeId, ZQDI2AttributeRecord* record, uint32_t* size);
ZQ_CFGX_API int32_t ZQDI2_GetRscStringW(ZQDI2HANDLE handle, uint32_t kind, uint32_t id1, uint32_t id2, char16_t* text,
                                        uint32_t* size);

/* ---- Forwarded DEVMODE API (ZQDD_*) ---- */

/* Every call takes the caller's own context record first; the module reads
 * only the printer name from it and hands the record on unchanged. */
typedef void* ZQDDCONTEXT;

/* Answers when no forwarder could be made for the call; otherwise the
 * forwarded call's own result. */
enum {
    ZQDD_NO_FORWARDER = -5,           /* ZQDD_Open, ZQDD_GetData, ZQDD_SetData, ZQDD_GetRange */
    ZQDD_NO_FORWARDER_CMD_LEVEL = -1, /* ZQDD_GetCmdLevel */
    ZQDD_NO_FORWARDER_OTHER = 0       /* ZQDD_Close, ZQDD_GetOrgDevMode, ZQDD_GetDrivInfo */
};

/* Answers when the call cannot be forwarded: the record names no reachable
 * printer, the driver INI file names no module, or the module does not load
 * or lacks the export. */
enum {
    ZQDD_NO_MODULE_OPEN = -4, /* ZQDD_Open */
    ZQDD_NO_MODULE = -1,      /* ZQDD_GetCmdLevel, ZQDD_GetData, ZQDD_SetData, ZQDD_GetRange */
    ZQDD_NO_MODULE_OTHER = 0  /* ZQDD_Close, ZQDD_GetOrgDevMode, ZQDD_GetDrivInfo */
};

ZQ_CFGX_API int32_t ZQDD_Open(ZQDDCONTEXT context);
ZQ_CFGX_API int32_t ZQDD_Close(ZQDDCONTEXT context);
ZQ_CFGX_API int32_t ZQDD_GetOrgDevMode(ZQDDCONTEXT context, void* devmode);
ZQ_CFGX_API int32_t ZQDD_GetDrivInfo(ZQDDCONTEXT context, void* info);
ZQ_CFGX_API int32_t ZQDD_GetCmdLevel(ZQDDCONTEXT context, uint32_t level);
ZQ_CFGX_API int32_t ZQDD_GetData(ZQDDCONTEXT context, uint32_t functionId, void* data);
ZQ_CFGX_API int32_t ZQDD_SetData(ZQDDCONTEXT context, uint32_t functionId, void* data);
ZQ_CFGX_API int32_t ZQDD_GetRange(ZQDDCONTEXT context, uint32_t functionId, void* range);

/* ---- Customisation entry (DRVUICustomizeFunc) ---- */

/* Results: 0 success; 1 failure, a missing argument, no customisation back
 * end or an abandoned call; 2 the caller's size is too small; 3 unknown id;
 * 4 the value cannot be selected now. */
enum {
    DRVUI_CUSTOMIZE_OK = 0,
    DRVUI_CUSTOMIZE_FAILED = 1,
    DRVUI_CUSTOMIZE_SIZE_SMALL = 2,
    DRVUI_CUSTOMIZE_UNKNOWN_ID = 3,
    DRVUI_CUSTOMIZE_NOT_SELECTABLE = 4
};

/* Call types: 0 opens a handle on the printer named by value (UTF-16, valueSize
 * bytes of buffer) and writes it into buffer, whose size (*bufferSize) is 8;
 * id is the open mode, and mode 2 takes the private DEVMODE of data and
 * *dataSize. 1 applies the DEVMODE of value and valueSize; 2 copies the
 * handle's DEVMODE; 3 and 4 list the selectable or all values of id; 5 reads
 * its value (4 bytes); 6 sets it and 7 names one (value in the low half, with
 * valueSize 4); 8 closes the handle. */
enum {
    DRVUI_CUSTOMIZE_OPEN = 0,
    DRVUI_CUSTOMIZE_SET_DEVMODE = 1,
    DRVUI_CUSTOMIZE_GET_DEVMODE = 2,
    DRVUI_CUSTOMIZE_LIST_SELECTABLE = 3,
    DRVUI_CUSTOMIZE_LIST_ALL = 4,
    DRVUI_CUSTOMIZE_GET_VALUE = 5,
    DRVUI_CUSTOMIZE_SET_VALUE = 6,
    DRVUI_CUSTOMIZE_GET_VALUE_NAME = 7,
    DRVUI_CUSTOMIZE_CLOSE = 8
};

/* Open modes: the first DEVMODE of a handle. */
enum { DRVUI_CUSTOMIZE_OPEN_REBUILT_DEFAULT = 0, DRVUI_CUSTOMIZE_OPEN_DEFAULT = 1, DRVUI_CUSTOMIZE_OPEN_CALLERS = 2 };

/* Customize ids with a meaning of their own: the interface version (read
 * only) and, on the ink lines, the index into the media and quality pairs
 * and the second id of the colour. */
enum {
    DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION = 100,
    DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY = 20000,
    DRVUI_CUSTOMIZE_ID_COLOR_INK = 20001
};

#define DRVUI_CUSTOMIZE_HANDLE_BUFFER_SIZE 8u
#define DRVUI_CUSTOMIZE_VERSION_INK 0x00010004u
#define DRVUI_CUSTOMIZE_VERSION_PAGE 0x00020000u

/* value is a pointer, or for the value types a 32-bit value in its low half. */
ZQ_CFGX_API uint32_t DRVUICustomizeFunc(void* handle, uint32_t type, uint32_t id, uintptr_t value, uint32_t valueSize,
                                        void* buffer, uint32_t* bufferSize, void* data, int32_t* dataSize);
/* Retired: always -1. */
ZQ_CFGX_API int32_t ShowUIfromCFGX(void* unused1, void* unused2);

/* ---- Extended UI entry (DRVUIExFunc1) ---- */

/* 0 when the call could not be served (no object, an abandoned call, an
 * unknown code); the other results are the code's own. */
ZQ_CFGX_API int32_t DRVUIExFunc1(int32_t code, int32_t subCode, void* input, void* output);

/* Results of DRVUIExFunc1 besides 0. */
enum {
    DRVUIEX_OK = 1,
    DRVUIEX_NOT_APPLIED = 3, /* the rule does not apply: the DEVMODE is unchanged */
    DRVUIEX_FAILED = 999     /* a missing or refused argument, or a failed operation */
};

/* Codes and their sub-codes. */
enum {
    DRVUIEX_PREPRINT_DATA = 8, /* sub-codes 0, 1, 2 and 102 */
    DRVUIEX_DELETE_STATUS = 9,
    DRVUIEX_AUTHENTICATION = 20,
    DRVUIEX_INK_SPECIAL = 21,
    DRVUIEX_PRINT_MODE = 40,
    DRVUIEX_SET_MEDIA = 50,
    DRVUIEX_QUALITY_FROM_MEDIA = 60, /* sub-codes 1 and 2 */
    DRVUIEX_FONT_FACE = 70
};
enum { DRVUIEX_PREPRINT1 = 0, DRVUIEX_PREPRINT2 = 1, DRVUIEX_PREPRINT3 = 2, DRVUIEX_PREPRINT3_NO_REPLAY = 102 };

/* The records keep one field order in both builds: pointers and handles take
 * the program's own pointer size and every field its natural alignment, so
 * the offsets differ between 32-bit and 64-bit programs (both asserted
 * below). A status object is an opaque pointer that this module handed out;
 * it is given back with code 9 and accepted nowhere else once deleted. */
typedef struct SPrePrintDataRequest {
    void* devmode; /* the caller's DEVMODE: dmSize + dmDriverExtra bytes */
    void* printer;
    void* statusObject; /* one this module returned, or null */
    uint32_t jobId;
    uint32_t reserved;
} SPrePrintDataRequest;

typedef struct SPrintModeRequest {
    void* printer;
    void* devmode;
} SPrintModeRequest;

typedef struct SDevmodeRequest {
    void* devmode;
    void* printer;
} SDevmodeRequest;

typedef struct SDevmodeResult {
    void* devmode; /* receives the driver's DEVMODE (4080 bytes) */
    void* reserved;
    void* statusObject; /* code 50: the status object used */
} SDevmodeResult;

typedef struct SAuthenticationRequest {
    void* printer;
    uint32_t jobId; /* 0xFFFFFFFF: no job */
} SAuthenticationRequest;

enum { DRVUIEX_TEXT_CHARS = 260, DRVUIEX_FONT_FACE_CHARS = 32 };

typedef struct SPrePrintData1 {
    uint32_t replayOption;
    void* statusObject; /* the caller's until it deletes it with code 9 */
    uint32_t reserved1;
    uint32_t reserved2;
    uint16_t paperValue;
    char16_t paperSourceText[DRVUIEX_TEXT_CHARS]; /* function 7 */
    char16_t mediaTypeText[DRVUIEX_TEXT_CHARS];
    char16_t paperText[DRVUIEX_TEXT_CHARS];
    uint8_t reserved3[64];
} SPrePrintData1;

typedef struct SPrePrintData2 {
    uint32_t replayOption;
    uint32_t reserved1;
    uint32_t reserved2;
    uint16_t paperValue;
    void* statusObject;
    char16_t paperSourceText[DRVUIEX_TEXT_CHARS];
    char16_t mediaTypeText[DRVUIEX_TEXT_CHARS];
    char16_t paperText[DRVUIEX_TEXT_CHARS];
    uint8_t reserved3[64];
    char16_t jobPassword[8];
    char16_t jobUserName[16];
    char16_t jobName[16];
} SPrePrintData2;

typedef struct SPrePrintData3 {
    SPrePrintData2 data2;
    char16_t monitorProgram[DRVUIEX_TEXT_CHARS];
    char16_t monitorCommandLine[DRVUIEX_TEXT_CHARS];
    uint32_t monitorCommandPresent;
    uint8_t reserved4[20];
    uint8_t serialHead[8];
    uint8_t serialTail[2];
    uint8_t reserved5[54];
} SPrePrintData3;

#if UINTPTR_MAX > 0xFFFFFFFFu
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintDataRequest) == 32 && offsetof(SPrePrintDataRequest, printer) == 8 &&
                         offsetof(SPrePrintDataRequest, statusObject) == 16 &&
                         offsetof(SPrePrintDataRequest, jobId) == 24,
                     "SPrePrintDataRequest: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrintModeRequest) == 16 && offsetof(SPrintModeRequest, devmode) == 8,
                     "SPrintModeRequest: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SDevmodeRequest) == 16 && offsetof(SDevmodeRequest, printer) == 8,
                     "SDevmodeRequest: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SDevmodeResult) == 24 && offsetof(SDevmodeResult, statusObject) == 16,
                     "SDevmodeResult: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SAuthenticationRequest) == 16 && offsetof(SAuthenticationRequest, jobId) == 8,
                     "SAuthenticationRequest: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintData1) == 1656 && offsetof(SPrePrintData1, statusObject) == 8 &&
                         offsetof(SPrePrintData1, paperValue) == 24 &&
                         offsetof(SPrePrintData1, paperSourceText) == 26 &&
                         offsetof(SPrePrintData1, mediaTypeText) == 546 &&
                         offsetof(SPrePrintData1, paperText) == 1066 && offsetof(SPrePrintData1, reserved3) == 1586,
                     "SPrePrintData1: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintData2) == 1728 && offsetof(SPrePrintData2, paperValue) == 12 &&
                         offsetof(SPrePrintData2, statusObject) == 16 &&
                         offsetof(SPrePrintData2, paperSourceText) == 24 &&
                         offsetof(SPrePrintData2, mediaTypeText) == 544 &&
                         offsetof(SPrePrintData2, paperText) == 1064 && offsetof(SPrePrintData2, reserved3) == 1584 &&
                         offsetof(SPrePrintData2, jobPassword) == 1648 &&
                         offsetof(SPrePrintData2, jobUserName) == 1664 && offsetof(SPrePrintData2, jobName) == 1696,
                     "SPrePrintData2: 64-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintData3) == 2856 && offsetof(SPrePrintData3, monitorProgram) == 1728 &&
                         offsetof(SPrePrintData3, monitorCommandLine) == 2248 &&
                         offsetof(SPrePrintData3, monitorCommandPresent) == 2768 &&
                         offsetof(SPrePrintData3, serialHead) == 2792 && offsetof(SPrePrintData3, serialTail) == 2800,
                     "SPrePrintData3: 64-bit layout");
#else
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintDataRequest) == 20 && offsetof(SPrePrintDataRequest, printer) == 4 &&
                         offsetof(SPrePrintDataRequest, statusObject) == 8 &&
                         offsetof(SPrePrintDataRequest, jobId) == 12,
                     "SPrePrintDataRequest: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrintModeRequest) == 8 && offsetof(SPrintModeRequest, devmode) == 4,
                     "SPrintModeRequest: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SDevmodeRequest) == 8 && offsetof(SDevmodeRequest, printer) == 4,
                     "SDevmodeRequest: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SDevmodeResult) == 12 && offsetof(SDevmodeResult, statusObject) == 8,
                     "SDevmodeResult: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SAuthenticationRequest) == 8 && offsetof(SAuthenticationRequest, jobId) == 4,
                     "SAuthenticationRequest: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintData1) == 1644 && offsetof(SPrePrintData1, statusObject) == 4 &&
                         offsetof(SPrePrintData1, paperValue) == 16 &&
                         offsetof(SPrePrintData1, paperSourceText) == 18 && offsetof(SPrePrintData1, reserved3) == 1578,
                     "SPrePrintData1: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintData2) == 1724 && offsetof(SPrePrintData2, statusObject) == 16 &&
                         offsetof(SPrePrintData2, paperSourceText) == 20 &&
                         offsetof(SPrePrintData2, jobPassword) == 1644 &&
                         offsetof(SPrePrintData2, jobUserName) == 1660 && offsetof(SPrePrintData2, jobName) == 1692,
                     "SPrePrintData2: 32-bit layout");
ZQ_API_LAYOUT_ASSERT(sizeof(SPrePrintData3) == 2852 && offsetof(SPrePrintData3, monitorCommandPresent) == 2764 &&
                         offsetof(SPrePrintData3, serialHead) == 2788,
                     "SPrePrintData3: 32-bit layout");
#endif

/* ---- Job password dialog (DispPasswordDialog) ---- */

/* The caller's record; single-byte texts in the system code page, each
 * terminated within its field when shorter. */
typedef struct SJobPasswordRecord {
    uint8_t reserved[4]; /* neither read nor written */
    char jobPassword[8];
    char userName[16];
    char jobName[16];
} SJobPasswordRecord;

ZQ_API_LAYOUT_ASSERT(sizeof(SJobPasswordRecord) == 44, "SJobPasswordRecord is 44 bytes");
ZQ_API_LAYOUT_ASSERT(offsetof(SJobPasswordRecord, jobPassword) == 4, "the job password at byte 4");
ZQ_API_LAYOUT_ASSERT(offsetof(SJobPasswordRecord, userName) == 12, "the user name at byte 12");
ZQ_API_LAYOUT_ASSERT(offsetof(SJobPasswordRecord, jobName) == 28, "the job name at byte 28");

/* Results of DispPasswordDialog; a cancelled dialog answers its own result. */
enum {
    ZQ_PASSWORD_NO_DIALOG = 0, /* no printer, or the dialog could not be made */
    ZQ_PASSWORD_CONFIRMED = 1,
    ZQ_PASSWORD_REFUSED = 2 /* failed, refused, or nothing to hand back */
};

ZQ_CFGX_API int32_t DispPasswordDialog(void* printer, SJobPasswordRecord* record, void* unused);

#ifdef __cplusplus
}
#endif
