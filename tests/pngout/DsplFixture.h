// A rendering-core context, driver-data record and spool output captured
// through the core's write callback, for driving the module's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "pngout/DsplContext.h"

namespace zq::pngout::test {

struct Record {
    std::uint32_t version = 0;
    std::uint32_t type = 0;
    std::uint32_t reserved = 0;
    std::string payload;
};

// Splits a record stream; fails the test when the stream is out of step.
std::vector<Record> ParseRecords(const std::string& stream);
std::vector<std::uint32_t> TypesOf(const std::vector<Record>& records);

// Installs driver "Drv" and a printer of that name on port FILE:; the
// caller closes the handle (null on failure).
HANDLE AddTestPrinter(const char16_t* name, const char16_t* driver = u"Drv");

class CoreContext {
public:
    CoreContext();
    void* ctx() { return ctx_.data(); }
    void* out() { return out_.data(); }
    std::string& captured() { return captured_; }
    // What reached the core plus what still waits in the output buffer.
    std::string Stream() const;
    void SetDocumentFlags(std::uint32_t flags);
    void SetColour(WORD setting, std::uint32_t control = 0);
    void SetCategory(std::int32_t category);
    void SetSkipEndJob(bool skip);
    std::uint32_t EndOfJobWord() const;

private:
    static BOOL Capture(void* userData, const BYTE* bytes, DWORD length, DWORD* written);
    std::vector<unsigned char> ctx_;
    std::vector<unsigned char> driverData_;
    std::vector<unsigned char> out_;
    std::vector<unsigned char> buffer_;
    std::vector<unsigned char> endOfJob_;
    void* endOfJobPointer_ = nullptr;
    std::string captured_;
};

} // namespace zq::pngout::test
