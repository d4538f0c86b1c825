// The model-information XML document and its conversion to and from the four
// tables of the compiled model image.
#pragma once

#include "settings/CfgXmlHandler.h"
#include "settings/ModelImageFormat.h"

namespace UICore {

class CModelInfoXmlHandler : public CCfgXmlHandler {
public:
    CModelInfoXmlHandler() = default;
    ~CModelInfoXmlHandler() override = default;

    // With no node table (or a node count of 0) a size query: sets the four
    // counts to what the document needs. Otherwise fills the given tables
    // (zeroed first) sized by an earlier query of the same document. A text
    // that does not fit its reserved slot, or a document beyond the limits of
    // the record fields, is refused.
    HRESULT BuildTables(SModelImageNode* nodes, WORD* nodeCount, SModelImageAttr* attrs, WORD* attrCount,
                        SModelImageString* strings, DWORD* stringCount, BYTE* data, DWORD* dataSize);
    // Replaces the handler's document by one built from the tables, every
    // element in the namespace list's default namespace. Every index is
    // checked against its table before use.
    HRESULT BuildFromBinary(const SModelImageNode* nodes, WORD nodeCount, const SModelImageAttr* attrs,
                            WORD attrCount, const SModelImageString* strings, DWORD stringCount, const BYTE* data,
                            DWORD dataSize);
    // Binds the prefix zqnsfx to the configuration namespace and makes that
    // namespace the default one.
    HRESULT EnsureNamespace();
};

} // namespace UICore
