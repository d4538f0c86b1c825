// What code 8 of DRVUIExFunc1 hands a print path before it prints: the
// job-name rules and the wiping of the credentials it passes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace UIExpFunc {

// The job name of a document: a name that begins with "Microsoft" loses
// everything up to and including its first " - "; without a name,
// "JobMM-DD-hh-mm" of the submission time (local time). Cut to maxChars.
std::u16string MakeJobName(std::u16string_view document, const SYSTEMTIME& submittedLocal, std::size_t maxChars);

// Copies text into a terminated field of `chars` characters, cut to fit.
void CopyTextField(char16_t* field, std::size_t chars, std::u16string_view text);

// Overwrites memory with zeros in a way the compiler keeps.
void WipeMemory(void* data, std::size_t size);

// A text holding a secret (password, user name, job name), wiped when it goes.
class CWipedText {
public:
    CWipedText() = default;
    ~CWipedText() { Wipe(); }
    CWipedText(const CWipedText&) = delete;
    CWipedText& operator=(const CWipedText&) = delete;

    std::u16string& Text() { return text_; }
    void Wipe() { WipeMemory(text_.data(), text_.capacity() * sizeof(char16_t)); }

private:
    std::u16string text_;
};

} // namespace UIExpFunc
