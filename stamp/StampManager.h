// The current stamp record of one stamp slot, with its preview image kept in
// step and the offset of an anchored stamp kept at its anchor.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "stamp/StampImage.h"

namespace Stamp {

class CStampManager : public CStampWrapper {
public:
    explicit CStampManager(int slot);
    ~CStampManager() override;
    CStampManager(const CStampManager&) = delete;
    CStampManager& operator=(const CStampManager&) = delete;

    int SetItem(const CStampDataValue& value, int item) override;
    // A new display-mode image over a copy of the current record.
    virtual int CreateImage(std::unique_ptr<CStampImage>& image);

    int SetItemAndMirror(const CStampDataValue& value, int item);
    int SyncPositionItems(int afterMove);

    int slot() const { return slot_; }
    CStampImage* image() const { return image_.get(); }
    // For the stamp dialogs: the manager's own image, made when missing.
    int EnsureImage();
    // Where the texts of built-in stamps come from: the text of a resource
    // id, false when there is none. The image then draws and lays out a
    // built-in stamp by its text, not by the id its record holds.
    using BuiltInTextSource = std::function<bool(LONG id, std::u16string& text)>;
    void SetBuiltInTextSource(BuiltInTextSource source);
    // A face the display does not offer is replaced by the one it draws with
    // instead, so that the record names what the preview shows. 1 unless the
    // record refused the face.
    int AdjustFontItems();

private:
    // Gives the image the text of a built-in stamp, or none for a stamp of
    // its own text or picture.
    void ShowBuiltInText();

    BuiltInTextSource builtInText_;
    std::unique_ptr<CStampImage> image_;
    SStampSet record_;
    int slot_;
};

} // namespace Stamp
