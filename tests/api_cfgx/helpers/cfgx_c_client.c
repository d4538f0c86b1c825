/* A C program that uses the configuration API the way an outside tool does:
 * it loads the printer interface module with dlopen and calls the ZQ_CFGX*
 * exports by name.
 *
 *   cfgx_c_client MODULE errors
 *       the answers to bad arguments and handles that are not open
 *   cfgx_c_client MODULE scenario PRINTER CONFIGDIR SAVEDIR
 *       opens the printer's configuration in CONFIGDIR, hides function 26,
 *       sets function 9's default to element 11, adds a prohibition and
 *       saves into SAVEDIR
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

static int Scenario(const char* printerText, const char* configText, const char* saveText)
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
    Expect("ZQ_CFGXSetFunctionStatus", setStatus(handle, 26, ZQ_CFGX_STATE_HIDDEN), ZQ_CFGX_OK);
    Expect("ZQ_CFGXSetDefault", setDefault(handle, 9, 11, ZQ_CFGX_VALUE_NUMBER, 0, 0, 0), ZQ_CFGX_OK);
    Expect("ZQ_CFGXAddProhibitData", prohibit(handle, rule, 2, 0), ZQ_CFGX_OK);
    Expect("ZQ_CFGXSave", save(handle, saved), ZQ_CFGX_OK);
    exitFn(handle);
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
        status = Scenario(argv[3], argv[4], argv[5]);
    dlclose(module);
    return status;
}
