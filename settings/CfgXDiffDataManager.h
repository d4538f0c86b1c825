// Keeps a customised configuration document as its difference from the base
// document of its product line: extracts the difference of a document into a
// small difference document, and merges a difference back into the base.
// The public operations answer 1 for success and 0 for failure; an output
// file is written only as the last step, so a failure leaves none behind.
#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "platform/xml/XmlNode.h"
#include "platform/xml/XmlNodeList.h"
#include "settings/ThreadComInit.h"

class CZQXmlHandler;

namespace UICore {

class CCfgXmlHandler;

class CCfgXDiffDataManager {
public:
    CCfgXDiffDataManager();
    virtual ~CCfgXDiffDataManager();
    CCfgXDiffDataManager(const CCfgXDiffDataManager&) = delete;
    CCfgXDiffDataManager& operator=(const CCfgXDiffDataManager&) = delete;

    int Open(LPCWSTR basePath);
    int ExtractDifference(LPCWSTR comparedPath, LPCWSTR outputPath);
    int MergeDifference(LPCWSTR differencePath, LPCWSTR outputPath);

    // Section results: 0 something found or changed, 1 nothing, negative failure.
    static HRESULT CompareNodes(const zq::xml::XmlNode& a, const zq::xml::XmlNode& b);
    static HRESULT CompareAttributes(const zq::xml::XmlNode& a, const zq::xml::XmlNode& b);
    static HRESULT FindItem(const zq::xml::XmlNode& item, const zq::xml::XmlNodeList& list, zq::xml::XmlNode* found);
    static HRESULT FindFunction(const zq::xml::XmlNode& entry, const zq::xml::XmlNodeList& list,
                                zq::xml::XmlNode* found);
    static HRESULT FindProhibit(const zq::xml::XmlNode& rule, const zq::xml::XmlNodeList& list,
                                zq::xml::XmlNode* found);

private:
    bool IsComparable(CCfgXmlHandler& compared);
    bool BuildDifference(CCfgXmlHandler& compared, CZQXmlHandler& difference);
    bool IsApplicable(CZQXmlHandler& difference);
    bool ApplyDifference(CZQXmlHandler& difference);

    // Set only while a base document is open.
    std::unique_ptr<CCfgXmlHandler> base_;
    ThreadComInit com_;
};

} // namespace UICore
