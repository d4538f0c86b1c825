#include "settings/UserImageLock.h"

#include "platform/Handles.h"
#include "platform/Synch.h"
#include "platform/WideString.h"

namespace UICore {

namespace {

// One name per file, the same in every process that resolves the same path.
std::u16string LockName(const std::u16string& path)
{
    std::u16string name = u"Global\\ZQMUTEX_ZQUCFB,";
    for (WCHAR c : path)
        name.push_back(c == u'\\' || c == u'/' || c == u':' ? u',' : zq::WideToLower(c));
    return name;
}

} // namespace

CUserImageLock::CUserImageLock(const std::u16string& path, DWORD timeoutMs)
{
    mutex_ = CreateMutexW(nullptr, FALSE, LockName(path).c_str());
    if (mutex_ == nullptr)
        return;
    // An owner that died mid-write left the file as its rename left it
    // (whole, old or new): the turn is taken all the same.
    const DWORD waited = WaitForSingleObject(mutex_, timeoutMs);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

CUserImageLock::~CUserImageLock()
{
    if (mutex_ == nullptr)
        return;
    if (held_)
        ReleaseMutex(mutex_);
    CloseHandle(mutex_);
}

} // namespace UICore
