// Where a function loads its element list from on first use: the model
// information, which layers the user and administrator elements over the
// model's. A function keeps its loader and never owns it.
#pragma once

#include "settings/IModelInfoHandler.h"

namespace UICore {

class IElementLoader {
public:
    virtual ~IElementLoader() = default;
    // Appends the function's elements to the list; 1 loaded, 0 failed.
    virtual int LoadElements(DWORD fid, NodeList* list) = 0;
};

} // namespace UICore
