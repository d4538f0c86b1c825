/* A C program that uses the forwarded DEVMODE API the way an outside program
 * does: it loads the printer interface module with dlopen, lays out its own
 * context record and calls the ZQDD_* exports by name.
 *
 *   zqdd_c_client MODULE forward PRINTER
 *       the newer layout names the printer in UTF-16; every export answers
 *       what the outside module answers: Open 7, Close -12, GetOrgDevMode
 *       4080, GetDrivInfo 3, GetCmdLevel 2, GetData -77, SetData 1,
 *       GetRange 65536
 *   zqdd_c_client MODULE older PRINTER
 *       the older layout names the printer in ANSI; Open answers 7
 *   zqdd_c_client MODULE nomodule PRINTER
 *       the driver names no module: Open -4, Close 0, GetOrgDevMode 0,
 *       GetDrivInfo 0, GetCmdLevel -1, GetData -1, SetData -1, GetRange -1
 *   zqdd_c_client MODULE openonly PRINTER
 *       the module exports only ZQDD_Open: Open 9, Close 0
 *
 * It prints "context: <address>" (decimal) and each step as "<step>: <code>";
 * the exit status is 0 when every answer was the expected one, 1 otherwise,
 * 2 when the module cannot be used. */
#include <stdlib.h>
#include <string.h>

#include "api/ZQDriverAPI.h"
#include "tests/support/CClient.h"

typedef int32_t (*ContextFn)(ZQDDCONTEXT);
typedef int32_t (*PointerFn)(ZQDDCONTEXT, void*);
typedef int32_t (*ValueFn)(ZQDDCONTEXT, uint32_t);
typedef int32_t (*ValuePointerFn)(ZQDDCONTEXT, uint32_t, void*);

/* The caller's record as this program lays it out, by pointer size. */
enum {
    kRecordSize = 4096,
    kNameChars = 260,
    kLayoutWordAt = sizeof(void*) == 8 ? 130 : 122,
    kAnsiNameAt = sizeof(void*) == 8 ? 646 : 638,
    kWideNameAt = sizeof(void*) == 8 ? 1988 : 1972,
    kNewerLayout = sizeof(void*) == 8 ? 3032 : 3012
};

struct Exports {
    ContextFn open, close;
    PointerFn orgDevMode, drivInfo;
    ValueFn cmdLevel;
    ValuePointerFn getData, setData, getRange;
};

static int Bind(struct Exports* e)
{
    e->open = (ContextFn)Need("ZQDD_Open");
    e->close = (ContextFn)Need("ZQDD_Close");
    e->orgDevMode = (PointerFn)Need("ZQDD_GetOrgDevMode");
    e->drivInfo = (PointerFn)Need("ZQDD_GetDrivInfo");
    e->cmdLevel = (ValueFn)Need("ZQDD_GetCmdLevel");
    e->getData = (ValuePointerFn)Need("ZQDD_GetData");
    e->setData = (ValuePointerFn)Need("ZQDD_SetData");
    e->getRange = (ValuePointerFn)Need("ZQDD_GetRange");
    return failures == 0;
}

static unsigned char* NewRecord(const char* printerName, int newer)
{
    unsigned char* record = calloc(1, kRecordSize);
    const uint16_t word = newer ? kNewerLayout : kNewerLayout - 1;
    memcpy(record + kLayoutWordAt, &word, sizeof word);
    if (newer) {
        char16_t name[kNameChars] = {0};
        Wide(printerName, name, kNameChars);
        memcpy(record + kWideNameAt, name, sizeof name);
    } else {
        strncpy((char*)record + kAnsiNameAt, printerName, kNameChars - 1);
    }
    printf("context: %llu\n", (unsigned long long)(uintptr_t)record);
    return record;
}

/* Every export once, each answer against its expected one. */
static void CallAll(const struct Exports* e, void* record, const int32_t expected[8])
{
    unsigned char buffer[64];
    Expect("open", e->open(record), expected[0]);
    Expect("close", e->close(record), expected[1]);
    Expect("org devmode", e->orgDevMode(record, buffer), expected[2]);
    Expect("driver info", e->drivInfo(record, buffer), expected[3]);
    Expect("command level", e->cmdLevel(record, 4242), expected[4]);
    Expect("get data", e->getData(record, 4242, buffer), expected[5]);
    Expect("set data", e->setData(record, 4242, buffer), expected[6]);
    Expect("range", e->getRange(record, 4242, buffer), expected[7]);
}

static int Run(const char* mode, const char* printerName)
{
    struct Exports e;
    if (!Bind(&e))
        return 2;
    static const int32_t forwarded[8] = {7, -12, 4080, 3, 2, -77, 1, 65536};
    static const int32_t noModule[8] = {ZQDD_NO_MODULE_OPEN,  ZQDD_NO_MODULE_OTHER, ZQDD_NO_MODULE_OTHER,
                                        ZQDD_NO_MODULE_OTHER, ZQDD_NO_MODULE,       ZQDD_NO_MODULE,
                                        ZQDD_NO_MODULE,       ZQDD_NO_MODULE};
    const int older = strcmp(mode, "older") == 0;
    unsigned char* record = NewRecord(printerName, !older);
    if (strcmp(mode, "forward") == 0) {
        CallAll(&e, record, forwarded);
    } else if (older) {
        Expect("open", e.open(record), 7);
    } else if (strcmp(mode, "nomodule") == 0) {
        CallAll(&e, record, noModule);
    } else if (strcmp(mode, "openonly") == 0) {
        Expect("open", e.open(record), 9);
        Expect("close", e.close(record), ZQDD_NO_MODULE_OTHER);
    } else {
        printf("unknown mode: %s\n", mode);
        ++failures;
    }
    free(record);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        printf("usage: zqdd_c_client MODULE forward|older|nomodule|openonly PRINTER\n");
        return 2;
    }
    if (!LoadModule(argv[1]))
        return 2;
    const int status = Run(argv[2], argv[3]);
    dlclose(module);
    return status;
}
