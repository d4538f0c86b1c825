// Shared fixture of the window-system tests: the test resource module, a
// recording dialog procedure and clean scripts per test.
#pragma once

#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiDriver.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zq::test {

constexpr int kControlsDialog = 100;
constexpr int kPageDialog = 200;

struct SeenMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message a recording dialog procedure saw, and an optional hook that
// decides its answer.
struct DialogRecorder {
    std::vector<SeenMessage> seen;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> hook;
    static inline DialogRecorder* creating = nullptr;

    static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG)
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* self = reinterpret_cast<DialogRecorder*>(GetWindowLongPtrW(hwnd, DWLP_USER));
        if (!self)
            self = creating; // messages before WM_INITDIALOG
        if (!self)
            return FALSE;
        self->seen.push_back({message, wParam, lParam});
        return self->hook ? self->hook(hwnd, message, wParam, lParam) : (message == WM_INITDIALOG);
    }

    // WM_COMMAND notifications (id, code) in the order they came.
    std::vector<std::pair<int, int>> Commands() const
    {
        std::vector<std::pair<int, int>> out;
        for (const SeenMessage& m : seen)
            if (m.message == WM_COMMAND)
                out.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
        return out;
    }
    void Clear() { seen.clear(); }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = dlopen(ZQ_BUILD_LIB_DIR "/libzquitestres.so", RTLD_NOW);
        ASSERT_NE(module_, nullptr) << dlerror();
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        SetThreadUILanguage(0);
    }
    void TearDown() override
    {
        for (HWND w : created_)
            if (IsWindow(w))
                DestroyWindow(w);
        zq::ui::ClearScripts();
        zq::ui::ClearMessageBoxes();
        if (module_)
            dlclose(module_);
    }
    // Declared before the windows so that it outlives them.
    DialogRecorder rec;

    HINSTANCE Module() const { return static_cast<HINSTANCE>(module_); }

    // The controls dialog, modeless, with the recorder as its procedure.
    HWND OpenControls(DialogRecorder& recorder, HWND parent = nullptr)
    {
        DialogRecorder::creating = &recorder;
        HWND dialog = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kControlsDialog), parent, DialogRecorder::Proc,
                                         reinterpret_cast<LPARAM>(&recorder));
        DialogRecorder::creating = nullptr;
        created_.push_back(dialog);
        ShowWindow(dialog, SW_SHOW);
        return dialog;
    }

    HWND Track(HWND w)
    {
        created_.push_back(w);
        return w;
    }

private:
    void* module_ = nullptr;
    std::vector<HWND> created_;
};

} // namespace zq::test
