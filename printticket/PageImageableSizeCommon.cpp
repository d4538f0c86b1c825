/*
 * Computes the printable area from the engine's current paper, margins and orientation and writes
 * it as a Property under the capabilities root. WriteToCapabilities rebuilds the area on each
 * call, so area_ follows the settings of that moment. The engine measures in 0.1 mm, while the
 * stored values are in microns.
 */
#include "printticket/PageImageableSizeCommon.h"

#include <utility>

#include "platform/ComPtr.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTXmlHandler.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kPaperFunction = 9;
constexpr DWORD kOrientationFunction = 16;
constexpr DWORD kLandscapeElement = 2;
constexpr DWORD kMarginSideFunction = 18;
constexpr DWORD kMarginsExchanged = 1;
constexpr LONG kMicronsPerTenthMm = 100;

} // namespace

CPageImageableSizeCommon::CPageImageableSizeCommon(CPTDataManagerCommon* holder)
    : CPTKeywordManagerBase(u"PageImageableSize", kKeywordsNamespace, 0)
{
    Initialize(holder, 0);
}

// The order matters: Engine() is asked only once the holder and its data manager are known to
// exist.
bool CPageImageableSizeCommon::HasEngine() const { return holder_ && holder_->DataManager() && Engine(); }

HRESULT CPageImageableSizeCommon::BuildOptions()
{
    if (!HasEngine())
        return E_FAIL;
    // Cleared first, so a failure below leaves zeros, not the area of an earlier paper.
    area_ = ImageableArea{};
    UICore::CUICore* engine = Engine();
    DWORD paper = 0;
    DWORD orientation = 0;
    SIZE size{};
    RECT margins{};
    // The paper id must be read first, as the size and margin queries depend on it.
    if (engine->GetCurrentElementId(kPaperFunction, &paper, 0) != S_OK ||
        engine->GetPaperDimensions(kPaperFunction, paper, &size) != S_OK ||
        FAILED(GetPageMargins(kPaperFunction, paper, &margins)) ||
        engine->GetCurrentElementId(kOrientationFunction, &orientation, 0) != S_OK)
        return E_FAIL;
    const LONG width = size.cx * kMicronsPerTenthMm;
    const LONG length = size.cy * kMicronsPerTenthMm;
    const LONG left = margins.left * kMicronsPerTenthMm;
    const LONG top = margins.top * kMicronsPerTenthMm;
    const LONG right = margins.right * kMicronsPerTenthMm;
    const LONG bottom = margins.bottom * kMicronsPerTenthMm;
    // Landscape swaps the two axes. A 2100 x 2970 paper with margins left 30, top 50, right 40,
    // bottom 60 gives, in portrait, origin 3000, 5000 and extent 203000 x 286000; in landscape,
    // size 297000 x 210000, origin 5000, 3000 and extent 286000 x 203000.
    if (orientation == kLandscapeElement)
        area_ = ImageableArea{length, width, top, left, length - (top + bottom), width - (right + left)};
    else
        area_ = ImageableArea{width, length, left, top, width - (left + right), length - (top + bottom)};
    MarkOptionsBuilt();
    return S_OK;
}

// Reads the default margins and exchanges opposite sides when function 18 asks for it. The
// caller's rectangle is written only on success.
HRESULT CPageImageableSizeCommon::GetPageMargins(DWORD functionId, DWORD eid, RECT* margins)
{
    UICore::CUICore* engine = Engine();
    if (!engine || !margins)
        return E_FAIL;
    RECT read{};
    if (FAILED(engine->GetDefaultMargins(functionId, eid, &read)))
        return E_FAIL;
    DWORD side = 0;
    // If the side cannot be read, the margins stay as they are and the call still succeeds.
    if (engine->GetCurrentElementId(kMarginSideFunction, &side, 0) == S_OK && side == kMarginsExchanged) {
        std::swap(read.left, read.right);
        std::swap(read.top, read.bottom);
    }
    *margins = read;
    return S_OK;
}

// Writes the two sizes directly under the parent and the origin and extent inside a nested
// ImageableArea. It stops at the first failure, keeping what was written before. The option record
// is not used, so null is accepted.
HRESULT CPageImageableSizeCommon::AddOptionProperties(IXMLDOMElement* parent, const OptionRecord*)
{
    if (!parent)
        return E_INVALIDARG;
    auto addValue = [this](IXMLDOMElement* to, const WCHAR* name, LONG microns) {
        zq::ComPtr<IXMLDOMElement> property;
        return SUCCEEDED(xml_->AddProperty(to, name, kKeywordsNamespace, property.put())) &&
               SUCCEEDED(xml_->AddIntegerValue(property.get(), microns));
    };
    zq::ComPtr<IXMLDOMElement> area;
    if (!addValue(parent, u"ImageableSizeWidth", area_.imageableWidth) ||
        !addValue(parent, u"ImageableSizeHeight", area_.imageableHeight) ||
        FAILED(xml_->AddProperty(parent, u"ImageableArea", kKeywordsNamespace, area.put())) ||
        !addValue(area.get(), u"OriginWidth", area_.originWidth) ||
        !addValue(area.get(), u"OriginHeight", area_.originHeight) ||
        !addValue(area.get(), u"ExtentWidth", area_.extentWidth) ||
        !addValue(area.get(), u"ExtentHeight", area_.extentHeight))
        return E_FAIL;
    return S_OK;
}

HRESULT CPageImageableSizeCommon::WriteToCapabilities(IXMLDOMDocument2* document)
{
    if (!document)
        return E_INVALIDARG;
    // The area is computed before the Property is created, so a failed computation adds nothing to
    // the document.
    if (FAILED(CheckReady()) || FAILED(BuildOptions()))
        return E_FAIL;
    IXMLDOMElement* root = xml_->Root();
    zq::ComPtr<IXMLDOMElement> property;
    if (!root || FAILED(xml_->AddProperty(root, KeywordNameText().c_str(), NamespaceUri().c_str(), property.put())))
        return E_FAIL;
    // What the area could not write is left out; the Property stays.
    AddOptionProperties(property.get(), nullptr);
    return S_OK;
}

} // namespace PTProvider
