// The board of the play, match and stage screens (the scoreboard, the own score's row, the
// team panel, the watcher's word and the spectators' list) stands where no seated dancer
// does: the sample's figure at every seat the states place dancers on, seen through every
// camera the screen's lists show its seats in (each key of every path of the camera lists
// the states load for that many players), never meets the board's opaque pictures nor the
// spectators' names, in both views and every room mode. The screens are built as the loader
// builds them, on the null device, with the sample's pictures; the cameras are the sample's
// and the manager's own projection. In the same views the lanes' boards let the dancers
// behind them show, every mark stands over its own dancer, every seated dancer shows whole
// on the screen, and no piece of the stage's scenery stands in front of one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "character/StageScene.h"
#include "character/StageSceneTables.h"
#include "data/RoomMgr.h"
#include "state/match/StateGameplayMatch.h"
#include "state/match/StateGameplayMatch_Stage.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "system/AnimPlayer.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/HwBufferMgrD3D.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "tests/state/PlayScreenStates.h"
#include "tests/state/RankedRows.h"
#include "tests/state/RoomFixture.h"
#include "tests/state/match/StageSight.h"
#include "tests/support/ScreenCheck.h"

namespace {

using sight::AddView;
using sight::BillboardShape;
using sight::BillboardShapeOf;
using sight::Crosses;
using sight::Figure;
using sight::FigureOf;
using sight::Framing;
using sight::Framings;
using sight::HeadOnScreen;
using sight::MarkFaults;
using sight::Marks;
using sight::MarksOnScreen;
using sight::MaxAlpha;
using sight::Meet;
using sight::Moved;
using sight::OnScreen;
using sight::PathViews;
using sight::Rect;
using sight::SampleScreens;
using sight::Scenery;
using sight::SceneryOf;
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

// The sample's layout serves the sample's cameras; the fixed views of the F2 key are the
// client's own, made for another layout (they show the stage from the front at chest height,
// its dancers across all but the screen's top), and are left out here as from the lanes'.
TEST(BoardOverTheDancers, NoSeatedDancerStandsUnderTheBoardInAnyView) {
    SampleScreens world;
    CZorUIMgr& ui = world.ui;
    CClientConfig config;
    CRoomMgr room;
    room.ownPlace = 0;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    ASSERT_GT(figures[1].top, 60.0f) << "the sample's people stand about 65 units tall";
    const std::vector<Framing> framings = Framings(world.cameras);
    const char* const screens[] = {"play", "match", "stage"};
    for (int screen = 0; screen < 3; ++screen) {
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            // Each figure as each view shows it, once.
            struct Shown {
                std::string view;
                D3DXVECTOR3 seat;
                Rect rect;
            };
            std::vector<Shown> shown;
            for (const Framing& f : framings) {
                if (f.screen != screen || (screen == sight::kPlayScreen && f.mode != mode)) {
                    continue;
                }
                for (const View& view : f.views) {
                    for (const D3DXVECTOR3& seat : f.group.seats) {
                        for (const Figure& figure : figures) {
                            Rect r{};
                            if (OnScreen(view, figure, seat, &r)) {
                                shown.push_back({view.name, seat, r});
                            }
                        }
                    }
                }
            }
            if (screen == sight::kPlayScreen) {
                ASSERT_FALSE(shown.empty()) << "room mode " << int(mode);
            }
            for (bool lean : {false, true}) {
                SCOPED_TRACE(testing::Message() << screens[screen] << (lean ? ", lean view" : "")
                                                << ", room mode " << int(mode));
                config.SetLeanView(lean);
                room.mode = mode;
                room.subMode = 0;
                room.currentServer = static_cast<uint16_t>(screen == 0 ? 0 : 4 + screen);
                const std::unique_ptr<IState> state = roomtest::PlayScreenState(screen);
                state->PreLoad();
                state->Load2DInterface();
                // The start message shows the scoreboard; the backgrounds show their first
                // frames at the next update.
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
                            ADD_FAILURE() << p.name << " " << Text(p.rect)
                                          << " over the dancer at (" << s.seat.x << ", " << s.seat.z
                                          << ") " << Text(s.rect) << " in " << s.view;
                        }
                    }
                }
                EXPECT_EQ(told, 0) << "board panels over dancers";
                state->Leave();
            }
        }
    }
}

// The results open over the replay of the song, seen by the same cameras: no opaque picture
// of any results layout, its six rows filled, stands over a seated dancer in any view of the
// screen it closes (the play screen's or the match screen's, in every room mode), so the
// replay's dancers show whole behind them.
TEST(BoardOverTheDancers, TheResultsStandOverNoSeatedDancer) {
    SampleScreens world;
    CRoomMgr room;
    room.ownPlace = 0;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const std::vector<Framing> framings = Framings(world.cameras);
    const struct {
        const char* folder;
        uint8_t kind, server, showTime, subMode;
    } layouts[] = {
        {"Statis\\", 0, 0, 0, 0},      {"Statis\\", 0, 0, 1, 0},      {"Statis\\", 5, 0, 0, 0},
        {"Statis\\", 0, 0, 0, 3},      {"Statis\\", 6, 0, 0, 0},      {"MatchStatis\\", 0, 5, 0, 0},
        {"MatchStatis\\", 0, 5, 1, 0}, {"MatchStatis\\", 5, 5, 0, 0},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.folder << " kind " << int(l.kind) << ", ShowTime "
                                        << int(l.showTime) << ", sub-mode " << int(l.subMode));
        world.pictures.LoadPics(l.folder);
        room.currentServer = l.server;
        room.showTime = l.showTime;
        room.subMode = l.subMode;
        {
            CStatisticDlg dlg(l.kind, 0, 0);
            dlg.SetSpectator(false);
            dlg.Show();
            roomtest::FillRankedRows(dlg);
            world.ui.Update();
            std::vector<Panel> opaque;
            CollectOpaque(*world.ui.GetScreen(CZorUIMgr::SCREEN_DIALOG), "results", opaque);
            ASSERT_FALSE(opaque.empty()) << "the rows' band draws opaque";
            const int screen = l.server == 5 ? sight::kMatchScreen : sight::kPlayScreen;
            int told = 0;
            for (const Framing& f : framings) {
                // The team mode's show has views of its own; its end returns the fight's
                // list before the results open.
                if (f.screen != screen || f.what.find(" lost") != std::string::npos) {
                    continue;
                }
                for (const View& view : f.views) {
                    for (const D3DXVECTOR3& seat : f.group.seats) {
                        for (const Figure& figure : figures) {
                            Rect r{};
                            if (!OnScreen(view, figure, seat, &r)) {
                                continue;
                            }
                            for (const Panel& p : opaque) {
                                if (Meet(r, p.rect) && ++told <= 5) {
                                    ADD_FAILURE()
                                        << p.name << " " << Text(p.rect) << " over the dancer at ("
                                        << seat.x << ", " << seat.z << ") " << Text(r) << " in "
                                        << view.name << " (" << f.what << ")";
                                }
                            }
                        }
                    }
                }
            }
            EXPECT_EQ(told, 0) << "results pictures over dancers";
        }
        world.pictures.UnloadPics(l.folder);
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

// The marks over the dancers that stand together, as the playing states hang them (a name
// tag over the head, Bip01 at height 70, the label's rectangle above it, and the own arrow
// over the tag; in the team fight, billboards of the scene), each stand over their own dancer
// in every view the screen's camera lists show the group in: none over another dancer's head
// or across its body, no other head the first under one, no tag over another tag nor under
// the own arrow. Names of six characters, longer than the sample players'; both sexes' figures.
TEST(BoardOverTheDancers, EveryMarkStandsOverItsOwnDancer) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const TagShape tag = TagShapeOf();
    const BillboardShape billboard = BillboardShapeOf();
    int told = 0;
    std::size_t seen = 0;
    for (const Framing& f : Framings(world.cameras)) {
        for (const View& view : f.views) {
            std::vector<Marks> marks(f.group.seats.size());
            std::vector<std::string> faults;
            for (std::size_t i = 0; i < f.group.seats.size(); ++i) {
                const D3DXVECTOR3& seat = f.group.seats[i];
                const bool shown = f.billboards ? MarksOnScreen(view, seat, billboard, &marks[i])
                                                : MarksOnScreen(view, seat, tag, &marks[i]);
                ASSERT_TRUE(shown) << f.what << ": a dancer behind the eye in " << view.name;
                const float letters =
                    (marks[i].tag.bottom - marks[i].tag.top) * BillboardShape::kLetters;
                if (f.billboards && f.named[i] && letters < test::kReadableLetters) {
                    faults.push_back("the name at (" + std::to_string(int(seat.x)) + ", " +
                                     std::to_string(int(seat.z)) + ") has letters " +
                                     std::to_string(letters) + " px tall");
                }
            }
            ++seen;
            for (const std::string& fault : MarkFaults(view, f.group.seats, figures, marks)) {
                faults.push_back(fault);
            }
            for (const std::string& fault : faults) {
                if (++told <= 8 || std::getenv("ZOR_SIGHT_ALL") != nullptr) {
                    ADD_FAILURE() << fault << " in " << view.name << " (" << f.what << ")";
                }
            }
        }
    }
    EXPECT_GT(seen, 1000u) << "every group in every key of its lists' paths";
    EXPECT_EQ(told, 0) << "marks over another dancer";
}

// Every seated dancer shows whole on the 800 x 600 screen, crown, feet and name tag, in
// every view the screen's camera lists show its group in; a dancer a framing leaves out
// (the winners while the losers pose) shows nowhere.
TEST(BoardOverTheDancers, EverySeatedDancerShowsWholeOnTheScreen) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const TagShape tag = TagShapeOf();
    const BillboardShape billboard = BillboardShapeOf();
    const auto inside = [](const Rect& r) {
        return r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600;
    };
    int told = 0;
    for (const Framing& f : Framings(world.cameras)) {
        ASSERT_FALSE(f.views.empty()) << f.what;
        // The seats a framing leaves out stand wholly off the screen, or behind the eye.
        for (const D3DXVECTOR3& seat : f.unseen) {
            for (const View& view : f.views) {
                for (const Figure& figure : figures) {
                    Rect r{};
                    if (OnScreen(view, figure, seat, &r) && Meet(r, Rect{0, 0, 800, 600}) &&
                        ++told <= 8) {
                        ADD_FAILURE()
                            << "the dancer at (" << seat.x << ", " << seat.z << ") " << Text(r)
                            << " partly on the screen in " << view.name << " (" << f.what << ")";
                    }
                }
            }
        }
        for (const D3DXVECTOR3& seat : f.group.seats) {
            for (const View& view : f.views) {
                Rect shown[2]{};
                bool seen = OnScreen(view, figures[0], seat, &shown[0]) &&
                            OnScreen(view, figures[1], seat, &shown[1]);
                Marks marks{};
                seen = seen && (f.billboards ? MarksOnScreen(view, seat, billboard, &marks)
                                             : MarksOnScreen(view, seat, tag, &marks));
                const Rect& text = marks.tag;
                if (seen && inside(shown[0]) && inside(shown[1]) && inside(text)) {
                    continue;
                }
                if (++told <= 8) {
                    ADD_FAILURE() << "the dancer at (" << seat.x << ", " << seat.z << ") "
                                  << (seen ? Text(shown[1]) + ", tag " + Text(text)
                                           : std::string("behind the eye"))
                                  << " leaves the screen in " << view.name << " (" << f.what << ")";
                }
            }
        }
    }
    EXPECT_EQ(told, 0) << "seated dancers partly off the screen";
}

// A triangle of what a scene loads, in the world.
struct Triangle {
    D3DXVECTOR3 p[3];
};

// A solid piece of an object a scene loads (triangles that meet at their corners), with the
// box around it.
struct Piece {
    std::string object;
    D3DXVECTOR3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    std::vector<Triangle> triangles;
};

// Whether the segment from a to b passes through the triangle.
bool Crosses(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const Triangle& t) {
    const D3DXVECTOR3 d = b - a, e1 = t.p[1] - t.p[0], e2 = t.p[2] - t.p[0];
    D3DXVECTOR3 h, q;
    D3DXVec3Cross(&h, &d, &e2);
    const float det = D3DXVec3Dot(&e1, &h);
    if (std::abs(det) < 1e-9f) {
        return false;
    }
    const D3DXVECTOR3 s = a - t.p[0];
    const float u = D3DXVec3Dot(&s, &h) / det;
    if (u < 0 || u > 1) {
        return false;
    }
    D3DXVec3Cross(&q, &s, &e1);
    const float v = D3DXVec3Dot(&d, &q) / det;
    if (v < 0 || u + v > 1) {
        return false;
    }
    const float along = D3DXVec3Dot(&e2, &q) / det;
    return along >= 0 && along <= 1;
}

// Whether the triangle and the box meet: an edge of one passes through the other.
bool Meets(const Triangle& t, const std::pair<D3DXVECTOR3, D3DXVECTOR3>& box) {
    for (int i = 0; i < 3; ++i) {
        if (Crosses(t.p[i], t.p[(i + 1) % 3], box)) {
            return true;
        }
    }
    const D3DXVECTOR3 lo = box.first, hi = box.second;
    for (int edge = 0; edge < 12; ++edge) {
        // Four edges along each axis: the axis, then the corner's other two coordinates.
        const int axis = edge / 4, c1 = edge % 2, c2 = edge / 2 % 2;
        D3DXVECTOR3 a = lo, b = lo;
        float* pa = &a.x;
        float* pb = &b.x;
        const float* l = &lo.x;
        const float* h = &hi.x;
        pa[(axis + 1) % 3] = pb[(axis + 1) % 3] = c1 != 0 ? h[(axis + 1) % 3] : l[(axis + 1) % 3];
        pa[(axis + 2) % 3] = pb[(axis + 2) % 3] = c2 != 0 ? h[(axis + 2) % 3] : l[(axis + 2) % 3];
        pb[axis] = h[axis];
        if (Crosses(a, b, t)) {
            return true;
        }
    }
    return false;
}

// The triangles the node's model draws, in the world as its skeleton stands now (each
// subset rides on the first bone of its palette, as the meshes draw it), in pieces.
void PiecesOf(CModelNode& node, const std::string& object, std::vector<Piece>& out) {
    CModelInstance* instance = node.GetInstance();
    CModel* model = instance != nullptr ? instance->GetModel() : nullptr;
    const CSkeleton* skeleton = instance != nullptr ? instance->GetSkeleton() : nullptr;
    if (model == nullptr) {
        return;
    }
    for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
        CMeshBase* mesh = model->GetMesh(m);
        if (mesh == nullptr || mesh->GetVertexBuffer() == nullptr ||
            mesh->GetIndexBuffer() == nullptr) {
            continue;
        }
        if (mesh->GetKind() == CMeshBase::kSkinned) {
            ADD_FAILURE() << object << ": a skinned mesh, whose triangles this sweep does not read";
            continue;
        }
        void* vertexData = nullptr;
        void* indexData = nullptr;
        IDirect3DVertexBuffer9* vb = mesh->GetVertexBuffer()->GetD3DBuffer();
        IDirect3DIndexBuffer9* ib = mesh->GetIndexBuffer()->GetD3DBuffer();
        if (vb == nullptr || ib == nullptr ||
            vb->Lock(0, 0, &vertexData, D3DLOCK_READONLY) != D3D_OK) {
            ADD_FAILURE() << object << ": its vertices cannot be read";
            continue;
        }
        if (ib->Lock(0, 0, &indexData, D3DLOCK_READONLY) != D3D_OK) {
            vb->Unlock();
            ADD_FAILURE() << object << ": its triangles cannot be read";
            continue;
        }
        const uint32_t stride = mesh->GetVertexBuffer()->GetStride();
        const uint32_t indexSize = mesh->GetIndexBuffer()->GetIndexSize();
        const auto corner = [&](uint32_t index) {
            const uint32_t i = indexSize == 4 ? static_cast<const uint32_t*>(indexData)[index]
                                              : static_cast<const uint16_t*>(indexData)[index];
            D3DXVECTOR3 p;
            std::memcpy(&p, static_cast<const uint8_t*>(vertexData) + std::size_t{i} * stride,
                        sizeof p);
            return p;
        };
        for (uint32_t s = 0; s < mesh->GetSubsetCount(); ++s) {
            const MeshSubset& subset = mesh->GetSubset(s);
            const Bone* bone = skeleton != nullptr && !subset.palette.empty()
                                   ? skeleton->GetBone(subset.palette[0])
                                   : nullptr;
            D3DXMATRIX world;
            D3DXMatrixIdentity(&world);
            if (bone != nullptr) {
                world = D3DXMATRIX(bone->world);
            }
            // Triangles that share a corner belong to one piece.
            std::vector<Triangle> triangles;
            std::vector<std::size_t> owner;
            std::map<std::tuple<long, long, long>, std::size_t> corners;
            const std::function<std::size_t(std::size_t)> find = [&](std::size_t i) {
                return owner[i] == i ? i : owner[i] = find(owner[i]);
            };
            for (uint32_t t = 0; t < subset.triangleCount; ++t) {
                Triangle tri;
                owner.push_back(triangles.size());
                for (int k = 0; k < 3; ++k) {
                    const D3DXVECTOR3 local = corner((subset.firstTriangle + t) * 3 + k);
                    D3DXVec3TransformCoord(&tri.p[k], &local, &world);
                    const auto key = std::make_tuple(std::lround(tri.p[k].x * 100),
                                                     std::lround(tri.p[k].y * 100),
                                                     std::lround(tri.p[k].z * 100));
                    const auto [at, added] = corners.emplace(key, triangles.size());
                    if (!added) {
                        owner[find(triangles.size())] = find(at->second);
                    }
                }
                triangles.push_back(tri);
            }
            std::map<std::size_t, Piece> pieces;
            for (std::size_t t = 0; t < triangles.size(); ++t) {
                Piece& piece = pieces[find(t)];
                piece.object = object;
                for (const D3DXVECTOR3& p : triangles[t].p) {
                    D3DXVec3Minimize(&piece.lo, &piece.lo, &p);
                    D3DXVec3Maximize(&piece.hi, &piece.hi, &p);
                }
                piece.triangles.push_back(triangles[t]);
            }
            for (auto& [root, piece] : pieces) {
                out.push_back(std::move(piece));
            }
        }
        ib->Unlock();
        vb->Unlock();
    }
}

// Everything a scene loads that the scene graph draws (its mesh and the map objects hung
// under its root, as the engine placed them), at the start of the objects' motions and at
// further moments through them.
std::vector<Piece> PiecesOf(CStageScene& scene) {
    constexpr int kMoments = 8;
    std::vector<Piece> out;
    const std::vector<MapObjectEntry>& objects = MapObjectsOf(scene.sceneType);
    for (int moment = 0; moment < kMoments; ++moment) {
        for (std::size_t k = 0; k < scene.nodes.size(); ++k) {
            auto* node = dynamic_cast<CModelNode*>(scene.nodes[k]);
            if (node != nullptr && scene.motions[k] != nullptr && scene.skeletons[k] != nullptr) {
                scene.skeletons[k]->GetAnimPlayer()->SetTime(scene.motions[k]->GetLength() *
                                                             static_cast<float>(moment) / kMoments);
            }
        }
        scene.root->UpdateTransform(true);
        if (moment == 0) {
            if (auto* mesh = dynamic_cast<CModelNode*>(scene.root)) {
                PiecesOf(*mesh, "the scene mesh", out);
            }
        }
        for (std::size_t k = 0; k < scene.nodes.size(); ++k) {
            auto* node = dynamic_cast<CModelNode*>(scene.nodes[k]);
            // An object taken out of the root again is not drawn; one without a motion
            // stands as it stood.
            if (node == nullptr || (moment > 0 && scene.motions[k] == nullptr)) {
                continue;
            }
            const bool child = [&] {
                for (CSceneNode* c = scene.root->GetFirstChild(); c != nullptr;
                     c = c->GetNextSibling()) {
                    if (c == node) {
                        return true;
                    }
                }
                return false;
            }();
            if (child) {
                PiecesOf(*node,
                         "map object " + (k < objects.size() ? objects[k].name : std::to_string(k)),
                         out);
            }
        }
    }
    return out;
}

// What stands above the floor: a platform level with it hides nobody.
bool Standing(const Piece& piece, const D3DXVECTOR3& seat) {
    return piece.hi.y > seat.y + 0.5f;
}

// What a player would see wrong at the seats: a seat off the scene's floor (when it has one),
// an object of the scene in the body of a dancer seated there or, from any of the views,
// between the eye and any part of that dancer. Each fault once per object and seat, with
// the views it is seen in.
std::vector<std::string> SeatFaults(const std::vector<Piece>& pieces, bool hasFloor,
                                    const std::vector<D3DXVECTOR3>& seats,
                                    const Figure (&figures)[2], const std::vector<View>& views) {
    std::vector<std::string> faults;
    for (const D3DXVECTOR3& seat : seats) {
        const std::string where = "the dancer at (" + std::to_string(std::lround(seat.x)) + ", " +
                                  std::to_string(std::lround(seat.z)) + ")";
        for (const Figure& figure : figures) {
            const float r = figure.halfWidth;
            // The floor under the figure's middle and its four corners.
            for (int c = 0; hasFloor && c < 5; ++c) {
                const D3DXVECTOR3 foot(seat.x + (c == 0       ? 0
                                                 : c % 2 == 0 ? r
                                                              : -r),
                                       seat.y + 0.5f,
                                       seat.z + (c == 0  ? 0
                                                 : c < 3 ? r
                                                         : -r));
                const D3DXVECTOR3 below(foot.x, seat.y - 1.0f, foot.z);
                const bool onFloor = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
                    return !Standing(p, seat) &&
                           std::any_of(p.triangles.begin(), p.triangles.end(),
                                       [&](const Triangle& t) { return Crosses(foot, below, t); });
                });
                if (!onFloor) {
                    faults.push_back(where + " reaches off the floor at (" +
                                     std::to_string(std::lround(foot.x)) + ", " +
                                     std::to_string(std::lround(foot.z)) + ")");
                    break;
                }
            }
            const std::pair<D3DXVECTOR3, D3DXVECTOR3> body(
                D3DXVECTOR3(seat.x - r, seat.y + 0.5f, seat.z - r),
                D3DXVECTOR3(seat.x + r, seat.y + figure.top, seat.z + r));
            std::set<std::string> inBody;
            std::map<std::string, std::set<std::string>> inFront;
            for (const Piece& piece : pieces) {
                if (!Standing(piece, seat)) {
                    continue;
                }
                const std::pair<D3DXVECTOR3, D3DXVECTOR3> box(piece.lo, piece.hi);
                const bool near = piece.lo.x <= body.second.x && piece.hi.x >= body.first.x &&
                                  piece.lo.y <= body.second.y && piece.hi.y >= body.first.y &&
                                  piece.lo.z <= body.second.z && piece.hi.z >= body.first.z;
                if (near && std::any_of(piece.triangles.begin(), piece.triangles.end(),
                                        [&](const Triangle& t) { return Meets(t, body); })) {
                    inBody.insert(piece.object);
                }
                for (const View& view : views) {
                    for (int i = 0; i < 27; ++i) {
                        const D3DXVECTOR3 part(seat.x + r * static_cast<float>(i % 3 - 1),
                                               seat.y +
                                                   figure.top * static_cast<float>(i / 3 % 3) / 2,
                                               seat.z + r * static_cast<float>(i / 9 - 1));
                        if (Crosses(view.eye, part, box) &&
                            std::any_of(
                                piece.triangles.begin(), piece.triangles.end(),
                                [&](const Triangle& t) { return Crosses(view.eye, part, t); })) {
                            inFront[piece.object].insert(view.name);
                            break;
                        }
                    }
                }
            }
            for (const std::string& object : inBody) {
                faults.push_back(object + " stands in the body of " + where);
            }
            for (const auto& [object, named] : inFront) {
                std::string some;
                for (const std::string& v : named) {
                    if (some.size() < 200) {
                        some += (some.empty() ? "" : ", ") + v;
                    }
                }
                faults.push_back(object + " stands between the eye and " + where + " in " +
                                 std::to_string(named.size()) + " of " +
                                 std::to_string(views.size()) + " views: " + some);
            }
            if (!inBody.empty() || !inFront.empty()) {
                break; // the other figure adds nothing a player would not see already
            }
        }
    }
    return faults;
}

std::string Lines(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) {
        out += "\n  " + f;
    }
    return out;
}

// Every seat of the play, match and stage screens stands on the floor of each stage the
// sample has scenery for, and no object a stage loads (its mesh and its map objects, placed
// and moving as the engine places and moves them) stands in a seated dancer's body or, from
// any key of the camera lists' paths or any fixed view, between the eye and any part of a
// seated dancer.
TEST(BoardOverTheDancers, NoSceneryStandsInOrInFrontOfASeatedDancer) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    std::vector<View> views = PathViews(world.cameras);
    std::unique_ptr<CCamera> fixed[6];
    play::MakeFixedCameras(fixed);
    for (int i = 0; i < 6; ++i) {
        AddView(world.cameras, *fixed[i], 0, "fixed view " + std::to_string(i), views);
    }
    world.cameras.currentCamera = nullptr;
    std::vector<D3DXVECTOR3> seats;
    for (int screen = 0; screen < 3; ++screen) {
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
            for (const D3DXVECTOR3& seat : SeatsOf(screen, mode)) {
                if (std::find(seats.begin(), seats.end(), seat) == seats.end()) {
                    seats.push_back(seat);
                }
            }
        }
    }
    int scenery = 0;
    std::vector<std::string> faults;
    for (int32_t number = 0; number < CStageScene::kCommunity; ++number) {
        CStageScene scene(number);
        const std::vector<Piece> pieces = PiecesOf(scene);
        scenery += pieces.empty() ? 0 : 1;
        for (const std::string& f :
             SeatFaults(pieces, scene.sceneMesh != nullptr, seats, figures, views)) {
            faults.push_back("scene " + std::to_string(number) + ": " + f);
        }
    }
    EXPECT_GT(scenery, 0) << "no stage with scenery";
    EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// The sweep sees a map object through a seat: stage 0's first object moved onto a seat
// stands in the dancer's body and between a camera in front and the dancer; moved far off
// the stage, it does neither.
TEST(BoardOverTheDancers, AMapObjectMovedOntoASeatIsSeen) {
    SampleScreens world;
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    const D3DXVECTOR3 seat = SeatsOf(0, 0).front();
    const std::vector<View> front = {
        {"a camera in front", D3DXMATRIX(), seat + D3DXVECTOR3(0, 40, -200)}};
    CStageScene scene(0);
    ASSERT_FALSE(scene.nodes.empty());
    CSceneNode* object = scene.nodes[0];
    const std::string name = "map object " + MapObjectsOf(0)[0].name;
    // Where the object stands now, from the middle of what it draws.
    D3DXVECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const Piece& p : PiecesOf(scene)) {
        if (p.object == name) {
            D3DXVec3Minimize(&lo, &lo, &p.lo);
            D3DXVec3Maximize(&hi, &hi, &p.hi);
        }
    }
    ASSERT_LT(lo.x, hi.x) << name << " draws nothing";
    const D3DXVECTOR3 middle = (lo + hi) * 0.5f;
    const D3DXVECTOR3 chest = seat + D3DXVECTOR3(0, figures[0].top * 0.6f, 0);
    const D3DXVECTOR3 placed = object->GetLocalPosition();
    for (const auto& [away, seen] : {std::pair{0.0f, true}, std::pair{1000.0f, false}}) {
        SCOPED_TRACE(away);
        object->SetPosition(placed + (chest - middle) + D3DXVECTOR3(away, 0, 0));
        const std::vector<std::string> faults =
            SeatFaults(PiecesOf(scene), false, {seat}, figures, front);
        const auto told = [&](const std::string& words) {
            return std::any_of(faults.begin(), faults.end(),
                               [&](const std::string& f) { return f.rfind(name + words, 0) == 0; });
        };
        EXPECT_EQ(told(" stands in the body of"), seen) << Lines(faults);
        EXPECT_EQ(told(" stands between the eye and"), seen) << Lines(faults);
    }
}

// The rooms: every spectator seat of the room (by sex, room layout and outfit), the match
// room and the stage room, as their states seat the spectators, stands on the room's floor,
// and no object the room's scene loads stands in a seated spectator's body or between the
// eye and the spectator, from the room's camera or the own spectator's, wherever its walk
// may take it.
class RoomScenery : public roomtest::RoomWorld {};

TEST_F(RoomScenery, NoObjectStandsInOrInFrontOfASeatedSpectator) {
    ASSERT_TRUE(LoadDressTable());
    const Figure figures[2] = {FigureOf(0), FigureOf(1)};
    SetLocal("own");
    struct Kind {
        const char* name;
        uint16_t server;
        int passes; // by the spectators' sexes and outfits
    };
    const Kind kinds[] = {{"room", 0, 4}, {"match room", 5, 1}, {"stage room", 6, 1}};
    for (const Kind& kind : kinds) {
        for (uint8_t layout : {uint8_t{0}, uint8_t{1}}) {
            for (int pass = 0; pass < kind.passes; ++pass) {
                SCOPED_TRACE(testing::Message() << "the " << kind.name << ", layout " << int{layout}
                                                << ", pass " << pass);
                if (state) {
                    state->Leave();
                }
                state.reset();
                for (auto& p : room->places) {
                    p = nullptr;
                }
                room->currentServer = kind.server;
                room->roomStateByte = layout;
                room->ownPlace = 0;
                Seat(0, {"own"});
                static const char* const kNames[] = {"s6",  "s7",  "s8",  "s9",  "s10",
                                                     "s11", "s12", "s13", "s14", "s15"};
                for (int p = CStateRoom::kPlayerPlaces; p < CStateRoom::kPlaces; ++p) {
                    Seat(p, {kNames[p - CStateRoom::kPlayerPlaces],
                             static_cast<uint8_t>((p + pass) % 2), 0, 0, 0,
                             static_cast<uint8_t>(pass >= 2 ? 1 : 255)});
                }
                if (kind.server == 5) {
                    state = std::make_unique<CStateMatchRoom>();
                } else if (kind.server == 6) {
                    state = std::make_unique<CStateMatchRoom_Stage>();
                } else {
                    state = std::make_unique<CStateRoom>();
                }
                state->PreLoad();
                state->Initialize();
                ASSERT_NE(state->roomScene, nullptr);
                std::vector<D3DXVECTOR3> seats;
                for (int p = CStateRoom::kPlayerPlaces; p < CStateRoom::kPlaces; ++p) {
                    ASSERT_NE(state->roomChars[p], nullptr) << "place " << p;
                    seats.push_back(state->roomChars[p]->position);
                }
                // The room's camera, then the own spectator's from each place and at the
                // corners of its walk.
                std::vector<View> views;
                CCamera* camera = g_pCameraMgr->currentCamera;
                ASSERT_NE(camera, nullptr);
                const auto add = [&](const std::string& name) {
                    View v{name, D3DXMATRIX(), camera->GetEye()};
                    views.push_back(v);
                };
                add("the room's camera");
                // Each place's spectator starts from the room's camera and walks from there.
                const std::vector<CameraKey> eyes = camera->eyeKeys, targets = camera->targetKeys;
                for (int p = CStateRoom::kPlayerPlaces; p < CStateRoom::kPlaces; ++p) {
                    for (int corner = -1; corner < 4; ++corner) {
                        camera->eyeKeys = eyes;
                        camera->targetKeys = targets;
                        state->PlaceOwnSpectator(p);
                        std::string name = "the spectator's camera from place " + std::to_string(p);
                        if (corner >= 0) {
                            state->previousSpectatorPosition = state->spectatorPosition;
                            state->spectatorPosition = D3DXVECTOR3(corner % 2 == 0 ? -1e4f : 1e4f,
                                                                   0, corner < 2 ? -1e4f : 1e4f);
                            state->ClampSpectatorPosition(state->spectatorPosition);
                            state->UpdateSpectatorCamera();
                            name += " walked to (" +
                                    std::to_string(std::lround(state->spectatorPosition.x)) + ", " +
                                    std::to_string(std::lround(state->spectatorPosition.z)) + ")";
                        }
                        add(name);
                    }
                }
                camera->eyeKeys = eyes;
                camera->targetKeys = targets;
                const std::vector<std::string> faults =
                    SeatFaults(PiecesOf(*state->roomScene), state->roomScene->sceneMesh != nullptr,
                               seats, figures, views);
                EXPECT_TRUE(faults.empty()) << Lines(faults);
            }
        }
    }
}

} // namespace
