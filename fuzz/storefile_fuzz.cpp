// Feeds arbitrary bytes to the store-file reader as a loaded data file: the
// soundness test, key search, value queries and edits must stay inside the
// buffer whatever the records claim.
#include "services/AudStoreData.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    AUDF::CAudStoreData::IsSound(data, size);
    AUDF::CAudStoreData store(std::vector<BYTE>(data, data + size));
    std::size_t key = 0;
    for (const char16_t* path : {u"SOFTWARE\\ORVIX\\PRINTER\\", u"A", u"A\\B\\C", u"\\\\"}) {
        if (store.SearchKey(path, key) != 0)
            continue;
        BYTE buffer[16];
        DWORD length = sizeof(buffer);
        DWORD type = 0;
        store.QueryValue(key, u"TraceMode", &type, buffer, &length);
        std::u16string name;
        std::vector<BYTE> bytes;
        store.EnumValue(key, 0, name, type, bytes);
        store.EnumKey(key, 0, name);
        AUDF::AudKeyInfo info;
        store.QueryKeyInfo(key, info);
        if (store.IsSound()) {
            const DWORD one = 1;
            store.SetValue(key, u"TraceMode", 4, reinterpret_cast<const BYTE*>(&one), sizeof(one));
            store.DeleteValue(key, u"Other");
        }
    }
    return 0;
}
