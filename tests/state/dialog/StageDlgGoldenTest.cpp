// What a player sees of the stage result dialog at the end of a run: five rows revealed
// with their stage marks, the own row passing all five, the counted experience and
// "YouWin" (OpenGL device under Xvfb, the fixture's clocks, stepped by the test only).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "state/match/StatisticStageDlg.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/GoldenWindow.h"

namespace dlgtest {
namespace {

class StageDlgGolden : public test::GoldenWorld<DialogWorld> {
protected:
    void SetUp() override {
        GoldenWorld::SetUp();
        if (IsSkipped()) {
            return;
        }
        SetCurrentArc("Datas\\UI.bin");
        pictures->LoadPics("MatchStatisStage\\");
        SetLocal("Mira");
        room->ownPlace = 1;
        // The two clocks share one base.
        clock->time = milli.ms;
    }
    static CPlayerInfo Record(const char* name, int32_t experience) {
        CPlayerInfo r;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.experience = experience;
        return r;
    }
};

TEST_F(StageDlgGolden, FiveRowsRevealedWithMarksAndTheWin) {
    auto* d = Open(new CStatisticStageDlg(0, 1));
    d->stageNumber = 4;
    d->OnPrizeOkClick();
    d->SetRowCount(5);
    struct Row {
        const char* name;
        uint8_t place;
        uint8_t rank;
        uint8_t passed;
    };
    const Row rows[5] = {{"Mira", 1, 1, 5}, {"Kai", 2, 2, 3}, {"Ivy", 3, 2, 3},
                         {"Nox", 4, 4, 1}, {"Queen", 0, 255, 0}};
    for (int i = 0; i < 5; ++i) {
        d->AddRow(Record(rows[i].name, i == 0 ? 1800 : 100), rows[i].place, rows[i].rank, i,
                  rows[i].passed, 0);
    }
    d->revealPhase = 1;
    for (int i = 0; i < 80 && d->revealPhase < 7; ++i) {
        Step(100);
    }
    ASSERT_EQ(d->revealPhase, 7u);
    // The experience counted up to its end.
    for (int i = 0; i < 40; ++i) {
        Step(100);
    }
    ASSERT_EQ(d->RevealedRows(), 5);
    ASSERT_TRUE(d->Won());
    ASSERT_TRUE(Shown("YouWin"));
    ASSERT_FALSE(d->IsClosed());
    Expect("stage-dialog");
    // As drawn: a row's passed stages show a mark the player tells from the others', and
    // the last row stands on the table's background as the first does.
    const test::Picture shown = test::ReadFrame(render->GetDevice());
    const auto at = [&](const std::string& name, int32_t dx) {
        Ctl2D::CCtlBase* c = ui->FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        RECT r{0, 0, c != nullptr ? c->Width() : 0, c != nullptr ? c->Height() : 0};
        if (c != nullptr) {
            c->RectToScreen(&r);
        }
        return shown.At(static_cast<uint32_t>(r.left + dx), static_cast<uint32_t>(r.top + r.bottom) / 2);
    };
    EXPECT_NE(at("pass2_0", 10), at("pass2_4", 10)) << "passed and not passed alike";
    EXPECT_EQ(at("pass2_2", 10), at("pass1_4", 10));
    EXPECT_EQ(at("pass5_0", 10), at("pass2_3", 10));
    // Left of each row's rank picture: the table, not the black screen.
    for (int row = 1; row <= 5; ++row) {
        EXPECT_NE(at("Rank" + std::to_string(row), -8), 0xFF000000u) << "row " << row;
    }
}

} // namespace
} // namespace dlgtest
