/*
 * Checks the memory-owning COM helpers: memory streams, variants and the process heap. The tests
 * follow who owns each buffer or reference, by comparing a copy after its source has changed or
 * been cleared, and by reading the counts that releases return. The steps inside a test build on
 * each other, since stream positions and variant contents carry over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Heap.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Stream.h"
#include "platform/Variant.h"
#include "platform/WinError.h"

namespace {

// Wraps a plain number in the union that Seek takes; negative values move backwards from the
// chosen origin.
LARGE_INTEGER ComMemoryOffset(LONGLONG value)
{
    LARGE_INTEGER offset{};
    offset.QuadPart = value;
    return offset;
}

TEST(MemoryStreamTest, ReadsWritesSeeksAndClonesIndependently)
{
    const BYTE bytes[] = {'a', 'b', 'c', 'd', 'e'};
    IStream* stream = SHCreateMemStream(bytes, sizeof bytes);
    ASSERT_NE(stream, nullptr);
    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(stream->Read(buffer, 3, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "abc");
    // Eight bytes are asked for and two are left, so the read still delivers "de" but answers
    // S_FALSE to signal the shortfall.
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);
    EXPECT_EQ(std::string(buffer, read), "de");

    ULARGE_INTEGER position{};
    // Two back from the end of five bytes is position 3. Going four back from there would be -1,
    // which is refused, and the position stays at 3 for the clone and the write below.
    ASSERT_EQ(stream->Seek(ComMemoryOffset(-2), STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 3u);
    EXPECT_EQ(stream->Seek(ComMemoryOffset(-4), STREAM_SEEK_CUR, nullptr), STG_E_SEEKERROR);

    // The clone takes over position 3 but not later changes: writing three bytes at 3 grows the
    // original to 6, while the clone keeps its 5 bytes and still reads "de".
    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write("XYZ", 3, &written), S_OK);
    EXPECT_EQ(written, 3u);
    STATSTG stat{};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 6u);
    ASSERT_EQ(clone->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 5u);
    ASSERT_EQ(clone->Read(buffer, 8, &read), S_FALSE);
    EXPECT_EQ(std::string(buffer, read), "de");

    // Shrinking to 2 drops the tail, so a read from the start returns "ab". A count of 0 from each
    // Release shows that neither stream holds a reference to the other.
    ULARGE_INTEGER size{};
    size.QuadPart = 2;
    ASSERT_EQ(stream->SetSize(size), S_OK);
    ASSERT_EQ(stream->Seek(ComMemoryOffset(0), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Read(buffer, 8, &read), S_FALSE);
    EXPECT_EQ(std::string(buffer, read), "ab");
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(stream->Release(), 0u);
}

// Counts references without deleting itself, so it can live on the stack. It starts at 1 for the
// test's own hold.
class ComMemoryCounted final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(VariantTest, CopiesTextAndInterfacesAndClearFreesThem)
{
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"value");
    // The target has to be initialised first, because VariantCopy clears what it holds before it
    // writes.
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    ASSERT_EQ(copy.vt, VT_BSTR);
    // Different pointers mean the string was duplicated; clearing the source below must therefore
    // leave the copy readable.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"value");
    EXPECT_EQ(VariantClear(&text), S_OK);
    EXPECT_EQ(text.vt, VT_EMPTY);
    EXPECT_EQ(std::u16string(copy.bstrVal), u"value");

    ComMemoryCounted object;
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_UNKNOWN;
    held.punkVal = &object;
    ASSERT_EQ(VariantCopy(&copy, &held), S_OK); // frees the text copy first
    // Copying an interface adds a reference instead of duplicating the object: 1 + 1 = 2, and
    // clearing the copy brings it back to 1.
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(object.refs, 1u);

    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x4000;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
}

TEST(ProcessHeapTest, ZeroesKnowsItsBlocksAndRefusesOthers)
{
    HANDLE heap = GetProcessHeap();
    auto* block = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, block), 64u);
    BYTE zero[64] = {};
    EXPECT_EQ(std::memcmp(block, zero, sizeof zero), 0);
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));

    // A block from LocalAlloc is not one of this heap's blocks. The refused free leaves it
    // allocated, so LocalFree can still release it and return null for success.
    HLOCAL local = LocalAlloc(LPTR, 8);
    EXPECT_FALSE(HeapFree(heap, 0, local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LocalFree(local), nullptr);

    EXPECT_EQ(HeapAlloc(reinterpret_cast<HANDLE>(0x10), 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(HeapFree(heap, 0, block));
    // The block stopped belonging to the heap with the first free, so the same pointer is now
    // refused.
    EXPECT_FALSE(HeapFree(heap, 0, block));
}

} // namespace
