// One source of model information: an XML document or a compiled image.
// Every node or list handed out is new and owned by the caller or by the map
// or list it went into.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"

namespace UICore {

class CCoreBaseInfo;
class CCoreDevmode;
class CCoreFunction;
class CCoreItemInfo;
class CCoreProhibitInfo;

using FunctionMap = std::map<DWORD, std::unique_ptr<CCoreFunction>>;
using NodeList = std::list<std::unique_ptr<CCoreBaseInfo>>;
using ProhibitList = std::vector<std::unique_ptr<CCoreProhibitInfo>>;

class IModelInfoHandler {
public:
    virtual ~IModelInfoHandler() = default;

    // Adds a function for every fid the map lacks (filtered by the list when
    // given); 1 when the source has a FunctionInfo section.
    virtual int BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB,
                                 WCHAR region, CCoreDevmode** snapshotHolder) = 0;
    virtual int GetElementList(DWORD fid, NodeList* list) = 0;
    virtual CCoreItemInfo* GetElement(DWORD fid, DWORD eid) = 0;
    virtual int GetProhibitList(ProhibitList* list) = 0;
    virtual int GetPriorityList(std::vector<DWORD>* fids) = 0;
    virtual CCoreBaseInfo* GetModelInfoNode() = 0;
    virtual int WriteElements(DWORD fid, const NodeList& list, DWORD version, DWORD adminSwitch) = 0;
    virtual int SaveFile(LPCWSTR path) = 0;
    virtual int SaveToPrinterData(HANDLE printer, LPCWSTR valueName) = 0;
    virtual DWORD GetVersion() = 0;
    virtual DWORD GetCustomVersion() = 0;
    virtual WORD GetPrinterCategory() = 0;
};

} // namespace UICore
