/* A C program that calls the extended UI entry of the printer interface
 * module the way an outside program does: it loads the module with dlopen
 * and calls DRVUIExFunc1 by name with the caller records of the module's
 * header.
 *
 *   uiex_c_client MODULE
 *       codes without an operation answer 0, missing or foreign arguments
 *       999, the default font face 1 with a terminated name
 *
 * Each step prints "<step>: <code>"; the exit status is 0 when every answer
 * was the expected one, 1 otherwise, 2 when the module cannot be used. */
#include <string.h>

#include "api/ZQDriverAPI.h"
/* This client passes no texts of its own: the shared text helper stays unused. */
#pragma GCC diagnostic ignored "-Wunused-function"
#include "tests/support/CClient.h"

typedef int32_t (*ExFn)(int32_t, int32_t, void*, void*);

int main(int argc, char** argv)
{
    if (argc != 2 || !LoadModule(argv[1]))
        return 2;
    ExFn call = (ExFn)Need("DRVUIExFunc1");
    if (failures != 0)
        return 2;

    SPrePrintDataRequest request;
    memset(&request, 0, sizeof request);
    static SPrePrintData3 data;
    Expect("pre-print data, sub-type 3", call(DRVUIEX_PREPRINT_DATA, 3, &request, &data), 0);
    Expect("unknown code", call(77, 0, &request, &data), 0);
    Expect("pre-print data without output", call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, NULL),
           DRVUIEX_FAILED);

    int foreign = 0;
    Expect("delete null", call(DRVUIEX_DELETE_STATUS, 0, NULL, NULL), DRVUIEX_FAILED);
    Expect("delete foreign", call(DRVUIEX_DELETE_STATUS, 0, &foreign, NULL), DRVUIEX_FAILED);
    request.statusObject = &foreign;
    Expect("pre-print data naming a foreign status object",
           call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, &data), DRVUIEX_FAILED);
    ExpectTrue("no status object handed out", data.data2.statusObject == NULL);

    uint32_t word = 1;
    Expect("print mode without input", call(DRVUIEX_PRINT_MODE, 1, NULL, &word), DRVUIEX_FAILED);
    ExpectTrue("the word is kept", word == 1);

    char16_t face[DRVUIEX_FONT_FACE_CHARS];
    memset(face, 0xFF, sizeof face);
    Expect("font face", call(DRVUIEX_FONT_FACE, 0, NULL, face), DRVUIEX_OK);
    size_t length = 0;
    while (length < DRVUIEX_FONT_FACE_CHARS && face[length] != 0)
        ++length;
    ExpectTrue("the face is a terminated name", length > 0 && length < DRVUIEX_FONT_FACE_CHARS);
    Expect("font face without output", call(DRVUIEX_FONT_FACE, 0, NULL, NULL), DRVUIEX_FAILED);
    return failures == 0 ? 0 : 1;
}
