// The web page control on the recording backend: creation and refusal, what the page posts
// reaching the host in order, hiding, and following the game window; and the default
// backend where no engine can show a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlWebBrowse.h"
#include "ZorUIMgr.h"
#include "platform/web/WebRecording.h"
#include "platform/window/Window.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWebBrowse;
using Ctl2D::CWebCtrl;

// Puts the recording backend in place of the default one for each test. The backend is declared
// first and so destroyed last, after root and the web controls below it, whose pages came from it.
class WebPages : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetWebBackend(&backend);
        // The flag is global and would carry over between tests; a value left at 1 would keep
        // pages hidden here.
        g_uiInputBlocked = 0;
        RECT whole{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
    }
    void TearDown() override {
        g_uiInputBlocked = 0;
        plat::SetWebBackend(nullptr);
    }
    // Returns null when Create refuses, after deleting the control itself. On success the control
    // hangs under root, and the tests do not delete it.
    CCtlWebBrowse* Make(const std::string& address) {
        auto* web = new CCtlWebBrowse;
        RECT r{100, 50, 500, 350};
        if (!web->Create(address.c_str(), &r, &root)) {
            delete web;
            return nullptr;
        }
        return web;
    }

    plat::RecordingWebBackend backend;
    test::ControlWorld world;
    CCtlStatic root;
};

// Notes what a host sees.
struct LoggingHost : CWebCtrl {
    std::vector<std::string> seen;
    void OnDocumentUrl(const std::string& text) override { seen.push_back("url " + text); }
    void OnDocumentComplete() override { seen.push_back("complete"); }
};

TEST_F(WebPages, CreationOpensThePageAtTheControlsScreenRectangle) {
    CCtlWebBrowse* web = Make("http://example.test/notice");
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(backend.pages.size(), 1u);
    const auto& page = backend.pages[0];
    EXPECT_EQ(page.rect.x, 100);
    EXPECT_EQ(page.rect.y, 50);
    // The control's rectangle gives edges while the page takes a size: 500 - 100 = 400 wide and
    // 350 - 50 = 300 high.
    EXPECT_EQ(page.rect.width, 400);
    EXPECT_EQ(page.rect.height, 300);
    ASSERT_EQ(page.navigations.size(), 1u);
    EXPECT_EQ(page.navigations[0].first, "http://example.test/notice");
    // The last address is known as soon as navigation is asked for; the current one needs the
    // update below, which delivers what the page has posted.
    EXPECT_EQ(std::string(web->GetHost()->LastAddress()), "http://example.test/notice");
    root.Update();
    EXPECT_EQ(std::string(web->GetHost()->CurrentAddress()), "http://example.test/notice")
        << "known once the document completes";
}

TEST_F(WebPages, AddressesThatDoNotFitAreRefusedAndNoPageIsOpened) {
    struct Case {
        std::size_t length;
        bool made;
    } cases[] = {{plat::kWebFieldSize - 1, true}, {plat::kWebFieldSize, false}, {100000, false}};
    for (const Case& c : cases) {
        // The backend keeps its records from one case to the next, so the growth in pages is
        // compared, not the total.
        const std::size_t before = backend.pages.size();
        CCtlWebBrowse* web = Make("http://" + std::string(c.length - 7, 'a'));
        EXPECT_EQ(web != nullptr, c.made) << c.length;
        EXPECT_EQ(backend.pages.size() - before, c.made ? 1u : 0u) << c.length;
    }
    backend.refuse = true;
    EXPECT_EQ(Make("http://example.test/"), nullptr) << "no page window: no control";
}

TEST_F(WebPages, EveryFrameDocumentPostsItsAddressAndOnlyTheTopLevelCompletes) {
    // Two frames beside the top document give three addresses but a single completion, which comes
    // last.
    backend.frameDocuments = 2;
    // The page holds a pointer to the host. Declared before the page, the host is destroyed after
    // it.
    LoggingHost host;
    auto page = backend.Create({}, std::string(), std::string(), &host);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(host.Navigate(*page, "http://a.test/", "user=x&pw=y"));
    EXPECT_TRUE(host.seen.empty()) << "posted, not sent";
    page->PumpPosted();
    EXPECT_EQ(host.seen,
              (std::vector<std::string>{"url http://a.test/", "url http://a.test/#frame0",
                                        "url http://a.test/#frame1", "complete"}));
    EXPECT_EQ(std::string(host.CurrentAddress()), "http://a.test/")
        << "the page's address, not its last frame's";
    EXPECT_EQ(backend.pages[0].navigations.back().second, "user=x&pw=y");

    // Empty address: nothing; post data too long: refused, the last address unchanged.
    const std::size_t before = backend.pages[0].navigations.size();
    EXPECT_TRUE(host.Navigate(*page, "", ""));
    // The address would fit; the post data, one character over the longest that does, is what
    // refuses the call. The checks after it show that neither the page nor the remembered address
    // was touched.
    EXPECT_FALSE(host.Navigate(*page, "http://b.test/", std::string(plat::kWebFieldSize, 'p')));
    EXPECT_EQ(backend.pages[0].navigations.size(), before);
    EXPECT_EQ(std::string(host.LastAddress()), "http://a.test/");
}

TEST_F(WebPages, ThePageHidesWhileBlockedHiddenOrDisabledAndFollowsTheGameWindow) {
    CCtlWebBrowse* web = Make("http://example.test/");
    ASSERT_NE(web, nullptr);
    const auto& page = backend.pages[0];
    // A page shows only if it is unblocked, visible and enabled. Each middle row breaks one of
    // these alone, so a failure names its condition, and the last row proves that none of them
    // sticks.
    struct Step {
        const char* what;
        bool blocked, visible, enabled, shown;
    } steps[] = {
        {"plain", false, true, true, true},           {"system screen", true, true, true, false},
        {"hidden", false, false, true, false},        {"disabled", false, true, false, false},
        {"all clear again", false, true, true, true},
    };
    for (const Step& s : steps) {
        g_uiInputBlocked = s.blocked ? 1 : 0;
        web->SetVisible(s.visible);
        web->SetEnabled(s.enabled);
        web->OnFrame();
        EXPECT_EQ(page.shown, s.shown) << s.what;
    }
    // The steps above may have moved the page already, so later counts are taken relative to this
    // one.
    const int moves = page.moves;
    web->OnFrame();
    EXPECT_EQ(page.moves, moves) << "still window: no move";
    // Shifts the game window's origin without touching the control. The next frame must move the
    // page once, to 100 + 30 = 130 and 50 + 40 = 90.
    backend.originX = 30;
    backend.originY = 40;
    web->OnFrame();
    EXPECT_EQ(page.moves, moves + 1);
    EXPECT_EQ(page.rect.x, 130);
    EXPECT_EQ(page.rect.y, 90);

    web->DestroyWindow();
    EXPECT_TRUE(page.destroyed);
    EXPECT_FALSE(web->HasPage());
}

TEST_F(WebPages, HidingTheControlOrAParentHidesThePageWithoutAFrame) {
    // A hidden tree gets no frames: the page must go at once.
    auto* frame = new CCtlStatic;
    RECT r{0, 0, 600, 400};
    ASSERT_TRUE(frame->Create(nullptr, &r, &root, -1));
    auto* web = new CCtlWebBrowse;
    RECT inner{10, 10, 300, 200};
    ASSERT_TRUE(web->Create("http://example.test/", &inner, frame));
    const auto& page = backend.pages.at(0);
    root.Update();
    ASSERT_TRUE(page.shown);
    // No update runs between this call and the check, so hiding has to travel down from the parent
    // to the page by itself. Showing again is left to the next update.
    frame->SetVisible(false);
    EXPECT_FALSE(page.shown) << "parent hidden";
    root.Update();
    EXPECT_FALSE(page.shown);
    frame->SetVisible(true);
    root.Update();
    EXPECT_TRUE(page.shown) << "back with the next frame";
    web->SetVisible(false);
    EXPECT_FALSE(page.shown) << "control hidden";
}

// The first page of this program on the default backend: no game window on a display.
TEST(WebWithoutEngine, ThePlaceStaysEmptyAndTheReasonIsGivenOnce) {
    plat::UseNullWindowBackend();
    // Null selects the default backend, so the calls below do not reach a recording one.
    plat::SetWebBackend(nullptr);
    LoggingHost host;
    auto page = plat::WebBackend().Create({0, 0, 10, 10}, "http://x.test/", "", &host);
    ASSERT_NE(page, nullptr) << "the control is still made";
    page->Show(true);
    page->PumpPosted();
    EXPECT_TRUE(host.seen.empty()) << "nothing loads";
    EXPECT_EQ(plat::WebBackend().TakeError(),
              "Web pages stay empty: the game window is not on an X display");
    // The first TakeError handed the message out, and a second page does not raise it again. The
    // check above therefore depends on no earlier page having used the message up in the same run.
    auto second = plat::WebBackend().Create({0, 0, 10, 10}, "http://x.test/", "", &host);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(plat::WebBackend().TakeError(), "");
}

} // namespace
