// The bulletin strip: three runs of a text and hiding, restarts, empty texts, and when the
// core hands it texts.
#include <gtest/gtest.h>

#include <string>

#include "companion/BulletinDlg.h"
#include "tests/companion/DialogFixture.h"

namespace {

using comptest::DialogTest;

class BulletinTest : public DialogTest {
protected:
    CBulletinDlg& Strip() { return *core->GetBulletin(); }
    // Ticks until the strip stops; how many it took.
    int RunOut(int limit) {
        int ticks = 0;
        while (Strip().IsRunning() && ticks < limit) {
            Strip().OnTimer(CBulletinDlg::kTimerId);
            ++ticks;
        }
        return ticks;
    }
    static CMsg Bulletin(const std::string& text) {
        CMsg msg;
        msg.ID(2016) << text;
        return msg;
    }
};

TEST_F(BulletinTest, ATwentyByteTextRunsThreeTimesAndHides) {
    Strip().SetText("01234567890123456789");
    EXPECT_TRUE(Strip().IsWindowVisible());
    EXPECT_EQ(Strip().GetTextWidth(), 140.0f);
    // From 384 down by 1.5 until below -140: 350 ticks a pass.
    for (int i = 0; i < 349; ++i) {
        Strip().OnTimer(CBulletinDlg::kTimerId);
    }
    EXPECT_EQ(Strip().GetPassCount(), 0);
    Strip().OnTimer(CBulletinDlg::kTimerId);
    EXPECT_EQ(Strip().GetPassCount(), 1);
    EXPECT_EQ(Strip().GetX(), 384.0f);
    // A second text restarts the count.
    Strip().SetText(plat::Gbk("新公告"));
    EXPECT_EQ(Strip().GetPassCount(), 0);
    EXPECT_EQ(Strip().GetTextWidth(), 42.0f) << "two bytes a character";
    // An empty text changes nothing.
    Strip().SetText("");
    EXPECT_STREQ(Strip().GetText(), plat::Gbk("新公告"));
    EXPECT_EQ(RunOut(10000), 3 * 285);
    EXPECT_FALSE(Strip().IsWindowVisible());
    Strip().SetText("");
    EXPECT_FALSE(Strip().IsWindowVisible());
}

TEST_F(BulletinTest, TheCoreHandsTextsOnlyWhileShownAndWanted) {
    Road();
    const std::string longText(2000, 'a');
    CMsg big = Bulletin(longText);
    core->OnNetMessage(big);
    EXPECT_EQ(std::string(Strip().GetText()).size(), 1023u);
    core->SetNoticeEnabled(0);
    CMsg off = Bulletin("off");
    core->OnNetMessage(off);
    EXPECT_NE(std::string(Strip().GetText()), "off");
    core->SetNoticeEnabled(1);
    core->ToggleMinimize(); // hidden
    CMsg hidden = Bulletin("hidden");
    core->OnNetMessage(hidden);
    EXPECT_NE(std::string(Strip().GetText()), "hidden");
    core->ToggleMinimize();
    CMsg shown = Bulletin("shown");
    core->OnNetMessage(shown);
    EXPECT_EQ(std::string(Strip().GetText()), "shown");
}

} // namespace
