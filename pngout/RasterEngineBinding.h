#pragma once
// The rasterising engine library bound by its export ordinals. An ordinal the
// library lacks stays empty and is never called.

#include "platform/WinTypes.h"
#include "services/DllModule.h"

#include <array>
#include <cstddef>

class RasterEngineBinding : public FileUtil::CDllModule {
public:
    static constexpr size_t kEntryCount = 68;
    // The bound ordinals in table order.
    static const std::array<WORD, kEntryCount>& Ordinals();

    ~RasterEngineBinding() override;

    // Loads the library and binds every ordinal; false when it cannot be loaded.
    bool LoadAndBind(LPCWSTR path);
    BOOL Free() override;

    // The entry of one ordinal, null when the library lacks it or the ordinal
    // is not in the table.
    FARPROC Entry(WORD ordinal) const;
    template <typename Fn>
    Fn EntryAs(WORD ordinal) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(Entry(ordinal)));
    }
    size_t BoundCount() const;

private:
    std::array<FARPROC, kEntryCount> entries_{};
};
