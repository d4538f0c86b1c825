// Feeds arbitrary bytes to the compiled-image loader under the load options of
// the first byte and, when they load, builds every node the model source hands
// out straight from the records, and a node from every record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/ModelInfoBinHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr DWORD kOptionBits = UICore::ModelLoadFlags::SkipDisable | UICore::ModelLoadFlags::SkipRecommend |
                                  UICore::ModelLoadFlags::SkipProhibit;
    UICore::CModelInfoBinHandler image;
    if (image.LoadFromBytes(data + 1, size - 1, data[0] & kOptionBits) != S_OK)
        return 0;
    UICore::FunctionMap map;
    image.BuildFunctionMap(&map, nullptr, 0, 1, u'W', nullptr);
    for (const auto& entry : map) {
        UICore::NodeList elements;
        image.GetElementList(entry.first, &elements);
        for (const auto& element : elements)
            std::unique_ptr<UICore::CCoreItemInfo>(image.GetElement(entry.first, UICore::GetNodeEid(element.get())));
    }
    UICore::ProhibitList rules;
    image.GetProhibitList(&rules);
    std::unique_ptr<UICore::CCoreBaseInfo> info(image.GetModelInfoNode());
    for (uint32_t i = 0; i < image.Header().nodeCount; ++i) {
        UICore::CCoreBaseInfo node;
        image.BuildNode(&node, static_cast<WORD>(i));
    }
    return 0;
}
