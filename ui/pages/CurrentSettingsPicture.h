// The pictures that draw a current-settings list: the popup's and the
// pages' list, the page line's copy of it and the shorter finishing list.
// They draw in the dialog's paint; loading a value only asks for a repaint.
#pragma once

#include <vector>

#include "ui/framework/controls/Static.h"
#include "ui/pages/CurrentSettingsList.h"

class IUIResource;

namespace UIProc {

// Draws the lines into the rectangle of the device context: headings in
// bold blue, labels in bold with the value after them, the separator across.
void PaintCurrentSettingsLines(HDC dc, const RECT& client, const std::vector<SCurrentSettingsLine>& lines,
                               IUIResource& resources, bool rightToLeft);

// The lines alone, drawn straight into the context (mirrored for a
// right-to-left window), on whatever the context holds.
void DrawCurrentSettingsLines(HDC dc, const RECT& client, const std::vector<SCurrentSettingsLine>& lines,
                              IUIResource& resources, bool rightToLeft);
// The height of a line in the list's normal font, and the top of line
// `number` (from 1) of that height.
LONG CurrentSettingsLineHeight(HDC dc, IUIResource& resources);
LONG CurrentSettingsLineTop(const RECT& client, int number, LONG height);

class CCurrentSettingsPicture : public CStatic {
public:
    using CStatic::CStatic;

    int OnInit() override;
    int OnDestroy() override;
    void OnPaint() override;
    void LoadValue() override;
    // Draws the list into the device context of the control.
    void PaintInto(HDC dc);

    // The lines the picture shows now; empty without the collaborators.
    std::vector<SCurrentSettingsLine> CurrentLines();

protected:
    virtual CurrentSettingsListKind ListKind() const { return CurrentSettingsListKind::Full; }

private:
    RECT client_{0, 0, 0, 0};
};

class CCurrentSettingsPicturePage : public CCurrentSettingsPicture {
public:
    using CCurrentSettingsPicture::CCurrentSettingsPicture;
};

class CCurrentSettingsPictureForFinishing : public CCurrentSettingsPicture {
public:
    using CCurrentSettingsPicture::CCurrentSettingsPicture;

protected:
    CurrentSettingsListKind ListKind() const override { return CurrentSettingsListKind::Finishing; }
};

} // namespace UIProc
