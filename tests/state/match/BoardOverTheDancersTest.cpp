// The board of the play, match and stage screens (the scoreboard, the own score's row, the
// team panel, the watcher's word and the spectators' list) stands where no seated dancer
// does: the sample's figure at every seat the states place dancers on, seen through every
// camera a screen can show (each key of every camera list the states load, and the fixed
// views of the F2 key, the first of which is also the default camera), never meets the
// board's opaque pictures nor the spectators' names, in both views and room modes 0 and 1.
// The screens are built as the loader builds them, on the null device, with the sample's
// pictures; the cameras are the sample's and the manager's own projection. In the same
// views the lanes' boards let the dancers behind them show, and the name tags of dancers
// standing together keep apart, every seated dancer shows whole on the screen, and no piece
// of the stage's scenery stands in front of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/RoomMgr.h"
#include "state/match/StateGameplayMatch.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/TextureMgr.h"
#include "tests/state/match/StageSight.h"

namespace {

using sight::AddView;
using sight::Crosses;
using sight::Figure;
using sight::FigureOf;
using sight::HeadOnScreen;
using sight::MaxAlpha;
using sight::Meet;
using sight::Moved;
using sight::OnScreen;
using sight::PathViews;
using sight::Rect;
using sight::SampleScreens;
using sight::Scenery;
using sight::SceneryOf;
using sight::SeatGroupsOf;
using sight::SeatsOf;
using sight::TagShape;
using sight::TagShapeOf;
using sight::Text;
using sight::View;
using sight::Views;

// Whether the control's own picture shows an opaque pixel in the part the control draws.
bool DrawsOpaque(Ctl2D::CCtlBase& c) {
    return MaxAlpha(c.m_picture, c.Width(), c.Height()) >= 0xF0;
}

Rect ScreenRect(const Ctl2D::CCtlBase& c) {
    RECT r{0, 0, c.Width(), c.Height()};
    c.RectToScreen(&r);
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
}

struct Panel {
    std::string name;
    Rect rect;
};

// Every opaque picture under the control, by the control's name or its holder's.
void CollectOpaque(Ctl2D::CCtlBase& c, const std::string& holder, std::vector<Panel>& out) {
    const std::string name = c.GetName().empty() ? holder : c.GetName();
    if (DrawsOpaque(c)) {
        out.push_back({name, ScreenRect(c)});
    }
    for (Ctl2D::CCtlBase* child = c.GetFirstChild(); child != nullptr;
         child = child->GetNextSibling()) {
        CollectOpaque(*child, name, out);
    }
}

// The board of the screen as built for its room mode: its plates, rows, bars and digits where they
// draw opaque, and the whole of the spectators' list and the watcher's word.
std::vector<Panel> BoardOf(CZorUIMgr& ui) {
    std::vector<Panel> board;
    for (const char* name : {"win2", "normalgame", "PKgame"}) {
        Ctl2D::CCtlBase* c = ui.FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        if (c != nullptr && c->IsShown()) {
            CollectOpaque(*c, name, board);
        }
    }
    for (const char* name : {"Playersandlookers", "AudiLabel"}) {
        Ctl2D::CCtlBase* c = ui.FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        if (c != nullptr) {
            board.push_back({name, ScreenRect(*c)});
        }
    }
    return board;
}

TEST(BoardOverTheDancers, NoSeatedDancerStandsUnderTheBoardInAnyView) {
    {
        SampleScreens world;
        CZorUIMgr& ui = world.ui;
        CCameraMgr& cameras = world.cameras;
        CClientConfig config;
        CRoomMgr room;
        room.ownPlace = 0;
        ASSERT_TRUE(LoadDressTable());
        const Figure figures[2] = {FigureOf(0), FigureOf(1)};
        ASSERT_GT(figures[1].top, 60.0f) << "the sample's people stand about 65 units tall";
        const std::vector<View> views = Views(cameras);
        ASSERT_GE(views.size(), 200u) << "every key of the five paths and the fixed views";
        const char* const screens[] = {"play", "match", "stage"};
        for (int screen = 0; screen < 3; ++screen) {
            for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
                const std::vector<D3DXVECTOR3> seats = SeatsOf(screen, mode);
                ASSERT_GE(seats.size(), 4u);
                // Each figure as each view shows it, once.
                struct Shown {
                    std::size_t view;
                    std::size_t seat;
                    Rect rect;
                };
                std::vector<Shown> shown;
                for (std::size_t v = 0; v < views.size(); ++v) {
                    for (std::size_t s = 0; s < seats.size(); ++s) {
                        for (const Figure& figure : figures) {
                            Rect r{};
                            if (OnScreen(views[v], figure, seats[s], &r)) {
                                shown.push_back({v, s, r});
                            }
                        }
                    }
                }
                for (bool lean : {false, true}) {
                    {
                        SCOPED_TRACE(testing::Message()
                                     << screens[screen] << (lean ? ", lean view" : "")
                                     << ", room mode " << int(mode));
                        config.SetLeanView(lean);
                        room.mode = mode;
                        room.subMode = 0;
                        room.currentServer = static_cast<uint16_t>(screen == 0 ? 0 : 4 + screen);
                        std::unique_ptr<IState> state;
                        if (screen == 0) {
                            state = std::make_unique<CStateGameplay>();
                        } else if (screen == 1) {
                            state = std::make_unique<CStateGameplayMatch>();
                        } else {
                            state = std::make_unique<CStateGameplayMatch_Stage>();
                        }
                        state->PreLoad();
                        state->Load2DInterface();
                        // The start message shows the scoreboard; the backgrounds show their
                        // first frames at the next update.
                        ui.FindControl("win2")->SetVisible(true);
                        ui.Update();
                        const std::vector<Panel> board = BoardOf(ui);
                        EXPECT_TRUE(std::any_of(board.begin(), board.end(), [](const Panel& p) {
                            return p.name == "win2";
                        })) << "the scoreboard's plate draws opaque";
                        int told = 0;
                        for (const Shown& s : shown) {
                            for (const Panel& p : board) {
                                if (Meet(s.rect, p.rect) && ++told <= 5) {
                                    const D3DXVECTOR3& seat = seats[s.seat];
                                    ADD_FAILURE()
                                        << p.name << " " << Text(p.rect) << " over the dancer at ("
                                        << seat.x << ", " << seat.z << ") " << Text(s.rect)
                                        << " in " << views[s.view].name;
                                }
                            }
                        }
                        EXPECT_EQ(told, 0) << "board panels over dancers";
                        state->Leave();
                    }
                }
            }
        }
    }
}

// The lanes' board of the normal view, at either pad position, the item battle's wider
// board and the 3-D notes' board let what stands behind them show (at most half their
// colour over it), or else stand over no seated dancer in any view.
TEST(BoardOverTheDancers, TheLanesHideNoSeatedDancer) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const std::vector<View> views = Views(world.cameras);
    struct Board {
        const char* arc;
        const char* name;
        int32_t width;  // the picture's part that the board shows
        float lanes[2]; // the board's left edge with the pad at the left, or centred
        float across;   // its width on the screen
    };
    const Board boards[] = {
        {"Datas\\NoteImage.bin", "notes_board1.png", 315, {0, 243}, 315},
        {"Datas\\NoteImage.bin", "notes_board4.png", 500, {0, 243}, 500},
        // the 3-D notes' upright board, its whole texture repeated down the lanes
        {"Datas\\3DNotes.bin", "notes_board.dds", 4096, {10, 255}, 290},
    };
    for (const Board& board : boards) {
        SetCurrentArc(board.arc);
        const uint32_t picture = g_pTextureMgr->LoadTexture(nullptr, board.name);
        ASSERT_NE(picture, 0u) << board.name;
        const uint32_t alpha = MaxAlpha(picture, board.width, 4096);
        g_pTextureMgr->ReleaseTexture(picture);
        if (alpha <= 0x80) {
            continue;
        }
        int told = 0;
        for (float boardX : board.lanes) {
            const Rect lanes{boardX, 0, boardX + board.across, 600};
            for (int screen = 0; screen < 3; ++screen) {
                for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
                    for (const D3DXVECTOR3& seat : SeatsOf(screen, mode)) {
                        for (const View& view : views) {
                            for (const Figure& figure : figures) {
                                Rect r{};
                                if (OnScreen(view, figure, seat, &r) && Meet(r, lanes) &&
                                    ++told <= 5) {
                                    ADD_FAILURE()
                                        << board.name << " (alpha " << alpha << ") at x " << boardX
                                        << " over the dancer at (" << seat.x << ", " << seat.z
                                        << ") " << Text(r) << " in " << view.name;
                                }
                            }
                        }
                    }
                }
            }
        }
        EXPECT_EQ(told, 0) << board.name << ": dancers under the lanes";
    }
}

// The name tags of the dancers that stand together, over their heads as the playing states
// place them (Bip01 at height 70, the label's rectangle above it), keep apart in every view
// of the camera lists, and the own dancer's arrow over its tag hides no other tag: names of
// six characters in the tags' font, longer than the sample players'. The fixed views are
// the client's own, not the sample's.
TEST(BoardOverTheDancers, NoNameTagOverAnother) {
    SampleScreens world;
    const TagShape tag = TagShapeOf();
    const std::vector<View> views = Views(world.cameras);
    const Rect screenRect{0, 0, 800, 600};
    struct Shown {
        bool seen = false;
        Rect tag{}, arrow{};
    };
    int told = 0;
    for (const auto& [screen, mode] :
         {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{2, 0}}) {
        for (const std::vector<D3DXVECTOR3>& group :
             SeatGroupsOf(screen, static_cast<uint8_t>(mode))) {
            for (const View& view : views) {
                if (view.name.rfind("fixed view", 0) == 0) {
                    continue;
                }
                std::vector<Shown> shown;
                for (const D3DXVECTOR3& seat : group) {
                    Shown s;
                    float x = 0, y = 0;
                    if (HeadOnScreen(view, seat, &x, &y)) {
                        s.tag = Moved(tag.text, x, y);
                        s.arrow = Moved(tag.arrow, x, y);
                        s.seen = Meet(s.tag, screenRect);
                    }
                    shown.push_back(s);
                }
                for (std::size_t a = 0; a < group.size(); ++a) {
                    for (std::size_t b = 0; b < group.size(); ++b) {
                        if (a == b || !shown[a].seen || !shown[b].seen) {
                            continue;
                        }
                        const bool tags = a < b && Meet(shown[a].tag, shown[b].tag);
                        const bool arrowOverTag = Meet(shown[a].arrow, shown[b].tag);
                        if ((tags || arrowOverTag) && ++told <= 8) {
                            ADD_FAILURE()
                                << (tags ? "the tags" : "the arrow and the tag") << " at ("
                                << group[a].x << ", " << group[a].z << ") "
                                << Text(tags ? shown[a].tag : shown[a].arrow) << " and ("
                                << group[b].x << ", " << group[b].z << ") " << Text(shown[b].tag)
                                << " meet in " << view.name << " (screen " << screen << ", mode "
                                << mode << ", " << group.size() << " dancers)";
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(told, 0) << "name tags over each other or under the own arrow";
}

// Every seated dancer shows whole on the 800 x 600 screen, crown, feet and name tag, in
// every key of every path the camera lists name.
TEST(BoardOverTheDancers, EverySeatedDancerShowsWholeOnTheScreen) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const TagShape tag = TagShapeOf();
    const std::vector<View> views = PathViews(world.cameras);
    ASSERT_FALSE(views.empty());
    const auto inside = [](const Rect& r) {
        return r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600;
    };
    int told = 0;
    for (int screen = 0; screen < 3; ++screen) {
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
            for (const D3DXVECTOR3& seat : SeatsOf(screen, mode)) {
                for (const View& view : views) {
                    Rect shown[2]{};
                    bool seen = OnScreen(view, figures[0], seat, &shown[0]) &&
                                OnScreen(view, figures[1], seat, &shown[1]);
                    float x = 0, y = 0;
                    seen = seen && HeadOnScreen(view, seat, &x, &y);
                    const Rect text = Moved(tag.text, x, y);
                    if (seen && inside(shown[0]) && inside(shown[1]) && inside(text)) {
                        continue;
                    }
                    if (++told <= 8) {
                        ADD_FAILURE() << "the dancer at (" << seat.x << ", " << seat.z << ") "
                                      << (seen ? Text(shown[1]) + ", tag " + Text(text)
                                               : std::string("behind the eye"))
                                      << " leaves the screen in " << view.name;
                    }
                }
            }
        }
    }
    EXPECT_EQ(told, 0) << "seated dancers partly off the screen";
}


// Every seat stands on the stage's floor, and from every key of the camera lists' paths and
// every fixed view no wall, pillar or speaker of the stage stands between the eye and any
// part of a seated dancer.
TEST(BoardOverTheDancers, NoSceneryStandsInFrontOfASeatedDancer) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const Scenery scenery =
        SceneryOf(std::string(ZOR_SOURCE_DIR) + "/sample/Scene/scn0000/scene.msh.txt");
    ASSERT_GT(scenery.floor.right, scenery.floor.left);
    ASSERT_FALSE(scenery.standing.empty());
    std::vector<View> views = PathViews(world.cameras);
    std::unique_ptr<CCamera> fixed[6];
    play::MakeFixedCameras(fixed);
    for (int i = 0; i < 6; ++i) {
        AddView(world.cameras, *fixed[i], 0, "fixed view " + std::to_string(i), views);
    }
    world.cameras.currentCamera = nullptr;
    int told = 0;
    for (int screen = 0; screen < 3; ++screen) {
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
            for (const D3DXVECTOR3& seat : SeatsOf(screen, mode)) {
                for (const Figure& figure : figures) {
                    const float r = figure.halfWidth;
                    const Rect& floor = scenery.floor;
                    if ((seat.x - r < floor.left || seat.x + r > floor.right ||
                         seat.z - r < floor.top || seat.z + r > floor.bottom) &&
                        ++told <= 8) {
                        ADD_FAILURE() << "the dancer at (" << seat.x << ", " << seat.z
                                      << ") reaches off the floor " << Text(floor);
                    }
                    for (const View& view : views) {
                        for (int i = 0; i < 27; ++i) {
                            const D3DXVECTOR3 part(seat.x + r * static_cast<float>(i % 3 - 1),
                                                   seat.y + figure.top *
                                                                static_cast<float>(i / 3 % 3) / 2,
                                                   seat.z + r * static_cast<float>(i / 9 - 1));
                            for (const auto& box : scenery.standing) {
                                if (Crosses(view.eye, part, box) && ++told <= 8) {
                                    ADD_FAILURE() << "the box "
                                                  << Text({box.first.x, box.first.z, box.second.x,
                                                           box.second.z})
                                                  << " in front of the dancer at (" << seat.x
                                                  << ", " << seat.z << ") in " << view.name;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(told, 0) << "seats off the floor or behind the scenery";
}

} // namespace
