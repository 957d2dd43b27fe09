// The players of the play pictures, each in clothes of its own, as the stage shows them: in a
// room of six, of two teams and of three couples, every dancer's parts are the meshes of the
// items its player wears, and no two dancers wear the same coat or hair (OpenGL device under
// Xvfb, every clock exact).
#include <gtest/gtest.h>

#include <set>

#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateGameplay.h"
#include "system/ModelInstance.h"
#include "tests/support/Golden.h"
#include "tests/support/Outfits.h"
#include "tests/support/PlayPictures.h"

namespace {

TEST(DressedApart, EachDancerWearsItsPlayersItems) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    const struct {
        const char* what;
        uint8_t mode;
    } rooms[] = {
        {"six alone", 0}, {"two teams of three, men against women", 1}, {"three couples", 2}};
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.what);
        test::PlayPictures pictures([&r](CRoomMgr& room) {
            room.mode = r.mode;
            for (int p = 0; p < 6 && r.mode != 0; ++p) {
                const auto team = static_cast<uint8_t>(r.mode == 1 ? 1 + p / 3 : 1 + p / 2);
                room.placeBytesA[p] = team;
                room.places[p]->team = team;
                if (r.mode == 1) {
                    room.places[p]->sex = static_cast<uint8_t>(team == 1 ? 1 : 0);
                }
            }
            for (int j = 1; j < 3 && r.mode == 1; ++j) { // the sample song every round
                room.songWords[j] = 0;
                room.SetNoteHeader(j, room.noteHeaders[0]);
            }
        });
        ASSERT_TRUE(pictures.Ready());
        ASSERT_TRUE(pictures.RunUntil([&] {
            const CStateGameplay* p = pictures.Play();
            return p != nullptr && p->playPhase == 5;
        }));
        const CStateGameplay* play = pictures.Play();
        std::set<const void*> coats, hair;
        for (int place = 0; place < 6; ++place) {
            const CPlayerInfo* record = g_pRoomMgr->places[place];
            const CDancer* dancer = play->placeDancers[place];
            ASSERT_NE(record, nullptr) << place;
            ASSERT_NE(dancer, nullptr) << place;
            ASSERT_NE(dancer->GetAvatar(), nullptr) << place;
            const CAvatar& avatar = *dancer->GetAvatar();
            EXPECT_TRUE(test::WearsItsItems(avatar, *record)) << "place " << place;
            coats.insert(avatar.GetPart(2) != nullptr ? avatar.GetPart(2)->GetModel() : nullptr);
            hair.insert(avatar.GetPart(1) != nullptr ? avatar.GetPart(1)->GetModel() : nullptr);
        }
        EXPECT_EQ(coats.size(), 6u) << "a coat of its own on every dancer";
        EXPECT_EQ(hair.size(), 6u) << "hair of its own on every dancer";
    }
}

} // namespace
