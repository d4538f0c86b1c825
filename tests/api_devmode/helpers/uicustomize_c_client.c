/* A C program that uses the customisation API the way an outside
 * customisation program does: it loads the printer interface module with
 * dlopen and calls DRVUICustomizeFunc and ShowUIfromCFGX by name.
 *
 *   uicustomize_c_client MODULE ink PRINTER
 *       refuses a handle buffer of 4 bytes, opens a handle, reads the
 *       interface version, sets and reads two-sided printing, lists the range
 *       of the copies and the media and quality pairs, reads the DEVMODE
 *       size and closes; the closed handle is refused
 *   uicustomize_c_client MODULE page PRINTER
 *       the page line's interface version; the pairs are the ink lines' own
 *
 * Each step prints "<step>: <code>"; the exit status is 0 when every answer
 * was the expected one, 1 otherwise, 2 when the module cannot be used. */
#include <stdlib.h>
#include <string.h>

#include "api/ZQDriverAPI.h"
#include "tests/support/CClient.h"

typedef uint32_t (*CustomizeFn)(void*, uint32_t, uint32_t, uintptr_t, uint32_t, void*, uint32_t*, void*, int32_t*);
typedef int32_t (*ShowFn)(void*, void*);

enum { kDevmodeSize = 4080, kCopiesId = 0, kDuplexId = 1, kUnknownId = 9, kHoldId = 20003 };

static CustomizeFn customize;
static char16_t printer[300];

static void* Open(void)
{
    void* handle = NULL;
    uint32_t size = DRVUI_CUSTOMIZE_HANDLE_BUFFER_SIZE;
    Expect("open",
           (int32_t)customize(NULL, DRVUI_CUSTOMIZE_OPEN, DRVUI_CUSTOMIZE_OPEN_REBUILT_DEFAULT, (uintptr_t)printer,
                              sizeof printer, &handle, &size, NULL, NULL),
           DRVUI_CUSTOMIZE_OK);
    return handle;
}

static uint32_t Read(const char* step, void* handle, uint32_t id, uint32_t expected)
{
    uint32_t value = 0;
    uint32_t size = sizeof value;
    Expect(step, (int32_t)customize(handle, DRVUI_CUSTOMIZE_GET_VALUE, id, 0, 0, &value, &size, NULL, NULL),
           (int32_t)expected);
    return value;
}

static int Ink(void)
{
    uint64_t buffer = 0;
    uint32_t size = 4;
    Expect("open with 4 bytes",
           (int32_t)customize(NULL, DRVUI_CUSTOMIZE_OPEN, 0, (uintptr_t)printer, sizeof printer, &buffer, &size, NULL,
                              NULL),
           DRVUI_CUSTOMIZE_FAILED);
    ExpectTrue("nothing written for a buffer of 4 bytes", buffer == 0);
    void* handle = Open();
    if (handle == NULL)
        return 1;

    const uint32_t version = Read("version", handle, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION, DRVUI_CUSTOMIZE_OK);
    ExpectTrue("the ink line's version 0x00010004", version == DRVUI_CUSTOMIZE_VERSION_INK);
    Read("unknown id", handle, kUnknownId, DRVUI_CUSTOMIZE_UNKNOWN_ID);

    Expect("set two-sided",
           (int32_t)customize(handle, DRVUI_CUSTOMIZE_SET_VALUE, kDuplexId, 1, 4, NULL, NULL, NULL, NULL),
           DRVUI_CUSTOMIZE_OK);
    ExpectTrue("two-sided reads 1", Read("two-sided", handle, kDuplexId, DRVUI_CUSTOMIZE_OK) == 1);
    Expect("hold value 2", (int32_t)customize(handle, DRVUI_CUSTOMIZE_SET_VALUE, kHoldId, 2, 4, NULL, NULL, NULL, NULL),
           DRVUI_CUSTOMIZE_FAILED);

    char16_t name[32];
    size = sizeof name;
    Expect("name of copies",
           (int32_t)customize(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, kCopiesId, 1, 4, name, &size, NULL, NULL),
           DRVUI_CUSTOMIZE_UNKNOWN_ID);
    uint32_t range[2] = {0, 0};
    size = sizeof range;
    Expect("copies range",
           (int32_t)customize(handle, DRVUI_CUSTOMIZE_LIST_SELECTABLE, kCopiesId, 0, 0, range, &size, NULL, NULL),
           DRVUI_CUSTOMIZE_OK);
    ExpectTrue("copies from 1 to 999", size == 8 && range[0] == 1 && range[1] == 999);

    uint32_t pairs[2] = {0, 0};
    size = sizeof pairs;
    Expect("pairs",
           (int32_t)customize(handle, DRVUI_CUSTOMIZE_LIST_ALL, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, 0, 0, pairs, &size,
                              NULL, NULL),
           DRVUI_CUSTOMIZE_OK);
    ExpectTrue("pairs from index 0 with some", pairs[0] == 0 && pairs[1] > 0);

    size = 0;
    Expect("devmode size", (int32_t)customize(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, NULL, &size, NULL, NULL),
           DRVUI_CUSTOMIZE_SIZE_SMALL);
    ExpectTrue("4080 bytes", size == kDevmodeSize);

    Expect("close", (int32_t)customize(handle, DRVUI_CUSTOMIZE_CLOSE, 0, 0, 0, NULL, NULL, NULL, NULL),
           DRVUI_CUSTOMIZE_OK);
    Read("closed handle", handle, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION, DRVUI_CUSTOMIZE_FAILED);
    return failures == 0 ? 0 : 1;
}

static int Page(void)
{
    void* handle = Open();
    if (handle == NULL)
        return 1;
    const uint32_t version = Read("version", handle, DRVUI_CUSTOMIZE_ID_INTERFACE_VERSION, DRVUI_CUSTOMIZE_OK);
    ExpectTrue("the page line's version 0x00020000", version == DRVUI_CUSTOMIZE_VERSION_PAGE);
    Read("pairs", handle, DRVUI_CUSTOMIZE_ID_MEDIA_QUALITY, DRVUI_CUSTOMIZE_UNKNOWN_ID);
    Expect("close", (int32_t)customize(handle, DRVUI_CUSTOMIZE_CLOSE, 0, 0, 0, NULL, NULL, NULL, NULL),
           DRVUI_CUSTOMIZE_OK);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        printf("usage: uicustomize_c_client MODULE ink|page PRINTER\n");
        return 2;
    }
    if (!LoadModule(argv[1]))
        return 2;
    customize = (CustomizeFn)Need("DRVUICustomizeFunc");
    ShowFn show = (ShowFn)Need("ShowUIfromCFGX");
    if (failures != 0)
        return 2;
    Wide(argv[3], printer, 300);
    Expect("ShowUIfromCFGX", show(NULL, NULL), -1);
    const int status = strcmp(argv[2], "ink") == 0 ? Ink() : Page();
    dlclose(module);
    return status;
}
