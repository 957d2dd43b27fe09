// The new-character dialog: arrows step and wrap, row texts and 1015 bytes by sex, the
// preview rebuilt, resized or dressed, 1016 closes, Esc does not.
#include <gtest/gtest.h>

#include "2DControl/CtlAvtShow.h"
#include "character/Avatar.h"
#include "data/PlayerInfo.h"
#include "state/dialog/NewPlayerDlg.h"
#include "system/Skeleton.h"
#include "tests/state/dialog/DialogFixture.h"

namespace dlgtest {
namespace {

// A dialog is opened for one sex, its arrows are fired by control name, and the six choices are
// followed to the places they reach: the row labels, the 1015 request and the record and avatar of
// the preview. OK sends the request but leaves the dialog open. The reply 1016 is what sets
// characterCreated and closes it.
class NewPlayerDlgTest : public DialogWorld {
protected:
    CNewPlayerDlg* OpenFor(uint8_t sex) { return Open(new CNewPlayerDlg("Neo", sex)); }
    Ctl2D::CCtlAvtShow* Preview() const {
        return dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("Avtar"));
    }
    // The control name is side plus row, so ("right", 1, 2) fires "right1" twice. With times 0
    // nothing fires, which leaves a row at its starting choice.
    void Click(const char* side, int row, int times = 1) {
        for (int i = 0; i < times; ++i) {
            Fire(std::string(side) + std::to_string(row));
        }
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int r = 0; r < CNewPlayerDlg::kRows; ++r) {
            rows.push_back(Text("Label" + std::to_string(r)));
        }
        return rows;
    }
};

TEST_F(NewPlayerDlgTest, ArrowsStepAndWrap) {
    auto* d = OpenFor(1);
    std::vector<int> skins;
    for (int i = 0; i < 5; ++i) {
        Click("left", 0);
        skins.push_back(d->Choice(0));
    }
    // Skin starts at 0 of three choices, so the first step left wraps to 2, and the fourth wraps
    // again.
    EXPECT_EQ(skins, (std::vector<int>{2, 1, 0, 2, 1}));
    Click("right", 1, 2); // shape from 1 wraps past 2 to 0
    EXPECT_EQ(d->Choice(1), 0);
    // The last row has two choices, so either arrow switches to the other one.
    Click("left", 5);
    EXPECT_EQ(d->Choice(5), 1);
    Click("right", 5);
    EXPECT_EQ(d->Choice(5), 0);
}

TEST_F(NewPlayerDlgTest, RowTextsAndTheRequestBySexAndChoice) {
    struct Case {
        uint8_t sex;
        int rightClicks[6];
        std::vector<std::string> rows;
        uint8_t skin, shape;
        int32_t items[4];
    };
    // Skin choices 0, 1, 2 travel as 0, 2, 3, while shape travels as the choice itself and starts
    // at 1: two clicks right go 1, 2, 0 and send 0. The last four rows each choose between two
    // item ids that depend on the sex.
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0, 0}, {"正常", "正常", "红发", "白色运动短衫", "迷彩休闲裤", "红色鞋子"},
         0, 1, {900002, 900003, 900004, 900006}},
        {1, {1, 1, 1, 1, 1, 1}, {"褐色", "丰满", "蓝发", "红色运动短衫", "黑色休闲裤", "蓝色鞋子"},
         2, 2, {900013, 900014, 900015, 900016}},
        {0, {2, 2, 0, 1, 0, 1}, {"浅黑", "偏瘦", "长发", "蓝色上衣", "白色短裤", "浅色套鞋"},
         3, 0, {900008, 900018, 900010, 900020}},
        {0, {0, 0, 1, 0, 1, 0}, {"正常", "正常", "短发", "白色上衣", "红色短裤", "深色套鞋"},
         0, 1, {900017, 900009, 900019, 900012}},
    };
    for (const Case& c : cases) {
        OpenFor(c.sex);
        for (int r = 0; r < 6; ++r) {
            Click("right", r, c.rightClicks[r]);
        }
        EXPECT_EQ(Rows(), c.rows) << int(c.sex);
        // Drops whatever was sent earlier, by this dialog or the previous case, so that the count
        // below is OK's alone.
        ClearSent();
        Fire("OK");
        ASSERT_EQ(net->sent.size(), 1u);
        EXPECT_EQ(net->flags.back(), 0);
        Bytes want;
        // Two bytes and four 32-bit ids make 18 bytes; neither the nickname nor the sex is part of
        // the request.
        want.U8(c.skin).U8(c.shape);
        for (int32_t item : c.items) {
            want.U32(static_cast<uint32_t>(item));
        }
        EXPECT_EQ(SentBody(1015), want.b) << int(c.sex);
    }
}

TEST_F(NewPlayerDlgTest, ThePreviewFollowsTheChoices) {
    auto* d = OpenFor(0);
    EXPECT_EQ(Text("nick"), "Neo");
    const CPlayerInfo& rec = d->Preview();
    EXPECT_EQ(rec.equippedItems[0], 900007); // face and hands by sex
    EXPECT_EQ(rec.equippedItems[4], 900011);
    EXPECT_EQ(rec.equippedItems[6], kEmptyItem);
    EXPECT_EQ(Preview()->m_pitch, -30.0f);
    EXPECT_EQ(Preview()->m_yaw, -10.0f);
    EXPECT_EQ(Preview()->m_action, 3);

    // Skin builds a new avatar; the others change the one shown.
    CAvatar* first = Preview()->GetMainModel();
    ASSERT_NE(first, nullptr);
    Click("right", 1); // shape 2: female 100 / 90
    EXPECT_EQ(Preview()->GetMainModel(), first);
    // Shape 2 is 100/90 - 1, about 0.111 larger, but the head takes only 0.2725 of that: its y
    // scale becomes about 1.0303.
    const float d2 = 100.0f / 90.0f - 1.0f;
    EXPECT_NEAR(first->FindBone("Bip01_Head")->displayScale.y, 0.2725275f * d2 + 1, 1e-5);
    // Row 3, the top, lands in slot 2 of the record.
    Click("right", 3);
    EXPECT_EQ(d->Preview().equippedItems[2], 900018);
    Click("right", 0);
    EXPECT_EQ(d->Preview().skinTone, 2);
    // The avatar in first has been replaced by now, so the pointer is not used after this click.
    EXPECT_NE(Preview()->GetMainModel(), nullptr);
    // The viewing angle has to survive the exchange of the avatar.
    EXPECT_EQ(Preview()->m_pitch, -30.0f);

    OpenFor(1);
    EXPECT_EQ(dynamic_cast<CNewPlayerDlg*>(dlg.get())->Preview().equippedItems[0], 900001);
    EXPECT_EQ(dynamic_cast<CNewPlayerDlg*>(dlg.get())->Preview().equippedItems[4], 900005);
}

TEST_F(NewPlayerDlgTest, OkTwiceSendsTwiceAndOnly1016Closes) {
    auto* d = OpenFor(1);
    Fire("OK");
    Fire("OK");
    EXPECT_EQ(CountSent(1015), 2);
    d->OnEscape();
    Step();
    EXPECT_FALSE(d->IsClosed());
    // Another message id must leave the flag alone.
    Hand(d, MsgOf(1001, {}));
    EXPECT_EQ(config->characterCreated, 0);
    Hand(d, MsgOf(1016, {}));
    EXPECT_EQ(config->characterCreated, 1);
    CloseFrames();
    EXPECT_TRUE(d->IsClosed());
}

} // namespace
} // namespace dlgtest
