// Layout elements for the movie and the web page: built and registered, their required
// attributes, and values too long for their fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "2DControl/CtlMovie.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ZorUIMgr.h"
#include "platform/web/WebRecording.h"
#include "system/ClientConfig.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"

namespace {

using Ctl2D::CCtlMovie;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWebBrowse;

class MediaLayout : public ::testing::Test {
protected:
    // Set before a layout is built, so the pages its controls open are recorded in web.pages.
    void SetUp() override { plat::SetWebBackend(&web); }
    // Runs before the members are destroyed, so the pointer to web is withdrawn while web still
    // exists.
    void TearDown() override { plat::SetWebBackend(nullptr); }
    bool Build(const std::string& body) {
        std::filesystem::create_directories("Lay");
        // The stream closes at the end of the statement, so the reader sees the complete file.
        std::ofstream("Lay/m.xml", std::ios::binary) << "<Screen>" << body << "</Screen>";
        SetCurrentUIFolder("Lay\\");
        return ui.GetReader()->CreateScreen(&root, "Lay\\m.xml");
    }
    std::string ErrorOf(const std::string& body) {
        try {
            Build(body);
        } catch (const CZorException& e) {
            return e.what();
        }
        return {};
    }

    plat::RecordingWebBackend web; // outlives the pages the controls hold
    test::ScopedTempDir dir;
    test::ControlWorld world;
    CZorUIMgr& ui = world.ui;
    CCtlStatic root;
};

TEST_F(MediaLayout, MovieAndWebPageAreBuiltAndRegistered) {
    ASSERT_TRUE(Build("<Movie name='intro' x='10' y='20' w='320' h='240' moviename='a.avi'/>"
                      "<WebBrowse name='notice' x='5' y='6' w='400' h='300' "
                      "url='http://example.test/' background='never.an'/>"));
    auto* movie = dynamic_cast<CCtlMovie*>(ui.FindControl("intro"));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->Width(), 320);
    EXPECT_FALSE(movie->HasWorker()) << "no movie flag";
    auto* page = dynamic_cast<CCtlWebBrowse*>(ui.FindControl("notice"));
    ASSERT_NE(page, nullptr);
    // The layout does give a background, and it has no effect on this element.
    EXPECT_EQ(page->GetBackground(), nullptr) << "a web page has no picture";
    ASSERT_EQ(web.pages.size(), 1u);
    // The page was sent to its url during the build, with no frame or update needed.
    EXPECT_EQ(web.pages[0].navigations.at(0).first, "http://example.test/");
}

TEST_F(MediaLayout, RequiredAttributesAndOverLongValues) {
    EXPECT_EQ(ErrorOf("<Movie x='1' y='1' w='1' h='1' background='b.an'/>"),
              "xml error at moviename must exist");
    EXPECT_EQ(ErrorOf("<WebBrowse x='1' y='1' w='1' h='1'/>"), "xml error at url must exist");

    // An address that does not fit is refused and the layout fails with it.
    const std::string longUrl = "http://" + std::string(5000, 'u');
    EXPECT_FALSE(Build("<WebBrowse x='1' y='1' w='9' h='9' url='" + longUrl + "'/>"));
    // No page was opened for the refused layout, nor for the one above without a url.
    EXPECT_TRUE(web.pages.empty());

    // A movie name that does not fit still builds the control, with no worker.
    CClientConfig config;
    // With the flag on and a worker function set, the missing worker below is due to the name and
    // not to the flag, as it was in the first test.
    config.movieFlag = 1;
    Ctl2D::SetMovieWorker([](Ctl2D::MovieShared&) { return 0u; });
    ASSERT_TRUE(Build("<Movie name='long' x='1' y='1' w='9' h='9' moviename='" +
                      std::string(5000, 'm') + "'/>"));
    auto* movie = dynamic_cast<CCtlMovie*>(ui.FindControl("long"));
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->HasWorker());
    EXPECT_TRUE(movie->GetMovieName().empty());
    // The worker function is set for the whole process, so it is taken back before the next test.
    Ctl2D::SetMovieWorker(nullptr);
}

} // namespace
