/*
 * Pins down how PathCreateFromUrlW turns file URLs into Windows paths and what it refuses. The
 * length argument carries the buffer's capacity in; on success it comes back as the path's length
 * without the terminator, and when the buffer is too small as the size needed with it. Both count
 * UTF-16 units, not bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/UrlPath.h"
#include "platform/WinError.h"

namespace {

struct UrlCase {
    const char16_t* url;
    const char16_t* path;
};

TEST(UrlPath, FileUrlsBecomeWindowsPaths)
{
    // A bar may stand for the drive's colon, localhost is dropped while another host starts a
    // \\server path, and escapes decode as UTF-8: %C3%A9 is two bytes but one character.
    const UrlCase cases[] = {
        {u"file:///C:/Colors/photo.icm", u"C:\\Colors\\photo.icm"},
        {u"file://C:/Colors/photo.icm", u"C:\\Colors\\photo.icm"},
        {u"FILE:///d|/x/y.icc", u"d:\\x\\y.icc"},
        {u"file://localhost/C:/a%20b/%C3%A9t%C3%A9.icm", u"C:\\a b\\\u00e9t\u00e9.icm"},
        {u"file:C:/x.icm", u"C:\\x.icm"},
        {u"file://server/share/photo.icm", u"\\\\server\\share\\photo.icm"},
        {u"file:///C:/", u"C:\\"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(std::u16string(c.url).size());
        WCHAR path[MAX_PATH] = {};
        // Set again for each case because the call overwrites it with the path's length.
        DWORD length = MAX_PATH;
        ASSERT_EQ(PathCreateFromUrlW(c.url, path, &length, 0), S_OK);
        EXPECT_EQ(std::u16string(path), c.path);
        EXPECT_EQ(length, std::u16string(c.path).size());
    }
}

TEST(UrlPath, WhatIsNotAFileUrlIsRefused)
{
    // The last three fail on their escapes: one cut short, one not hexadecimal, and one that would
    // put a terminator inside the path.
    const char16_t* refused[] = {
        u"http://host/photo.icm", u"C:\\Colors\\photo.icm", u"file:", u"file:///relative/x.icm", u"file:///C:/bad%2",
        u"file:///C:/bad%zz",     u"file:///C:/nul%00x",
    };
    for (const char16_t* url : refused) {
        WCHAR path[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        EXPECT_EQ(PathCreateFromUrlW(url, path, &length, 0), E_INVALIDARG) << std::u16string(url).size();
    }
    WCHAR path[MAX_PATH];
    DWORD length = MAX_PATH;
    EXPECT_EQ(PathCreateFromUrlW(nullptr, path, &length, 0), E_INVALIDARG);
    EXPECT_EQ(PathCreateFromUrlW(u"file:///C:/x", nullptr, &length, 0), E_INVALIDARG);
    EXPECT_EQ(PathCreateFromUrlW(u"file:///C:/x", path, nullptr, 0), E_INVALIDARG);
}

TEST(UrlPath, ASmallBufferGetsTheSizeNeededAndIsLeftAlone)
{
    WCHAR path[8] = u"keep";
    DWORD length = 8;
    EXPECT_EQ(PathCreateFromUrlW(u"file:///C:/Colors/photo.icm", path, &length, 0), E_POINTER);
    EXPECT_EQ(length, 20u); // C:\Colors\photo.icm and its terminator
    EXPECT_EQ(std::u16string(path), u"keep");
    WCHAR exact[20];
    // length still holds the 20 reported by the refused call, so this shows that the reported size
    // is enough.
    EXPECT_EQ(PathCreateFromUrlW(u"file:///C:/Colors/photo.icm", exact, &length, 0), S_OK);
    EXPECT_EQ(std::u16string(exact), u"C:\\Colors\\photo.icm");
}

} // namespace
