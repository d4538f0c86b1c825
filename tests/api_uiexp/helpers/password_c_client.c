/* A C program that asks for a confidential job's password the way the print
 * path of an outside program does: it opens the printer through the spooler
 * library and calls DispPasswordDialog of the printer interface module, both
 * loaded with dlopen and looked up by name.
 *
 *   password_c_client MODULE SPOOLER PRINTER LOGIN
 *
 * No one answers the dialog here, so it cannot be shown: a record without a
 * password comes back unchanged with 2, one with a password keeps it and gets
 * the login name cut to 15 characters (LOGIN is what the user name field must
 * then hold). Each step prints "<step>: <code>"; the exit status is 0 when
 * every answer was the expected one, 1 otherwise, 2 when a library cannot be
 * used. */
#include <string.h>

#include "api/ZQDriverAPI.h"
#include "tests/support/CClient.h"

/* This system's spooler library is written in C++: its printer functions
 * are found by their C++ symbol names. */
static const char kOpenPrinterSymbol[] = "_Z12OpenPrinterWPDsPPvP17PRINTER_DEFAULTSW";
static const char kClosePrinterSymbol[] = "_Z12ClosePrinterPv";

typedef int32_t (*ShowFn)(void*, SJobPasswordRecord*, void*);
typedef int (*OpenPrinterFn)(char16_t*, void**, void*);
typedef int (*ClosePrinterFn)(void*);

/* The text into a field, without a terminator when it fills the field. */
static void Put(char* field, size_t size, const char* text)
{
    size_t length = strlen(text);
    memcpy(field, text, length < size ? length : size);
}

static SJobPasswordRecord Record(const char* password, const char* user, const char* job)
{
    SJobPasswordRecord record;
    memset(&record, 0, sizeof record);
    memset(record.reserved, 0x5A, sizeof record.reserved);
    Put(record.jobPassword, sizeof record.jobPassword, password);
    Put(record.userName, sizeof record.userName, user);
    Put(record.jobName, sizeof record.jobName, job);
    return record;
}

static void Run(ShowFn show, void* printer, const char* login)
{
    SJobPasswordRecord record = Record("1234", "", "");
    Expect("null record", show(printer, NULL, NULL), ZQ_PASSWORD_REFUSED);
    Expect("null printer", show(NULL, &record, NULL), ZQ_PASSWORD_NO_DIALOG);
    ExpectTrue("the record of a refused call is untouched", strcmp(record.jobPassword, "1234") == 0);

    SJobPasswordRecord empty = Record("", "", "report");
    const SJobPasswordRecord before = empty;
    Expect("no password", show(printer, &empty, NULL), ZQ_PASSWORD_REFUSED);
    ExpectTrue("no password made up", memcmp(&empty, &before, sizeof empty) == 0);

    SJobPasswordRecord given = Record("8080", "", "report");
    Expect("password given", show(printer, &given, NULL), ZQ_PASSWORD_CONFIRMED);
    printf("user name: %s\n", given.userName);
    ExpectTrue("the login name cut to 15 characters", strcmp(given.userName, login) == 0);
    ExpectTrue("the given password kept", strcmp(given.jobPassword, "8080") == 0);
    ExpectTrue("the job name kept", strcmp(given.jobName, "report") == 0);
    ExpectTrue("the first four bytes untouched", given.reserved[0] == 0x5A && given.reserved[3] == 0x5A);
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        printf("usage: password_c_client MODULE SPOOLER PRINTER LOGIN\n");
        return 2;
    }
    void* spooler = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (spooler == NULL || !LoadModule(argv[1])) {
        printf("cannot load: %s\n", dlerror());
        return 2;
    }
    ShowFn show = (ShowFn)Need("DispPasswordDialog");
    OpenPrinterFn openPrinter = (OpenPrinterFn)dlsym(spooler, kOpenPrinterSymbol);
    ClosePrinterFn closePrinter = (ClosePrinterFn)dlsym(spooler, kClosePrinterSymbol);
    if (show == NULL || openPrinter == NULL || closePrinter == NULL) {
        printf("missing function of the spooler library\n");
        return 2;
    }
    char16_t name[300];
    Wide(argv[3], name, 300);
    void* printer = NULL;
    if (!openPrinter(name, &printer, NULL) || printer == NULL) {
        printf("cannot open printer %s\n", argv[3]);
        return 2;
    }
    Run(show, printer, argv[4]);
    closePrinter(printer);
    return failures == 0 ? 0 : 1;
}
