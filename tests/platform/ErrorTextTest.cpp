/*
 * Checks FormatMessageW for system messages in two forms, a block it allocates itself and a buffer
 * of the caller, together with the last error left behind. Allocated wraps the first form: it
 * measures and frees the block and returns a copy for the tests to compare. Markers such as 12345,
 * 0x1 and # are set before calls so that an unwanted write shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/WinError.h"

namespace {

constexpr DWORD kSystemAllocated = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS;

// The allocated form the port dialog uses; nothing when the call fails.
std::u16string Allocated(DWORD code, DWORD& length, DWORD minimumUnits = 0)
{
    // Stays null when the call fails, which gives the empty result. With
    // FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of this pointer, hence the
    // cast.
    LPWSTR text = nullptr;
    length = FormatMessageW(kSystemAllocated, nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), minimumUnits, nullptr);
    std::u16string result = text ? std::u16string(text) : std::u16string();
    if (text) {
        // LocalSize counts bytes, while the call takes WCHAR units: a minimum of 400 needs at
        // least 800 bytes. The text also needs room for its terminator.
        EXPECT_GE(LocalSize(text), (result.size() + 1) * sizeof(WCHAR));
        EXPECT_GE(LocalSize(text), minimumUnits * sizeof(WCHAR));
        EXPECT_EQ(LocalFree(text), nullptr) << "the text is a LocalAlloc block";
    }
    return result;
}

TEST(ErrorTextTest, SystemTextsOfCodesTheUserMeets)
{
    struct Case {
        DWORD code;
        std::u16string text;
    };
    const Case cases[] = {
        {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
        {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
        {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
        {ERROR_BUSY, u"The requested resource is in use.\r\n"},
        {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
        {ERROR_CANCELLED, u"The operation was canceled by the user.\r\n"},
        {ERROR_UNKNOWN_PORT, u"The specified port is unknown.\r\n"},
        {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    };
    for (const Case& c : cases) {
        DWORD length = 0;
        SetLastError(12345);
        EXPECT_EQ(Allocated(c.code, length), c.text) << c.code;
        EXPECT_EQ(length, c.text.size()) << c.code;
        EXPECT_EQ(GetLastError(), 12345u) << "success leaves the last error alone";
    }
}

TEST(ErrorTextTest, AllocatedBlockHonoursTheMinimumSize)
{
    DWORD length = 0;
    EXPECT_EQ(Allocated(ERROR_ACCESS_DENIED, length, 400), u"Access is denied.\r\n");
    // 17 characters plus CR and LF make 19: the length is that of the text, not the 400 units
    // asked for.
    EXPECT_EQ(length, 19u);
}

TEST(ErrorTextTest, UnknownCodeHasNoText)
{
    // ERROR_INTERNET_TIMEOUT has a name but no system text, so it fails like the bare numbers.
    for (DWORD code : {DWORD{317}, DWORD{9999}, DWORD{0xFFFFFFFF}, DWORD{ERROR_INTERNET_TIMEOUT}}) {
        LPWSTR text = reinterpret_cast<LPWSTR>(0x1);
        SetLastError(0);
        EXPECT_EQ(FormatMessageW(kSystemAllocated, nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND)) << code;
        EXPECT_EQ(text, reinterpret_cast<LPWSTR>(0x1)) << "nothing is handed out";
    }
}

TEST(ErrorTextTest, CallersBufferMustHoldTextAndTerminator)
{
    const std::u16string expected = u"Access is denied.\r\n";
    WCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 64, nullptr), expected.size());
    EXPECT_EQ(std::u16string(buffer), expected);

    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // 19 units hold the text but not its terminator, so the call fails and the last unit,
    // buffer[18], keeps its marker. With 20 units it succeeds and still returns 19, as the
    // terminator is not counted.
    const auto exact = static_cast<DWORD>(expected.size());
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer, exact, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(buffer[exact - 1], u'#') << "nothing is written past the caller's size";
    EXPECT_EQ(FormatMessageW(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer, exact + 1, nullptr), exact);
    EXPECT_EQ(std::u16string(buffer), expected);
}

TEST(ErrorTextTest, SourcesOtherThanTheSystemAreRefused)
{
    WCHAR buffer[64] = {};
    struct Case {
        DWORD flags;
        LPWSTR buffer;
    };
    // The first three name a source other than the system, even if combined with it, and the
    // fourth names none. The last two have a valid source but no place to put the text, in either
    // form.
    const Case cases[] = {
        {FORMAT_MESSAGE_FROM_STRING, buffer},
        {FORMAT_MESSAGE_FROM_HMODULE, buffer},
        {FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_STRING, buffer},
        {0, buffer},
        {FORMAT_MESSAGE_FROM_SYSTEM, nullptr},
        {FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr},
    };
    for (const Case& c : cases) {
        // Reset for each case, so the error seen must come from this call.
        SetLastError(0);
        EXPECT_EQ(FormatMessageW(c.flags, nullptr, ERROR_ACCESS_DENIED, 0, c.buffer, 64, nullptr), 0u) << c.flags;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.flags;
    }
}

} // namespace
