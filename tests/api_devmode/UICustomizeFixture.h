// Customisation handles on the sample printers: the ZQDI2 fixture's driver
// and data managers, with the calls of the customisation export by type.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "api/devmode/DRVUICustomize.h"
#include "api/devmode/UICFHandle.h"
#include "datamgr/DataManagerCommon.h"
#include "tests/api_devmode/ZQDI2Fixture.h"

namespace zq::test {

// The helpers turn the one dispatch function of the customisation API, whose meaning depends on a
// type number, into typed calls. OpenHandle records each handle it opens in handles_, and TearDown
// closes what is still listed there. A test that closes a handle itself has to report it through
// Closed, or it would be closed a second time. ModelValue and SetModelValue go round the dispatch
// function to the handle's data manager, so that tests can compare customize values with the
// model's own elements.
class UICustomizeFixture : public ZQDI2Fixture {
protected:
    static constexpr uint32_t kDevmodeSize = 4080;

    void TearDown() override
    {
        // The handles are closed before the base fixture is torn down, while the driver and
        // printers they were opened on are still set up.
        for (void* handle : handles_) {
            Call(handle, DRVUI_CUSTOMIZE_CLOSE);
        }
        ZQDI2Fixture::TearDown();
    }

    static uint32_t Call(void* handle, uint32_t type, uint32_t id = 0, uintptr_t value = 0, uint32_t valueSize = 0,
                         void* buffer = nullptr, uint32_t* bufferSize = nullptr, void* data = nullptr,
                         int32_t* dataSize = nullptr)
    {
        return DevmodeAPI::DispatchDRVUICustomizeFunc(handle, type, id, value, valueSize, buffer, bufferSize, data,
                                                      dataSize);
    }

    // Type 0 on the printer's name; the handle is closed at the end of the
    // test. Null when the open failed.
    void* OpenHandle(const char16_t* printerName, uint32_t mode = DRVUI_CUSTOMIZE_OPEN_REBUILT_DEFAULT,
                     void* data = nullptr, int32_t* dataSize = nullptr, uint32_t* result = nullptr)
    {
        void* handle = nullptr;
        uint32_t size = DRVUI_CUSTOMIZE_HANDLE_BUFFER_SIZE;
        // The size is in bytes and includes the terminator: "Ink Printer" has 11 characters and
        // gives (11 + 1) * 2 = 24.
        const auto nameBytes = static_cast<uint32_t>((std::char_traits<char16_t>::length(printerName) + 1) * 2);
        const uint32_t opened = Call(nullptr, DRVUI_CUSTOMIZE_OPEN, mode, reinterpret_cast<uintptr_t>(printerName),
                                     nameBytes, &handle, &size, data, dataSize);
        // The result is handed out before the handle is judged, so a test of a refused open gets
        // the answer code along with the null handle.
        if (result != nullptr) {
            *result = opened;
        }
        if (opened == DRVUI_CUSTOMIZE_OK && handle != nullptr) {
            handles_.push_back(handle);
            return handle;
        }
        return nullptr;
    }
    void* OpenHandle(DriverLine line) { return OpenHandle(DriverInstallation::PrinterName(line)); }
    // The handle was closed by the test itself.
    void Closed(void* handle) { std::erase(handles_, handle); }

    static const DevmodeAPI::UICFHandle& HandleRecord(void* handle)
    {
        return *static_cast<const DevmodeAPI::UICFHandle*>(handle);
    }
    // The settings model of the handle, as the handle's data manager holds it.
    static DWORD ModelValue(void* handle, DWORD functionId)
    {
        // The number is the model's element, not the customize value: after customize value 1 is
        // set for id 1, this reads 2 from function 26.
        return HandleRecord(handle).dataManager->GetItemValue(functionId);
    }
    static void SetModelValue(void* handle, DWORD functionId, DWORD value)
    {
        ASSERT_EQ(1, HandleRecord(handle).dataManager->SetItemValue(functionId, value)) << functionId;
    }

    // Type 5; the result goes to *result when asked for.
    static uint32_t CustomValue(void* handle, uint32_t id, uint32_t* result = nullptr)
    {
        // If the call fails without writing, the caller gets this start value back.
        uint32_t value = 0xFFFFFFFF;
        uint32_t size = sizeof value;
        const uint32_t read = Call(handle, DRVUI_CUSTOMIZE_GET_VALUE, id, 0, 0, &value, &size);
        // Asking for the result also switches off the success check, which is how tests read ids
        // that are expected to be refused.
        if (result != nullptr) {
            *result = read;
        } else {
            EXPECT_EQ(DRVUI_CUSTOMIZE_OK, read) << id;
        }
        return value;
    }
    static uint32_t SetCustomValue(void* handle, uint32_t id, uint32_t value)
    {
        return Call(handle, DRVUI_CUSTOMIZE_SET_VALUE, id, value, 4);
    }
    // Types 3 and 4 through the size call.
    static std::vector<uint32_t> List(void* handle, uint32_t id, uint32_t type = DRVUI_CUSTOMIZE_LIST_SELECTABLE)
    {
        // Sizes are in bytes, so an answer of 8 makes room for two values of 4 bytes each.
        uint32_t size = 0;
        EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL, Call(handle, type, id, 0, 0, nullptr, &size)) << id;
        std::vector<uint32_t> values(size / 4);
        EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, type, id, 0, 0, values.data(), &size)) << id;
        return values;
    }
    // Type 7 through the size call.
    static std::u16string ValueName(void* handle, uint32_t id, uint32_t value)
    {
        uint32_t size = 0;
        EXPECT_EQ(DRVUI_CUSTOMIZE_SIZE_SMALL,
                  Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, id, value, 4, nullptr, &size));
        // Without this guard a failed size call would lead to an empty string, on which back() and
        // pop_back() are undefined.
        if (size < 2) {
            ADD_FAILURE() << "no name of " << id << " " << value;
            return u"";
        }
        // The filler is not zero, so the check for the terminator below proves that the call wrote
        // the last character itself.
        std::u16string text(size / 2, u'\xFFFF');
        EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_GET_VALUE_NAME, id, value, 4, text.data(), &size));
        EXPECT_EQ(u'\0', text.back()) << "terminated";
        text.pop_back();
        return text;
    }
    // The handle's DEVMODE through type 2.
    static std::vector<BYTE> Devmode(void* handle)
    {
        std::vector<BYTE> buffer(kDevmodeSize);
        uint32_t size = kDevmodeSize;
        EXPECT_EQ(DRVUI_CUSTOMIZE_OK, Call(handle, DRVUI_CUSTOMIZE_GET_DEVMODE, 0, 0, 0, buffer.data(), &size));
        return buffer;
    }
    static uint32_t ApplyDevmode(void* handle, const void* devmode, uint32_t size)
    {
        return Call(handle, DRVUI_CUSTOMIZE_SET_DEVMODE, 0, reinterpret_cast<uintptr_t>(devmode), size);
    }

    std::vector<void*> handles_;
};

} // namespace zq::test
