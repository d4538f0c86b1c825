// Makes the keyword object of a (name, namespace) pair for an operation's
// data holder: the 24 keywords of KeywordTable and PageBorderless and
// PageFixRedEye, which only an incoming ticket brings in.
#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "printticket/KeywordRoot.h"

namespace PTProvider {

class CPTDataManagerCommon;

// 0 and the object; E_FAIL and nothing for a pair that is not a keyword, a
// keyword whose class is not part of the module, a failed allocation or an
// exception; E_INVALIDARG without out pointer.
HRESULT CreateKeyword(const WCHAR* name, const WCHAR* uri, CPTDataManagerCommon* holder,
                      std::unique_ptr<IKeywordRoot>* keyword);

} // namespace PTProvider
