// COM on the calling thread for the life of one reader: initialised on first
// use and balanced at the end when this object initialised it. A thread that
// already runs in another apartment model is accepted as it is.
#pragma once

#include "platform/Com.h"
#include "platform/WinError.h"

namespace UICore {

class ThreadComInit {
public:
    ThreadComInit() = default;
    ThreadComInit(const ThreadComInit&) = delete;
    ThreadComInit& operator=(const ThreadComInit&) = delete;
    ~ThreadComInit()
    {
        if (initialised_)
            CoUninitialize();
    }

    bool Initialise()
    {
        if (initialised_)
            return true;
        HRESULT hr = CoInitialize(nullptr);
        initialised_ = SUCCEEDED(hr);
        return initialised_ || hr == RPC_E_CHANGED_MODE;
    }

private:
    bool initialised_ = false;
};

} // namespace UICore
