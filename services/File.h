// The driver's file interface: a handle-like object over one file, implemented
// by the disk-file class (CZQFileCtrl) and the user-data storage
// (FileUtil::CUCFileManager). Virtual slots are in the order callers rely on.
#pragma once

#include "platform/WinTypes.h"

// Flag word of IFile::Open. A bit not listed is ignored.
namespace FileOpenFlags {
constexpr DWORD Read = 0x1;
constexpr DWORD Write = 0x2;
constexpr DWORD Execute = 0x4;
constexpr DWORD AllAccess = 0x8;
constexpr DWORD ShareRead = 0x10;
constexpr DWORD ShareWrite = 0x20;
constexpr DWORD ShareDelete = 0x40;
constexpr DWORD AttrReadOnly = 0x100;
constexpr DWORD AttrHidden = 0x200;
constexpr DWORD AttrSystem = 0x400;
constexpr DWORD AttrDirectory = 0x800;
constexpr DWORD AttrArchive = 0x1000;
constexpr DWORD AttrNormal = 0x2000;
constexpr DWORD AttrCompressed = 0x4000;
constexpr DWORD CreateNew = 0x10000;
constexpr DWORD CreateAlways = 0x20000;
constexpr DWORD OpenExisting = 0x40000;
constexpr DWORD KeepContents = 0x80000;
constexpr DWORD Truncate = 0x100000;
} // namespace FileOpenFlags

// What CreateFileW is given for a FileOpenFlags word.
struct FileOpenParameters {
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD attributes;
};

// Maps the word: no access bit gives read access, no share bit read sharing, no
// attribute bit the normal attribute; create-new wins over create-always over
// open-existing, and none of them means open-always. With honourTruncate
// (the disk-file class only), truncate without keep-contents and without a
// disposition bit opens with TRUNCATE_EXISTING and adds write access and write
// sharing.
FileOpenParameters MapFileOpenFlags(DWORD flags, bool honourTruncate);

struct FileInfoRecord {
    FILETIME creationTime;
    FILETIME lastAccessTime;
    FILETIME lastWriteTime;
    DWORD size; // low 32 bits
    DWORD attributes;
};

// Seek origins of IFile::Seek.
enum FileSeekOrigin : DWORD { FileSeekBegin = 0, FileSeekCurrent = 1, FileSeekEnd = 2 };

class IFile {
public:
    virtual ~IFile() = default;
    virtual IFile* Clone() = 0;
    virtual void Release(IFile* file) = 0;
    virtual bool Open(LPCWSTR path, DWORD flags) = 0;
    virtual DWORD Read(void* buffer, DWORD count) = 0;
    virtual DWORD Write(const void* data, DWORD count) = 0;
    virtual bool Close() = 0;
    virtual BOOL Flush() = 0;
    virtual DWORD GetSize() = 0;
    virtual DWORD Seek(LONG distance, DWORD origin) = 0;
    virtual DWORD SeekToBegin() = 0;
    virtual DWORD SeekToEnd() = 0;
    virtual DWORD GetPosition() = 0;
    virtual LPCWSTR GetPath() = 0;
    virtual bool GetInfo(FileInfoRecord& info) = 0;
    virtual BOOL Move(LPCWSTR existingPath, LPCWSTR newPath) = 0;
    virtual bool Delete() = 0;
};
