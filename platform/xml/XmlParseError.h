// What went wrong in the last load of a document (the platform DOM's parse error).
#pragma once

#include <string>

namespace zq::xml {

struct XmlParseError {
    long errorCode = 0; // 0 when the last load succeeded
    std::u16string reason;
    std::u16string url;
    std::u16string srcText; // the text around the failing offset
    long line = 0;          // 1-based, 0 when unknown
    long linepos = 0;       // 1-based, 0 when unknown
    long filepos = 0;       // byte offset of the failure
};

} // namespace zq::xml
