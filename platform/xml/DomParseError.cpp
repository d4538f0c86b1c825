/*
 * Answers the fields of a stored XmlParseError through COM getters: numbers go through Number,
 * texts through NewBstr, which gives the caller a new BSTR.
 */
#include "platform/xml/DomParseError.h"

#include "platform/WinError.h"
#include "platform/xml/DomNodeBase.h"

namespace zq::xml {

namespace {

// Refuses a null out pointer with E_INVALIDARG, the same result NewBstr gives, so numeric and text
// getters fail alike.
HRESULT Number(long value, long* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = value;
    return S_OK;
}

} // namespace

HRESULT STDMETHODCALLTYPE CDomParseError::get_errorCode(long* code) { return Number(error_.errorCode, code); }

HRESULT STDMETHODCALLTYPE CDomParseError::get_url(BSTR* url) { return NewBstr(error_.url, url); }

HRESULT STDMETHODCALLTYPE CDomParseError::get_reason(BSTR* reason) { return NewBstr(error_.reason, reason); }

HRESULT STDMETHODCALLTYPE CDomParseError::get_srcText(BSTR* text) { return NewBstr(error_.srcText, text); }

HRESULT STDMETHODCALLTYPE CDomParseError::get_line(long* line) { return Number(error_.line, line); }

HRESULT STDMETHODCALLTYPE CDomParseError::get_linepos(long* position) { return Number(error_.linepos, position); }

HRESULT STDMETHODCALLTYPE CDomParseError::get_filepos(long* position) { return Number(error_.filepos, position); }

} // namespace zq::xml
