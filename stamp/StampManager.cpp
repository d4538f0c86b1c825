/*
 * Holds one stamp record and, once made, an image with its own copy, and applies each item change
 * to both. Except for Id, SetItem writes the value, gives the image the text it should draw, then
 * settles Position and Offset against the anchor that the image reports. Writing Text makes the
 * image if it is missing, because the field usage is read from it. Calls return 1 on success and 0
 * on failure, and a 0 does not undo what was already written.
 */
#include "stamp/StampManager.h"

#include <cstring>
#include <new>
#include <utility>

#include "stamp/StampFont.h"

namespace Stamp {
namespace {

bool MovesTheStamp(int item)
{
    return item == Offset || item == OffsetX || item == OffsetY || item == Scale || item == Angle;
}

} // namespace

CStampManager::CStampManager(int slot) : CStampWrapper(nullptr, 0), slot_(slot)
{
    std::memset(&record_, 0, sizeof(record_));
    record_.version = kStampSetVersion;
    record_.size = kStampSetSize;
    // The base starts on a null record because record_ is constructed after it; until this call no
    // item reads or writes.
    Rebind(&record_, kStampSetSize);
}

CStampManager::~CStampManager() = default;

int CStampManager::CreateImage(std::unique_ptr<CStampImage>& image)
{
    try {
        image = std::make_unique<CStampImage>(&record_, sizeof(record_), kDisplayMode, 0);
        if (!image->IsValid()) {
            image.reset();
            return 0;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        image.reset();
        return 0;
    }
}

int CStampManager::EnsureImage()
{
    if (image_)
        return 1;
    if (!CreateImage(image_))
        return 0;
    ShowBuiltInText();
    return 1;
}

void CStampManager::SetBuiltInTextSource(BuiltInTextSource source)
{
    builtInText_ = std::move(source);
    ShowBuiltInText();
}

void CStampManager::ShowBuiltInText()
{
    if (!image_)
        return;
    std::u16string text;
    // The id shares its bytes with Text and ImagePath, so for other stamps it is just their first
    // two characters; the Type and OwnText tests keep those from being looked up as an id.
    const LONG id = GetInt(TextResourceId);
    if (GetInt(Type) == kTypeBuiltInText && GetInt(OwnText) == 0 && id > 0 && builtInText_ && !builtInText_(id, text))
        text.clear();
    image_->SetPreviewText(text.empty() ? nullptr : text.c_str());
}

int CStampManager::AdjustFontItems()
{
    const std::u16string stored = GetItem(FaceName).GetText();
    std::u16string offered;
    ResolveStampFontFace(offered, stored.c_str());
    if (offered.empty() || offered == stored)
        return 1;
    try {
        return SetItem(CStampDataValue::FromText(offered.c_str()), FaceName);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CStampManager::SetItemAndMirror(const CStampDataValue& value, int item)
{
    if (!CStampWrapper::SetItem(value, item))
        return 0;
    if (image_ && !image_->SetItem(value, item))
        return 0;
    return 1;
}

int CStampManager::SyncPositionItems(int afterMove)
{
    if (IsTextStyle2Or3())
        return 1; // these layouts have no anchor
    if (!image_ || !image_->RenderOnDisplay())
        return 1;
    LONGLONG anchored = 0;
    if (!image_->GetAnchorOffset(anchored, GetInt(Position)))
        return 1;
    if (anchored == GetOffset() || GetInt(Style) != kStyleAnchored)
        return 1;
    // A scale, angle or offset change that leaves the anchor frees the stamp; other changes pull
    // the Offset back to the anchor. SetItemAndMirror is used because SetItem would come back
    // here.
    if (afterMove)
        return SetItemAndMirror(CStampDataValue::FromInt(kPositionFree), Position);
    return SetItemAndMirror(CStampDataValue::FromInt64(anchored), Offset);
}

int CStampManager::SetItem(const CStampDataValue& value, int item)
{
    try {
        if (item == Id)
            return SetItemAndMirror(value, item);
        if (item == Text) {
            if (!SetItemAndMirror(value, item) || !EnsureImage())
                return 0;
            // EnsureImage sets the text only on a new image, so an existing one needs it here,
            // before its fields are counted.
            ShowBuiltInText();
            int identity = 0, count = 0;
            bool ok = true;
            if (image_->GetFieldUsage(identity, count)) {
                ok = SetItemAndMirror(CStampDataValue::FromInt(identity), UsesIdentityFields) &&
                     SetItemAndMirror(CStampDataValue::FromInt(count), UsesCountField);
            }
            return ok ? SyncPositionItems(0) : 0;
        }
        if (!SetItemAndMirror(value, item))
            return 0;
        ShowBuiltInText();
        return SyncPositionItems(MovesTheStamp(item) ? 1 : 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

} // namespace Stamp
