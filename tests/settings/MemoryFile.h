// An in-memory IFile for the settings tests: reads from and writes to a byte
// string, as the disk-file class would on an open file.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "services/File.h"

namespace zq::test {

// One byte string and one position, shared by Read, Write and Seek, stand for the open file. The
// path, move, delete and info calls are stubs.
class MemoryFile : public IFile {
public:
    explicit MemoryFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

    // The clone gets its own copy of the bytes and starts at position 0; it is freed through
    // Release.
    IFile* Clone() override { return new MemoryFile(bytes_); }
    void Release(IFile* file) override { delete file; }
    bool Open(LPCWSTR, DWORD) override
    {
        // Opening only rewinds. The path and mode are ignored and the bytes are kept.
        position_ = 0;
        return true;
    }
    DWORD Read(void* buffer, DWORD count) override
    {
        // Reads stop at the end: at position 5 of 8 bytes a request for 10 gives 3. The inner min
        // keeps the subtraction from wrapping when a seek went past the end.
        std::size_t n = std::min<std::size_t>(count, bytes_.size() - std::min(position_, bytes_.size()));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<DWORD>(n);
    }
    DWORD Write(const void* data, DWORD count) override
    {
        // Writing past the end fills the gap with zero bytes.
        if (position_ + count > bytes_.size())
            bytes_.resize(position_ + count);
        std::memcpy(bytes_.data() + position_, data, count);
        position_ += count;
        return count;
    }
    bool Close() override { return true; }
    BOOL Flush() override { return TRUE; }
    DWORD GetSize() override { return static_cast<DWORD>(bytes_.size()); }
    DWORD Seek(LONG distance, DWORD origin) override
    {
        // An origin other than begin or current counts from the end.
        std::size_t base = origin == FileSeekBegin ? 0 : origin == FileSeekCurrent ? position_ : bytes_.size();
        position_ = base + distance;
        return static_cast<DWORD>(position_);
    }
    DWORD SeekToBegin() override { return Seek(0, FileSeekBegin); }
    DWORD SeekToEnd() override { return Seek(0, FileSeekEnd); }
    DWORD GetPosition() override { return static_cast<DWORD>(position_); }
    LPCWSTR GetPath() override { return u""; }
    bool GetInfo(FileInfoRecord&) override { return false; }
    BOOL Move(LPCWSTR, LPCWSTR) override { return FALSE; }
    bool Delete() override { return false; }

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};

} // namespace zq::test
