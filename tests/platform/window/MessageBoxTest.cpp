/*
 * Checks where a message box's text ends up when no person can answer it. One test installs a sink
 * and reads back the raw arguments; the others capture stderr, choosing the route through the
 * window backend and the ZOR_MESSAGEBOX variable. Sink, backend and environment are shared by the
 * process, so each test sets what it depends on before calling MessageBoxA.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/ScopedEnv.h"
#include "platform/text/Gbk.h"
#include "platform/window/MessageBox.h"
#include "platform/window/WindowSdl.h"

namespace {

using namespace plat;

using plat::ScopedEnv;

TEST(MessageBox, SinkRecordsTheGbkTexts) {
    std::string text;
    std::string caption;
    uint32_t type = 0;
    SetMessageBoxSink([&](const std::string& t, const std::string& c, uint32_t ty) {
        text = t;
        caption = c;
        type = ty;
        return IDOK;
    });
    EXPECT_EQ(MessageBoxA(nullptr, Gbk("与服务器连接中断!"), "Exception", MB_OK | MB_ICONERROR),
              IDOK);
    // The sink holds references to this test's locals, so it is removed before they go out of
    // scope.
    SetMessageBoxSink({});
    // Eight characters of two GBK bytes each, then the ASCII '!': 17 bytes, passed on without
    // conversion.
    EXPECT_EQ(text, "\xD3\xEB\xB7\xFE\xCE\xF1\xC6\xF7\xC1\xAC\xBD\xD3\xD6\xD0\xB6\xCF\x21");
    EXPECT_EQ(caption, "Exception");
    EXPECT_EQ(type, MB_ICONERROR);
}

TEST(MessageBox, StderrModeWritesOneUtf8Line) {
    ScopedEnv mode("ZOR_MESSAGEBOX", "stderr");
    testing::internal::CaptureStderr();
    const int result =
        MessageBoxA(nullptr, Gbk("不能创建窗口!\n错误 : 0x00000005"), Gbk("提示"), MB_OK);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, IDOK);
    // The line break inside the text becomes a space, so one box stays one line.
    EXPECT_EQ(out, "提示: 不能创建窗口! 错误 : 0x00000005\n");
}

TEST(MessageBox, NullBackendNeverOpensARealBox) {
    UseNullWindowBackend();
    ScopedEnv mode("ZOR_MESSAGEBOX", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "headless", "caption", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: headless\n");
}

// The text reaches stderr once whether or not a real box could be shown.
TEST(MessageBox, RealBoxModeWritesTheTextToStderrToo) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "video is up: a real box would open on its display";
    }
    UseSdlWindowBackend();
    ScopedEnv mode("ZOR_MESSAGEBOX", nullptr);
    ScopedEnv display("DISPLAY", nullptr); // no display: the real box fails at once
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    const int result = MessageBoxA(nullptr, "text", "caption", MB_OK);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, IDOK);
    const auto first = out.find("caption: text\n");
    EXPECT_NE(first, std::string::npos) << out;
    // Searching again from first + 1 proves the line occurs once, while still allowing other
    // output around it.
    EXPECT_EQ(out.find("caption: text\n", first + 1), std::string::npos) << out;
}

} // namespace
