// How zqspool print answers the driver's print-time authentication dialog,
// which the driver shows at the start of a job whose settings ask for the
// job user's name: a person types the name and confirms it, or cancels; the
// dialog can be written as PNG first. Without an answer nobody ends the
// dialog and the driver cancels the job.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zq::spool {

struct AuthenticationAnswer {
    std::u16string user; // typed as the user name, then OK
    bool cancel = false;
    std::string screenshot;

    bool Given() const { return !user.empty() || cancel || !screenshot.empty(); }
};

// Answers the dialog while it lives; the window layer's script for the
// dialog is removed again on destruction.
class PrintAuthentication {
public:
    explicit PrintAuthentication(AuthenticationAnswer answer);
    ~PrintAuthentication();
    PrintAuthentication(const PrintAuthentication&) = delete;
    PrintAuthentication& operator=(const PrintAuthentication&) = delete;

    bool Shown() const { return shown_; }
    // Why the answer could not be given (the picture, a refused name);
    // empty when it was.
    const std::string& Failure() const { return failure_; }

private:
    void Answer(HWND dialog);

    AuthenticationAnswer answer_;
    bool shown_ = false;
    std::string failure_;
};

} // namespace zq::spool
