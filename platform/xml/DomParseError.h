// The parse error of a document's last load as a COM object (a copy).
#pragma once

#include "platform/UnknownImpl.h"
#include "platform/xml/MsXml.h"
#include "platform/xml/XmlParseError.h"

namespace zq::xml {

class CDomParseError final : public CUnknownImpl<IXMLDOMParseError, IID_IXMLDOMParseError> {
public:
    explicit CDomParseError(XmlParseError error) : error_(std::move(error)) {}

    HRESULT STDMETHODCALLTYPE get_errorCode(long* code) override;
    HRESULT STDMETHODCALLTYPE get_url(BSTR* url) override;
    HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) override;
    HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) override;
    HRESULT STDMETHODCALLTYPE get_line(long* line) override;
    HRESULT STDMETHODCALLTYPE get_linepos(long* position) override;
    HRESULT STDMETHODCALLTYPE get_filepos(long* position) override;

private:
    XmlParseError error_;
};

} // namespace zq::xml
