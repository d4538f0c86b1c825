/* A C program that uses the DEVMODE settings API the way an outside program
 * does: it loads the printer interface module with dlopen and calls the
 * ZQDI2_* exports by name.
 *
 *   zqdi2_c_client MODULE ink PRINTER
 *       opens the printer with mode 0, lists the supported functions, reads
 *       and changes the paper size, reads its name and the DEVMODE, builds
 *       the bulk settings record and closes; the closed handle is refused
 *   zqdi2_c_client MODULE page PRINTER
 *       the page printer has no bulk settings record
 *
 * Each step prints "<step>: <code>"; the exit status is 0 when every answer
 * was the expected one, 1 otherwise, 2 when the module cannot be used. */
#include <stdlib.h>
#include <string.h>

#include "api/ZQDriverAPI.h"
#include "tests/support/CClient.h"

typedef int32_t (*OpenFn)(const char16_t*, const char16_t*, int32_t, ZQDI2HANDLE*);
typedef int32_t (*CloseFn)(ZQDI2HANDLE);
typedef int32_t (*SupportFn)(ZQDI2HANDLE, uint32_t*, uint32_t*);
typedef int32_t (*RangeFn)(ZQDI2HANDLE, uint32_t, ZQDI2RangeRecord*, uint32_t*, uint32_t);
typedef int32_t (*GetDataFn)(ZQDI2HANDLE, uint32_t, void*, uint32_t*, uint32_t);
typedef int32_t (*SetDataFn)(ZQDI2HANDLE, uint32_t, const ZQDI2DataRecord*, uint32_t, uint32_t);
typedef int32_t (*TextFn)(ZQDI2HANDLE, uint32_t, uint32_t, uint32_t, char16_t*, uint32_t*);
typedef int32_t (*DevmodeFn)(ZQDI2HANDLE, struct DEVMODEW*, uint32_t*);

enum { kPaperFunction = 9, kDeviceNameChars = 32, kDevmodeSize = 4080 };

static int Ink(const char* printerName)
{
    OpenFn open = (OpenFn)Need("ZQDI2_OpenW");
    CloseFn close = (CloseFn)Need("ZQDI2_Close");
    SupportFn support = (SupportFn)Need("ZQDI2_GetSupportFunction");
    RangeFn range = (RangeFn)Need("ZQDI2_GetRange");
    GetDataFn getData = (GetDataFn)Need("ZQDI2_GetData");
    SetDataFn setData = (SetDataFn)Need("ZQDI2_SetData");
    TextFn text = (TextFn)Need("ZQDI2_GetRscStringW");
    DevmodeFn devmode = (DevmodeFn)Need("ZQDI2_GetDevModeW");
    if (failures != 0)
        return 2;
    char16_t name[300];
    Wide(printerName, name, 300);
    ZQDI2HANDLE handle = NULL;
    Expect("open", open(name, u"", ZQDI2_MODE_CURRENT, &handle), ZQDI2_OK);
    if (handle == NULL)
        return 1;

    uint32_t count = 0;
    Expect("functions size", support(handle, NULL, &count), ZQDI2_SIZE_RETURNED);
    uint32_t* functions = calloc(count + 1, sizeof *functions);
    Expect("functions", support(handle, functions, &count), ZQDI2_OK);
    int listsPaper = 0;
    for (uint32_t i = 0; i < count; ++i)
        listsPaper |= functions[i] == kPaperFunction;
    ExpectTrue("function 9 is supported", listsPaper);
    free(functions);

    uint32_t size = 0;
    Expect("papers size", range(handle, kPaperFunction, NULL, &size, 0), ZQDI2_SIZE_RETURNED);
    ZQDI2RangeRecord* papers = calloc(1, size + sizeof *papers);
    Expect("papers", range(handle, kPaperFunction, papers, &size, 0), ZQDI2_OK);
    ZQDI2DataRecord value;
    memset(&value, 0, sizeof value);
    size = sizeof value;
    Expect("paper", getData(handle, kPaperFunction, &value, &size, 0), ZQDI2_OK);
    ExpectTrue("two papers offered", papers->count >= 2);
    const uint32_t* ids = (const uint32_t*)((const unsigned char*)papers + 16);
    const uint32_t other = ids[0] == value.value.element ? ids[1] : ids[0];
    free(papers);
    ZQDI2DataRecord wanted;
    memset(&wanted, 0, sizeof wanted);
    wanted.valueType = ZQDI2_TYPE_LIST;
    wanted.count = 1;
    wanted.size = sizeof wanted;
    wanted.value.element = other;
    Expect("set paper", setData(handle, kPaperFunction, &wanted, sizeof wanted, 0), ZQDI2_OK);
    size = sizeof value;
    Expect("paper again", getData(handle, kPaperFunction, &value, &size, 0), ZQDI2_OK);
    ExpectTrue("the paper set is read back", value.value.element == other);

    uint32_t chars = 0;
    Expect("name size", text(handle, 0, kPaperFunction, 0, NULL, &chars), ZQDI2_SIZE_RETURNED);
    char16_t paperName[64];
    ExpectTrue("a name of characters with its terminator", chars == 11);
    Expect("name", text(handle, 0, kPaperFunction, 0, paperName, &chars), ZQDI2_OK);
    char16_t expectedName[16];
    Wide("Paper Size", expectedName, 16);
    ExpectTrue("the name of function 9", memcmp(paperName, expectedName, 11 * sizeof(char16_t)) == 0);

    size = 0;
    Expect("devmode size", devmode(handle, NULL, &size), ZQDI2_SIZE_RETURNED);
    ExpectTrue("4080 bytes", size == kDevmodeSize);
    unsigned char* record = calloc(1, size);
    Expect("devmode", devmode(handle, (struct DEVMODEW*)record, &size), ZQDI2_OK);
    /* Built from the name itself, every unit written: the name cut to 31
     * characters, then zeros to the field's end, as the module fills it. */
    char16_t cut[kDeviceNameChars];
    memset(cut, 0, sizeof cut);
    Wide(printerName, cut, kDeviceNameChars);
    ExpectTrue("dmDeviceName is the printer name cut to 31 characters", memcmp(record, cut, sizeof cut) == 0);
    free(record);

    size = 0;
    Expect("settings record size", getData(handle, ZQDI2_FUNCTION_SETTINGS_RECORD, NULL, &size, 1),
           ZQDI2_SIZE_RETURNED);
    unsigned char* settings = calloc(1, size);
    int32_t built = getData(handle, ZQDI2_FUNCTION_SETTINGS_RECORD, settings, &size, 1);
    if (built == ZQDI2_ERR_BUFFER_SMALL) {
        free(settings);
        settings = calloc(1, size);
        built = getData(handle, ZQDI2_FUNCTION_SETTINGS_RECORD, settings, &size, 1);
    }
    Expect("settings record", built, ZQDI2_OK);
    ZQDI2SettingsRecord header;
    memcpy(&header, settings, sizeof header);
    ExpectTrue("a record of type 6 with entries", header.recordType == 6 && header.entryCount > 0);
    free(settings);

    Expect("close", close(handle), ZQDI2_OK);
    size = sizeof value;
    Expect("closed handle", getData(handle, kPaperFunction, &value, &size, 0), ZQDI2_ERR_NO_WRAPPER);
    return failures == 0 ? 0 : 1;
}

static int Page(const char* printerName)
{
    OpenFn open = (OpenFn)Need("ZQDI2_OpenW");
    CloseFn close = (CloseFn)Need("ZQDI2_Close");
    GetDataFn getData = (GetDataFn)Need("ZQDI2_GetData");
    if (failures != 0)
        return 2;
    char16_t name[300];
    Wide(printerName, name, 300);
    ZQDI2HANDLE handle = NULL;
    Expect("open", open(name, u"", ZQDI2_MODE_CURRENT, &handle), ZQDI2_OK);
    if (handle == NULL)
        return 1;
    unsigned char record[64];
    uint32_t size = sizeof record;
    Expect("settings record", getData(handle, ZQDI2_FUNCTION_SETTINGS_RECORD, record, &size, 0), ZQDI2_ERR_UNKNOWN);
    Expect("close", close(handle), ZQDI2_OK);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        printf("usage: zqdi2_c_client MODULE ink|page PRINTER\n");
        return 2;
    }
    if (!LoadModule(argv[1]))
        return 2;
    const int status = strcmp(argv[2], "ink") == 0 ? Ink(argv[3]) : Page(argv[3]);
    dlclose(module);
    return status;
}
