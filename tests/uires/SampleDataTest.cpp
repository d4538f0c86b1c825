// The driver's sample style template and its resource modules agree: every
// page and dialog has its dialog template with an item for each control,
// every tooltip, caption and text is a string of the string module, and
// every page and control icon is an image of the image module.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/WinUser.h"
#include "tests/uires/UIResourcesFixture.h"
#include "uires/UIResourceUniv.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;
using namespace UIRes;

namespace {

// The control type of a static that shows a bitmap.
constexpr DWORD kBitmapStatic = 15;

INT_PTR QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

DWORD Attribute(const CUSTInfoBase& record, SHORT id, DWORD fallback = 0)
{
    DWORD value = fallback;
    record.GetAttribute(id, &value);
    return value;
}

class SampleDataTest : public UIResourcesFixture {
protected:
    void SetUp() override
    {
        UIResourcesFixture::SetUp();
        ASSERT_EQ(OpenSections("<f><F f=\"1\" t=\"0\"><E e=\"1\" D=\"t\"/></F></f>"), S_OK);
        ASSERT_EQ(templates.Initialize(printer, &uiPaths, engine.get(), 0), 1);
        ASSERT_EQ(resources.Initialize(&templates, &uiPaths), 1);
    }
    bool HasString(DWORD id)
    {
        std::u16string text;
        return resources.LoadString(id, text);
    }
    bool HasIcon(DWORD id)
    {
        HANDLE icon = resources.GetImage(id, IMAGE_ICON, 0, 0, 0);
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
        return icon != nullptr;
    }
    bool HasBitmap(DWORD id)
    {
        HBITMAP bitmap = resources.GetBitmap(id);
        if (bitmap)
            DeleteObject(bitmap);
        return bitmap != nullptr;
    }
    // Every message id of a message, its cases and their entries.
    void CheckMessage(CUSTMessageInfo& message, const std::string& where)
    {
        for (SHORT id : {USTAttr::CaptionId, USTAttr::TextId}) {
            const LONG value = static_cast<LONG>(Attribute(message, id));
            if (value > 0) {
                EXPECT_TRUE(HasString(value)) << where << " string " << value;
            }
        }
        USTConditionList append;
        message.GetConditionList(USTKind::AppendFunctionInfo, &append);
        for (const SUSTCondition& entry : append) {
            for (DWORD value : {entry.captionId, entry.textId})
                EXPECT_TRUE(value == 0 || HasString(value)) << where << " appended string " << value;
        }
        USTMessageList cases;
        message.GetChildMessages(&cases);
        for (auto& child : cases)
            CheckMessage(*child, where + " case");
    }

    CUIStyleTemplateManager templates;
    CUIResourceUniv resources;
};

} // namespace

TEST_F(SampleDataTest, PagesHaveTheirTemplatesAndIcons)
{
    for (const auto* pages : {&templates.DocumentPages(), &templates.DevicePages()}) {
        for (const auto& page : *pages) {
            WORD did = 0;
            ASSERT_TRUE(page->GetDialogID(&did));
            EXPECT_NE(FindResourceW(resources.GetStringModule(), MAKEINTRESOURCEW(did), RT_DIALOG), nullptr) << did;
            EXPECT_TRUE(HasIcon(Attribute(*page, USTAttr::IconId))) << did;
            EXPECT_NE(templates.FindDialogInfo(did, 0), nullptr) << "the layout of page " << did;
        }
    }
}

TEST_F(SampleDataTest, ControlsHaveTheirItemsStringsAndIcons)
{
    // Pages are child dialogs: they need a window to sit in.
    HWND host = CreateWindowExW(0, u"Static", u"host", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    for (const auto& dialog : templates.Dialogs()) {
        WORD did = 0;
        ASSERT_TRUE(dialog->GetDialogID(&did));
        HWND window = CreateDialogParamW(static_cast<HINSTANCE>(resources.GetStringModule()), MAKEINTRESOURCEW(did),
                                         host, QuietProc, 0);
        ASSERT_NE(window, nullptr) << "dialog template " << did << ": error " << GetLastError();
        ASSERT_FALSE(dialog->GetControls().empty()) << did;
        for (const auto& control : dialog->GetControls()) {
            const DWORD id = Attribute(*control, USTAttr::CtrlId);
            EXPECT_NE(GetDlgItem(window, static_cast<int>(id)), nullptr) << "control " << id << " of " << did;
            EXPECT_NE(Attribute(*control, USTAttr::Type), 0u) << "control " << id << " of " << did;
            if (DWORD tip = Attribute(*control, USTAttr::TooltipId)) {
                EXPECT_TRUE(HasString(tip)) << "tooltip " << tip;
            }
            // A bitmap static (type 15) shows a bitmap, every other
            // control an icon.
            if (DWORD image = Attribute(*control, USTAttr::ImageId)) {
                EXPECT_TRUE(Attribute(*control, USTAttr::Type) == kBitmapStatic ? HasBitmap(image) : HasIcon(image))
                    << "image " << image;
            }
            if (DWORD opened = Attribute(*control, USTAttr::OpenDid)) {
                EXPECT_NE(templates.FindDialogInfo(opened, Attribute(*control, USTAttr::Fid)), nullptr) << opened;
            }
        }
        DestroyWindow(window);
    }
    DestroyWindow(host);
}

TEST_F(SampleDataTest, MessagesHaveTheirStrings)
{
    std::set<DWORD> ids;
    for (const auto& message : templates.Messages()) {
        const DWORD mid = Attribute(*message, USTAttr::Mid);
        EXPECT_TRUE(ids.insert(mid).second) << "message " << mid << " twice";
        CheckMessage(*message, "message " + std::to_string(mid));
    }
    EXPECT_TRUE(ids.count(120) && ids.count(121)) << "the messages the driver models raise";
}

// A message's caption names what it is about: the questions of the
// maintenance buttons are not captioned as the stamp dialogs' messages are.
TEST_F(SampleDataTest, MessagesAreCaptionedByTheirSubject)
{
    struct Case {
        DWORD mid;
        const char* caption;
    };
    const Case cases[] = {{20, "Maintenance"}, {26, "Maintenance"}, {36, "Maintenance"}, {37, "Maintenance"},
                          {80, "Maintenance"}, {81, "Maintenance"}, {8, "Stamp"},        {103, "Stamp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("message " + std::to_string(c.mid));
        const CUSTMessageInfo* found = nullptr;
        for (const auto& message : templates.Messages()) {
            if (Attribute(*message, USTAttr::Mid) == c.mid)
                found = message.get();
        }
        ASSERT_NE(found, nullptr);
        std::u16string caption;
        ASSERT_TRUE(resources.LoadString(Attribute(*found, USTAttr::CaptionId), caption));
        EXPECT_EQ(zq::WideToUtf8(caption), c.caption);
    }
}

// The hover help popup finds in the string module its window, the picture
// before its text and the size and face of its font.
TEST_F(SampleDataTest, TheHoverPopupHasItsWindowPictureAndFont)
{
    HMODULE strings = resources.GetStringModule();
    EXPECT_NE(FindResourceW(strings, MAKEINTRESOURCEW(7800), RT_DIALOG), nullptr);
    HRSRC picture = FindResourceW(strings, MAKEINTRESOURCEW(7801), RT_BITMAP);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(SizeofResource(strings, picture), 40u);
    std::u16string size;
    ASSERT_TRUE(resources.LoadString(7805, size));
    EXPECT_GT(std::stoi(zq::WideToUtf8(size)), 0);
    std::u16string face;
    ASSERT_TRUE(resources.LoadString(7806, face));
    EXPECT_FALSE(face.empty());
}
