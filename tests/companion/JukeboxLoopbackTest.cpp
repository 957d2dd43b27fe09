// The jukebox and the wardrobe over the loopback world of the sample with the real engine:
// the sample song played through the coupon box, a coupon taken, the dancer's first step,
// and on the last bar the next playlist entry asked for; the wardrobe's pages, pictures,
// preview and the 7002 -> 7003 -> 7000 -> 7001 -> 2001 road.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "character/Avatar.h"
#include "companion/DataPack.h"
#include "companion/SongListDlg.h"
#include "companion/WardRobeDlg.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/AnimPlayer.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/companion/CoreFixture.h"
#include "tests/companion/DialogFixture.h"
#include "tests/companion/HeadInView.h"
#include "tests/support/CanvasScreen.h"
#include "tests/support/Golden.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldCompanion.h"

namespace {

TEST(JukeboxLoopback, TheSampleSongDancesAndAsksForTheNext) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    const std::string sample = std::string(ZOR_BINARY_DIR) + "/sample/";
    for (const char* name : {"Datas.sai", "Datas.sac", "music"}) {
        ASSERT_EQ(symlink((sample + name).c_str(), name), 0) << name;
    }
    std::string error;
    world::World w;
    ASSERT_TRUE(w.Load(std::string(ZOR_SOURCE_DIR) + "/sample/world.txt", error)) << error;
    ASSERT_TRUE(world::LoadCompanionSongs(sample + "headers", w, error)) << error;
    ASSERT_EQ(w.companion.songHeaders.count(1), 1u);
    CLoopbackServer server;
    CLoopbackWorld served(w);
    served.Attach(server);
    ASSERT_TRUE(server.Start(0)) << server.LastError();
    SetEncMsgId(CKernel::kEncMsgIds, CKernel::kEncMsgIdCount);

    plat::UseSdlWindowBackend();
    plat::WindowDesc desc;
    desc.hidden = true;
    desc.width = desc.height = 256;
    plat::HWND device = plat::CreateGameWindow(desc, [](plat::HWND h, uint32_t m, uint64_t wp,
                                                         int64_t lp) {
        return plat::DefWindowProc(h, m, wp, lp);
    });
    ASSERT_NE(device, nullptr);
    {
        auto* clock = new test::FakeLocalTime;
        clock->time = 5000;
        clock->step = 0;
        CKernel kernel(new test::FakeNormalTimer, clock, CreateNetvio());
        comptest::FakeFrame frame;
        frame.answer = 1; // the login notice and the coupon box confirmed
        CDancerCore core(&frame);
        core.Initialize(device);
        core.SetServer("127.0.0.1", server.Port());
        auto tick = [&](uint32_t ms) {
            clock->time += ms;
            if (core.Tick() == CDancerCore::kLoginWanted) {
                core.SetAccount("dancer1", "step1234");
                core.SetLoggedIn();
            }
        };
        ASSERT_TRUE(test::WaitFor([&] {
            tick(0);
            return core.GetClientState() == 9;
        }));
        const uint32_t coupons = core.GetCoupons();
        CDataPack pack; // the skins, which give the controls their sizes
        CSongListDlg jukebox;
        jukebox.UseLibrary({0, 1});
        ASSERT_TRUE(jukebox.Create());
        core.SetJukebox(&jukebox);
        jukebox.Show(); // as the tray menu opens it
        // Both songs into the playlist, then the first played from it.
        comptest::DialogTest::ClickControl(jukebox, CSongListDlg::IDC_ALL_LIBRARY);
        jukebox.OnCommand(CSongListDlg::IDC_ADD);
        jukebox.OnCommand(CSongListDlg::IDC_PLAYLIST_TAB);
        jukebox.PlaylistList().SetItemState(0, COwnerDrawList::LVIS_SELECTED,
                                            COwnerDrawList::LVIS_SELECTED);
        frame.boxes.clear();
        jukebox.OnCommand(CSongListDlg::IDC_PLAY);
        ASSERT_EQ(frame.boxes.size(), 1u) << "the coupon question";
        ASSERT_TRUE(test::WaitFor([&] {
            tick(0);
            return core.GetCurrentSongId() == 0;
        }));
        EXPECT_EQ(core.GetCoupons(), coupons - 1);
        EXPECT_EQ(core.GetDanceMode(), 0);
        EXPECT_EQ(core.GetMsPerBeat(), 500);
        EXPECT_EQ(core.GetStepIndex(), 1) << "the first step started";
        ASSERT_NE(core.GetAvatar(), nullptr);
        EXPECT_TRUE(core.GetAvatar()->GetAnimPlayer()->IsPlaying());
        EXPECT_EQ(jukebox.PlaylistList().GetHighlightItem(), 0);
        // Twelve bars of 2000 ms; the last one's end asks for song 1.
        for (int i = 0; i < 24 * 4; ++i) {
            tick(250);
        }
        ASSERT_TRUE(test::WaitFor([&] {
            tick(0);
            int requests = 0;
            for (const auto& r : server.ReceivedMessages()) {
                requests += r.id == 3804 ? 1 : 0;
            }
            return requests == 2 && !frame.boxes.empty() &&
                   frame.boxes.back() == comptest::Gbk("歌曲错误，无法播放");
        }));
        EXPECT_EQ(core.GetDanceMode(), 1);
        core.Shutdown();
    }
    plat::DestroyWindow(device);
    server.Stop();
}

TEST(JukeboxLoopback, TheWardrobeShowsAndWearsTheSampleBag) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    const std::string sample = std::string(ZOR_BINARY_DIR) + "/sample/";
    for (const char* name : {"Datas.sai", "Datas.sac"}) {
        ASSERT_EQ(symlink((sample + name).c_str(), name), 0) << name;
    }
    std::string error;
    world::World w;
    ASSERT_TRUE(w.Load(std::string(ZOR_SOURCE_DIR) + "/sample/world.txt", error)) << error;
    ASSERT_EQ(w.bag.size(), 18u);
    CLoopbackServer server;
    CLoopbackWorld served(w);
    served.Attach(server);
    ASSERT_TRUE(server.Start(0)) << server.LastError();
    SetEncMsgId(CKernel::kEncMsgIds, CKernel::kEncMsgIdCount);
    plat::UseSdlWindowBackend();
    plat::WindowDesc desc;
    desc.hidden = true;
    desc.width = desc.height = 256;
    plat::HWND device = plat::CreateGameWindow(desc, [](plat::HWND h, uint32_t m, uint64_t wp,
                                                         int64_t lp) {
        return plat::DefWindowProc(h, m, wp, lp);
    });
    ASSERT_NE(device, nullptr);
    {
        auto* clock = new test::FakeLocalTime;
        clock->time = 5000;
        clock->step = 16;
        CKernel kernel(new test::FakeNormalTimer, clock, CreateNetvio());
        comptest::FakeFrame frame;
        frame.answer = 1;
        CDancerCore core(&frame);
        core.Initialize(device);
        core.SetServer("127.0.0.1", server.Port());
        auto tick = [&] {
            if (core.Tick() == CDancerCore::kLoginWanted) {
                core.SetAccount("dancer1", "step1234");
                core.SetLoggedIn();
            }
        };
        ASSERT_TRUE(test::WaitFor([&] {
            tick();
            return core.GetClientState() == 9;
        }));
        ASSERT_EQ(core.GetOwnedItemCount(), 17);
        CDataPack pack;
        CWardRobeDlg wardrobe;
        ASSERT_TRUE(wardrobe.Create());
        wardrobe.Show();
        EXPECT_EQ(wardrobe.PageCount(), 3);
        ASSERT_NE(wardrobe.GetPreview(), nullptr);
        EXPECT_FLOAT_EQ(wardrobe.PreviewBodyScale(),
                        wardrobe::PreviewScale(core.GetPlayerInfo().sex,
                                               core.GetPlayerInfo().bodySize));
        EXPECT_TRUE(wardrobe.HasFlatPicture(1421));
        EXPECT_TRUE(wardrobe.HasFlatPicture(1432));
        // Owned items 6 and 9 are the glasses 1420 and 1433: rendered on a mannequin.
        EXPECT_EQ(core.GetOwnedItem(6)->itemId, 1420u);
        EXPECT_EQ(core.GetOwnedItem(9)->itemId, 1433u);
        EXPECT_TRUE(wardrobe.HasIcon(6));
        EXPECT_TRUE(wardrobe.HasIcon(9));
        EXPECT_FALSE(wardrobe.HasIcon(7)) << "1421 is flat";
        EXPECT_TRUE(wardrobe.HasIcon(1)) << "the coat on its mannequin model";
        // Each item is drawn on its mannequin, magnified into the cell: the middle of what
        // shows of it lies in the middle third of the cell each way. The hair and the
        // glasses show whole; the coat, trousers and one-piece (the coat's row) are seen
        // close up, cut by the cell and covering most of its middle.
        const struct {
            int index;
            uint32_t id;
            bool whole;
        } rendered[] = {{0, 2101, true}, {1, 2203, false},  {2, 2305, false},  {6, 1420, true},
                        {9, 1433, true}, {10, 2211, false}, {11, 2306, false}, {12, 2102, true}};
        for (const auto& r : rendered) {
            SCOPED_TRACE(r.id);
            ASSERT_EQ(core.GetOwnedItem(r.index)->itemId, r.id);
            const plat::canvas::Image* icon = wardrobe.Icon(r.index);
            ASSERT_NE(icon, nullptr);
            const int w = icon->Width(), h = icon->Height();
            int opaque = 0, onEdge = 0, opaqueMiddle = 0, middle = 0;
            int left = w, right = -1, top = h, bottom = -1;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const bool inMiddle =
                        x >= w / 3 && x < w * 2 / 3 && y >= h / 3 && y < h * 2 / 3;
                    middle += inMiddle ? 1 : 0;
                    if (icon->AlphaAt(x, y) != 255) {
                        continue;
                    }
                    ++opaque;
                    opaqueMiddle += inMiddle ? 1 : 0;
                    onEdge += x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 1 : 0;
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            EXPECT_GT(opaque, 60) << "the item, not the cell's back";
            if (opaque == 0) {
                continue;
            }
            const int midX = (left + right) / 2, midY = (top + bottom) / 2;
            EXPECT_TRUE(midX >= w / 3 && midX < w * 2 / 3) << left << ".." << right;
            EXPECT_TRUE(midY >= h / 3 && midY < h * 2 / 3) << top << ".." << bottom;
            if (r.whole) {
                EXPECT_EQ(onEdge, 0) << "cut by the cell's edge";
            } else {
                EXPECT_GT(opaqueMiddle, middle / 2) << "the item over the cell's middle";
            }
        }
        for (int i = 0; i < 3; ++i) {
            wardrobe.OnTimer(CWardRobeDlg::kTimerId);
        }
        ASSERT_NE(wardrobe.AvatarPicture(), nullptr);
        // The dialog with its avatar, drawn at (12, 52): the pixels it adds are the preview.
        const auto shot = [&wardrobe] {
            const test::Paint paint = [&wardrobe](plat::canvas::ICanvas& canvas) {
                wardrobe.Render(canvas);
            };
            const plat::canvas::Image* avatar = wardrobe.AvatarPicture();
            test::PaintedParts parts;
            if (avatar != nullptr) {
                parts.models.push_back({"the wardrobe's avatar",
                                        {12, 52, avatar->Width(), avatar->Height()},
                                        {},
                                        test::PaintWithout(paint, avatar)});
            }
            return test::Painted(CWardRobeDlg::kWidth, CWardRobeDlg::kHeight, paint, parts);
        };
        const test::Picture shown = shot();
        test::ExpectGolden("companion-wardrobe-preview", shown);
        {
            // The preview looks from (0, 31, -85) at (0, 31, 0): the whole figure, the
            // account's head inside the picture (drawn at (12, 52) on the dialog).
            const plat::canvas::Image* preview = wardrobe.AvatarPicture();
            comptest::ExpectHeadInView(
                comptest::HeadBoneInView(wardrobe.GetPreview(), 31, -85, preview->Width(),
                                         preview->Height()),
                preview->Width(), preview->Height(),
                [&](int x, int y) { return preview->AlphaAt(x, y) == 0; },
                [&](int x, int y) {
                    return shown.At(static_cast<uint32_t>(12 + x), static_cast<uint32_t>(52 + y));
                });
        }
        // Page 1's top row is what the account wears (hair, coat, trousers): the cell's back
        // is drawn again over each, and the item still shows through it. On each row of the
        // cell, where the picture leaves the cell empty the back's own colour shows.
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(core.GetOwnedItem(c)->itemId);
            const plat::canvas::Image* icon = wardrobe.Icon(c);
            ASSERT_NE(icon, nullptr);
            const auto at = [&](int x, int y) {
                return shown.At(static_cast<uint32_t>(185 + 71 * c + x), static_cast<uint32_t>(60 + y));
            };
            int seen = 0;
            for (int y = 1; y < icon->Height() - 1; ++y) {
                int empty = 1;
                while (empty < icon->Width() - 1 && icon->AlphaAt(empty, y) != 0) {
                    ++empty;
                }
                for (int x = 1; x < icon->Width() - 1 && empty < icon->Width() - 1; ++x) {
                    seen += icon->AlphaAt(x, y) == 255 && at(x, y) != at(empty, y) ? 1 : 0;
                }
            }
            EXPECT_GT(seen, 60) << "the worn item seen in its cell";
        }
        // Page 2's first cell: owned item 6, the glasses 1420, not worn yet.
        wardrobe.OnCommand(CWardRobeDlg::IDC_NEXT);
        // The second page: both glasses, the one-piece and the trousers on their mannequins,
        // the two flat pictures.
        test::ExpectGolden("companion-wardrobe-page2", shot());
        const uint16_t slot = core.GetOwnedItem(6)->bagSlot;
        wardrobe.WindowProc(plat::WM_LBUTTONDBLCLK, 0, comptest::At(215, 100));
        ASSERT_TRUE(test::WaitFor([&] {
            tick();
            int infos = 0;
            for (const auto& r : server.ReceivedMessages()) {
                infos += r.id == 2000 ? 1 : 0;
            }
            return infos == 2;
        }));
        std::vector<uint16_t> ids;
        for (const auto& r : server.ReceivedMessages()) {
            ids.push_back(r.id);
        }
        const auto at = std::find(ids.begin(), ids.end(), 7002);
        ASSERT_NE(at, ids.end());
        EXPECT_EQ((std::vector<uint16_t>(at, ids.end())),
                  (std::vector<uint16_t>{7002, 7000, 2000}));
        const auto& received = server.ReceivedMessages();
        const auto wear = std::find_if(received.begin(), received.end(),
                                       [](const auto& r) { return r.id == 7002; });
        ASSERT_EQ(wear->body.size(), 2u);
        EXPECT_EQ(wear->body[0] | wear->body[1] << 8, slot);
        // 2001 arrives and re-dresses: the glasses are worn now.
        ASSERT_TRUE(test::WaitFor([&] {
            tick();
            const auto& worn = core.GetPlayerInfo().equippedItems;
            return std::find(std::begin(worn), std::end(worn), 1420) != std::end(worn);
        }));
        core.Shutdown();
    }
    plat::DestroyWindow(device);
    server.Stop();
}

} // namespace
