/* A C program that uses the configuration API the way an outside tool does:
 * it loads the printer interface module with dlopen and calls the ZQ_CFGX*
 * exports by name.
 *
 *   cfgx_c_client MODULE errors
 *       the answers to bad arguments and handles that are not open
 *   cfgx_c_client MODULE scenario PRINTER CONFIGDIR SAVEDIR [store|store-as-user]
 *       opens the printer's configuration in CONFIGDIR, hides function 26,
 *       sets function 9's default to element 11, adds two prohibitions and
 *       saves into SAVEDIR; with "store" it opens the printer through the
 *       spooler for administering, gives the documents the next custom
 *       version and stores their difference in the printer (mode 0), then
 *       opens a settings handle (ZQDI2) of the printer: it starts on paper
 *       element 11 and refuses function 152 at 1 beside it; with
 *       "store-as-user" it opens the printer for use only and the store is
 *       refused
 *
 * Each step prints "<step>: <code>"; the exit status is 0 when every answer
 * was the expected one, 1 otherwise, 2 when the module cannot be used. */
#include <string.h>

#include "api/ZQDriverAPI.h"
#include "tests/support/CClient.h"

typedef int32_t (*InitFn)(ZQCFGXHANDLE*, const char16_t*, const char16_t*);
typedef int32_t (*InitExFn)(ZQCFGXHANDLE*, const char16_t*, const char16_t*, const char16_t*, int32_t);
typedef void (*ExitFn)(ZQCFGXHANDLE);
typedef int32_t (*StatusFn)(ZQCFGXHANDLE, int32_t);
typedef int32_t (*SetStatusFn)(ZQCFGXHANDLE, int32_t, int32_t);
typedef int32_t (*SetDefaultFn)(ZQCFGXHANDLE, int32_t, intptr_t, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*ProhibitFn)(ZQCFGXHANDLE, const SCfgXProhibitEntry*, int32_t, int32_t);
typedef int32_t (*PathFn)(ZQCFGXHANDLE, const char16_t*);
typedef int32_t (*UpdateFn)(ZQCFGXHANDLE, void*, int32_t, const void*, int32_t);
typedef int32_t (*DeleteBinFn)(void*);
typedef int32_t (*GetDevmodeFn)(ZQCFGXHANDLE, const char16_t*, void*, int32_t*);
typedef int32_t (*VersionFn)(ZQCFGXHANDLE, void*);

/* The spooler's printer defaults and access rights, as its C interface
 * declares them. */
typedef struct {
    char16_t* datatype;
    void* devMode;
    uint32_t desiredAccess;
} PrinterDefaults;
typedef int (*OpenPrinterFn)(char16_t*, void**, PrinterDefaults*);
typedef int (*ClosePrinterFn)(void*);
enum { kPrinterAccessUse = 0x8, kPrinterAllAccess = 0x000F000C };

typedef int32_t (*SettingsOpenFn)(const char16_t*, const char16_t*, int32_t, ZQDI2HANDLE*);
typedef int32_t (*SettingsCloseFn)(ZQDI2HANDLE);
typedef int32_t (*SettingsGetFn)(ZQDI2HANDLE, uint32_t, void*, uint32_t*, uint32_t);
typedef int32_t (*SettingsSetFn)(ZQDI2HANDLE, uint32_t, const ZQDI2DataRecord*, uint32_t, uint32_t);

static int Errors(void)
{
    InitFn init = (InitFn)Need("ZQ_CFGXInit");
    InitExFn initEx = (InitExFn)Need("ZQ_CFGXInitEx");
    ExitFn exitFn = (ExitFn)Need("ZQ_CFGXExit");
    StatusFn getStatus = (StatusFn)Need("ZQ_CFGXGetFunctionStatus");
    SetStatusFn setStatus = (SetStatusFn)Need("ZQ_CFGXSetFunctionStatus");
    PathFn save = (PathFn)Need("ZQ_CFGXSave");
    UpdateFn update = (UpdateFn)Need("ZQ_CFGXUpdateREGData");
    DeleteBinFn deleteBin = (DeleteBinFn)Need("ZQ_CFGXDeleteBinFiles");
    GetDevmodeFn getDevmode = (GetDevmodeFn)Need("ZQ_CFGXGetDefaultDevmode");
    if (failures != 0)
        return 2;
    ZQCFGXHANDLE handle = (ZQCFGXHANDLE)&failures;
    Expect("ZQ_CFGXInit", init(&handle, NULL, NULL), ZQ_CFGX_ERR_ARGUMENT);
    Expect("ZQ_CFGXInit leaves the handle", handle == (ZQCFGXHANDLE)&failures, 1);
    Expect("ZQ_CFGXInitEx empty name", initEx(&handle, NULL, NULL, u"", 0), ZQ_CFGX_ERR_ARGUMENT);
    Expect("ZQ_CFGXInitEx unknown printer", initEx(&handle, NULL, NULL, u"No Such Printer", 0), ZQ_CFGX_ERR_PRINTER);
    Expect("ZQ_CFGXInitEx leaves the handle", handle == (ZQCFGXHANDLE)&failures, 1);
    /* A null handle and a pointer that is no open handle alike. */
    ZQCFGXHANDLE notOpen[2] = {NULL, (ZQCFGXHANDLE)&failures};
    for (int i = 0; i < 2; ++i) {
        int32_t size = 0;
        Expect("ZQ_CFGXGetFunctionStatus", getStatus(notOpen[i], 9), ZQ_CFGX_ERR_ARGUMENT);
        Expect("ZQ_CFGXSetFunctionStatus", setStatus(notOpen[i], 9, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_ERR_ARGUMENT);
        Expect("ZQ_CFGXSave", save(notOpen[i], u"/"), ZQ_CFGX_ERR_ARGUMENT);
        Expect("ZQ_CFGXGetDefaultDevmode unknown printer", getDevmode(notOpen[i], u"No Such Printer", NULL, &size),
               ZQ_CFGX_ERR_PRINTER);
        Expect("ZQ_CFGXUpdateREGData without printer", update(notOpen[i], NULL, 0, NULL, 0), ZQ_CFGX_ERR_ARGUMENT);
        exitFn(notOpen[i]);
    }
    Expect("ZQ_CFGXDeleteBinFiles", deleteBin(NULL), ZQ_CFGX_ERR_ARGUMENT);
    return failures == 0 ? 0 : 1;
}

/* A settings handle opened after the store starts from the stored
 * difference: the new default paper, and the rule added with it. */
static void CheckStoredSettings(const char16_t* printerName)
{
    SettingsOpenFn open = (SettingsOpenFn)Need("ZQDI2_OpenW");
    SettingsCloseFn close = (SettingsCloseFn)Need("ZQDI2_Close");
    SettingsGetFn getData = (SettingsGetFn)Need("ZQDI2_GetData");
    SettingsSetFn setData = (SettingsSetFn)Need("ZQDI2_SetData");
    if (failures != 0)
        return;
    ZQDI2HANDLE settings = NULL;
    Expect("ZQDI2_OpenW", open(printerName, u"", ZQDI2_MODE_CURRENT, &settings), ZQDI2_OK);
    if (settings == NULL)
        return;
    ZQDI2DataRecord paper;
    memset(&paper, 0, sizeof paper);
    uint32_t size = sizeof paper;
    Expect("ZQDI2_GetData 9", getData(settings, 9, &paper, &size, 0), ZQDI2_OK);
    Expect("paper element", (int32_t)paper.value.element, 11);
    ZQDI2DataRecord wanted;
    memset(&wanted, 0, sizeof wanted);
    wanted.valueType = ZQDI2_TYPE_LIST;
    wanted.count = 1;
    wanted.size = sizeof wanted;
    wanted.value.element = 1;
    Expect("ZQDI2_SetData 152", setData(settings, 152, &wanted, sizeof wanted, 0), ZQDI2_VALUE_REFUSED);
    Expect("ZQDI2_Close", close(settings), ZQDI2_OK);
}

enum StoreKind { kStoreNone, kStoreAsAdministrator, kStoreAsUser };

/* Saves and stores the difference in the printer, opened through the
 * spooler's C entry points: what an administrator stores is taken, a plain
 * user's store is refused. */
static void Store(ZQCFGXHANDLE handle, char16_t* printerName, const char16_t* saved, enum StoreKind store)
{
    OpenPrinterFn openPrinter = (OpenPrinterFn)Need("OpenPrinterW");
    ClosePrinterFn closePrinter = (ClosePrinterFn)Need("ClosePrinter");
    VersionFn version = (VersionFn)Need("ZQ_CFGXSetCustomVersionAuto");
    PathFn save = (PathFn)Need("ZQ_CFGXSave");
    UpdateFn update = (UpdateFn)Need("ZQ_CFGXUpdateREGData");
    if (failures != 0)
        return;
    PrinterDefaults access = {NULL, NULL, store == kStoreAsUser ? kPrinterAccessUse : kPrinterAllAccess};
    void* printer = NULL;
    const int opened = openPrinter(printerName, &printer, &access);
    Expect("OpenPrinterW", opened != 0, 1);
    if (!opened)
        return;
    Expect("ZQ_CFGXSetCustomVersionAuto", version(handle, printer), ZQ_CFGX_OK);
    Expect("ZQ_CFGXSave", save(handle, saved), ZQ_CFGX_OK);
    Expect("ZQ_CFGXUpdateREGData", update(handle, printer, ZQ_CFGX_UPDATE_DIFFERENCE, NULL, 0),
           store == kStoreAsUser ? ZQ_CFGX_ERR_FAILED : ZQ_CFGX_OK);
    closePrinter(printer);
}

static int Scenario(const char* printerText, const char* configText, const char* saveText, enum StoreKind store)
{
    InitExFn initEx = (InitExFn)Need("ZQ_CFGXInitEx");
    ExitFn exitFn = (ExitFn)Need("ZQ_CFGXExit");
    SetStatusFn setStatus = (SetStatusFn)Need("ZQ_CFGXSetFunctionStatus");
    SetDefaultFn setDefault = (SetDefaultFn)Need("ZQ_CFGXSetDefault");
    ProhibitFn prohibit = (ProhibitFn)Need("ZQ_CFGXAddProhibitData");
    PathFn save = (PathFn)Need("ZQ_CFGXSave");
    if (failures != 0)
        return 2;
    char16_t printer[256], config[512], saved[512];
    Wide(printerText, printer, 256);
    Wide(configText, config, 512);
    Wide(saveText, saved, 512);
    ZQCFGXHANDLE handle = NULL;
    const int32_t opened = initEx(&handle, NULL, config, printer, 0);
    Expect("ZQ_CFGXInitEx", opened, ZQ_CFGX_OK);
    if (opened != ZQ_CFGX_OK)
        return 1;
    const SCfgXProhibitEntry rule[2] = {{9, 5, 0, 0}, {152, 1, 0, 0}};
    const SCfgXProhibitEntry withNewDefault[2] = {{9, 11, 0, 0}, {152, 1, 0, 0}};
    Expect("ZQ_CFGXSetFunctionStatus", setStatus(handle, 26, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    Expect("ZQ_CFGXSetDefault", setDefault(handle, 9, 11, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    Expect("ZQ_CFGXAddProhibitData", prohibit(handle, rule, 2, 0), ZQ_CFGX_OK);
    Expect("ZQ_CFGXAddProhibitData", prohibit(handle, withNewDefault, 2, 0), ZQ_CFGX_OK);
    if (store == kStoreNone)
        Expect("ZQ_CFGXSave", save(handle, saved), ZQ_CFGX_OK);
    else
        Store(handle, printer, saved, store);
    exitFn(handle);
    if (store == kStoreAsAdministrator && failures == 0)
        CheckStoredSettings(printer);
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!LoadModule(argv[1]))
        return 2;
    int status = 2;
    if (strcmp(argv[2], "errors") == 0)
        status = Errors();
    else if (strcmp(argv[2], "scenario") == 0 && argc == 6)
        status = Scenario(argv[3], argv[4], argv[5], kStoreNone);
    else if (strcmp(argv[2], "scenario") == 0 && argc == 7 && strcmp(argv[6], "store") == 0)
        status = Scenario(argv[3], argv[4], argv[5], kStoreAsAdministrator);
    else if (strcmp(argv[2], "scenario") == 0 && argc == 7 && strcmp(argv[6], "store-as-user") == 0)
        status = Scenario(argv[3], argv[4], argv[5], kStoreAsUser);
    dlclose(module);
    return status;
}
