// Feeds arbitrary bytes to the compiled-image loader and, when they load, walks
// every record and converts the image back to XML and compiles it again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UICore::CModelInfoBinHandler image;
    if (image.LoadFromBytes(data, size, 0) != S_OK)
        return 0;
    std::vector<DWORD> fids;
    image.GetPriorityList(&fids);
    WCHAR text[384];
    BYTE bytes[256];
    for (uint32_t i = 0; i < image.Header().nodeCount; ++i) {
        DWORD magnitude = 0;
        DWORD length = 0;
        DWORD slot = 0;
        LONG sign = 0;
        WORD index = static_cast<WORD>(i);
        image.GetNodeInt(index, &magnitude, &sign);
        image.GetNodeFloat(index, &magnitude);
        image.GetNodeText(index, text, 384, &length, &slot);
        image.GetNodeBinary(index, bytes, sizeof bytes, &length, &slot);
        image.FindAttributeRecord(index, 11, 10);
    }
    UICore::CModelInfoXmlHandler xml;
    if (image.ConvertToXml(&xml) == S_OK) {
        UICore::CModelInfoBinHandler again;
        again.BuildFromXml(&xml);
    }
    return 0;
}
