// Saves a configuration document into one target file over and over, each
// time with the other of two states of one element, until it is killed.
//   cfgx_save_loop CFGX USTX FOLDER NAME
// Prints "saved" once the first save is done; exits 2 on bad arguments and
// 3 when a document cannot be opened or saved.
#include <cstdio>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "platform/WideString.h"

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::u16string cfgx = zq::Utf8ToWide(argv[1]);
    const std::u16string ustx = zq::Utf8ToWide(argv[2]);
    const std::u16string folder = zq::Utf8ToWide(argv[3]);
    const std::u16string name = zq::Utf8ToWide(argv[4]);
    CFGXAPI::CCfgXUstXDataHandler documents;
    if (!documents.Open(cfgx.c_str(), ustx.c_str()))
        return 3;
    for (unsigned round = 0;; ++round) {
        const DWORD state = round % 2 == 0 ? CFGXAPI::DocumentState::Hidden : CFGXAPI::DocumentState::Shown;
        if (!documents.SetSettingState(1, 1, state, false) ||
            !documents.SaveConfiguration(folder.c_str(), name.c_str()))
            return 3;
        if (round == 0) {
            std::puts("saved");
            std::fflush(stdout);
        }
    }
}
