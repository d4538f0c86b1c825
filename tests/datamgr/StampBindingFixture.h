// A validating engine over a small stamp model, the two stamp managers and
// the data manager's binding attached to them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datamgr/CoreStampPage.h"
#include "stamp/StampManager.h"
#include "tests/settings/ValidatorFixture.h"
#include "tests/stamp/StampTestSupport.h"

namespace zq::test {

// Element 7 of the colour function carries its own components; element
// 12000 of the id function (a user stamp) recommends red; slot 1 offers no
// edited stamp (its element 9999 is hidden). Element 2 of function 2
// recommends a scale, for changes made by the dependency pass.
inline std::string StampModelSections()
{
    const std::string slot0 =
        ListFunction(6, {1, 2}, 2) +
        "<F f=\"2\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"><R><E f=\"47\"><V>80</V></E></R></E></F>"
        "<F f=\"40\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"3\"/><E e=\"9999\"/>"
        "<E e=\"12000\"><R><E f=\"51\" e=\"4\"/></R></E></F>"
        "<F f=\"41\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"63\">DRAFT</S></E></F>"
        "<F f=\"42\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"260\">C:\\stamps\\logo.png</S></E></F>" +
        ListFunction(43, {1, 2, 3}, 2) + ListFunction(44, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50, 51}, 2) +
        IntFunction(45, -5000, 5000, 0) + IntFunction(46, -5000, 5000, 0) + IntFunction(47, 1, 400, 100) +
        IntFunction(48, 0, 100, 100) + IntFunction(49, -180, 180, 0) +
        "<F f=\"50\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"31\">DejaVu Sans</S></E></F>"
        "<F f=\"51\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"2\"/><E e=\"3\"/><E e=\"4\"/>"
        "<E e=\"7\" R=\"10\" G=\"20\" B=\"30\"/></F>" +
        ListFunction(52, {0, 1}, 0) + ListFunction(66, {0, 1}, 1) + ListFunction(67, {0, 1, 2}, 1) +
        ListFunction(69, {0, 1}, 0) + ListFunction(70, {0, 1}, 0) + ListFunction(71, {0, 1}, 0) +
        ListFunction(72, {0, 1}, 0);
    const std::string slot1 = "<F f=\"411\" t=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"9999\" S=\"f\"/></F>"
                              "<F f=\"412\" t=\"4\"><E e=\"0\" D=\"t\"><S g=\"63\">COPY</S></E></F>" +
                              ListFunction(413, {1, 2, 3, 50, 51}, 2) + IntFunction(414, 1, 400, 100) +
                              IntFunction(416, -180, 180, 0) + ListFunction(418, {0, 1, 3, 4}, 0) +
                              ListFunction(434, {0, 1, 2}, 0) + ListFunction(439, {1, 2, 3}, 2) +
                              ListFunction(440, {0, 1}, 0);
    // The dependency pass applies recommendations in priority order.
    return "<f>" + slot0 + slot1 + IntFunction(114, 0, 65535, 1033) + "</f><y><F f=\"2\"/><F f=\"47\"/></y>";
}

class StampBindingFixture : public ValidatorFixture {
protected:
    void SetUp() override { ASSERT_EQ(OpenSections(StampModelSections()), S_OK); }
    void TearDown() override
    {
        if (engine)
            engine->SetCoreStamp(nullptr);
    }

    // The data manager's binding over both managers.
    void AttachLive(std::unique_ptr<ConvDev::CCoreStampCommon> made = nullptr)
    {
        binding = made ? std::move(made) : std::make_unique<ConvDev::CCoreStampPage>(0);
        ASSERT_EQ(binding->Attach(engine.get(), &manager0, &manager1), 1);
    }
    // A converter's binding: no managers, both slots.
    void AttachConverter()
    {
        binding = std::make_unique<ConvDev::CCoreStampPage>(1);
        ASSERT_EQ(binding->Attach(engine.get(), nullptr, nullptr), 1);
    }

    void SetInt(DWORD functionId, LONG value)
    {
        ASSERT_EQ(engine->SetIntValue(functionId, value, nullptr, 0), S_OK) << "function " << functionId;
    }
    LONG Int(DWORD functionId)
    {
        LONG value = -99999;
        EXPECT_EQ(engine->GetIntValue(functionId, &value, nullptr, nullptr, 0), S_OK) << "function " << functionId;
        return value;
    }
    std::u16string Text(DWORD functionId)
    {
        WCHAR buffer[512] = {};
        EXPECT_EQ(engine->GetStringValue(functionId, buffer, 512, nullptr, 0), S_OK) << "function " << functionId;
        return buffer;
    }

    ScopedEnv user{"ZQ_USER", "alice"};
    Stamp::CStampManager manager0{0};
    Stamp::CStampManager manager1{1};
    std::unique_ptr<ConvDev::CCoreStampCommon> binding;
};

} // namespace zq::test
