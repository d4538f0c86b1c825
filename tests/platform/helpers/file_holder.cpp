// Keeps a file open until killed: file_holder <host path> <access r|w|rw> <share letters r,w,d or -> <marker>.
// The marker file is created once the handle is open ("failed <error>" is
// written to it when the open fails).
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/WideString.h"

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    std::string access = argv[2], share = argv[3];
    DWORD desired = (access.find('r') != std::string::npos ? GENERIC_READ : 0) |
                    (access.find('w') != std::string::npos ? GENERIC_WRITE : 0);
    DWORD shareMode = (share.find('r') != std::string::npos ? FILE_SHARE_READ : 0) |
                      (share.find('w') != std::string::npos ? FILE_SHARE_WRITE : 0) |
                      (share.find('d') != std::string::npos ? FILE_SHARE_DELETE : 0);
    std::u16string path = zq::Utf8ToWide(argv[1]);
    HANDLE h = CreateFileW(path.c_str(), desired, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::ofstream marker(argv[4]);
    if (h == INVALID_HANDLE_VALUE) {
        marker << "failed " << GetLastError() << '\n';
        return 1;
    }
    marker << "open\n";
    marker.close();
    for (;;)
        ::pause();
}
