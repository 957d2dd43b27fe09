// What a player sees of the stage in the play, match and stage screens, for the tests that
// look at it through the sample's cameras: the sample's figures at the seats the states
// place dancers on, the views of every camera a screen can show, the name tags over the
// heads, and the scenery of a stage's source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ZorUIMgr.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"

namespace sight {

struct Rect {
    float left, top, right, bottom;
};

bool Meet(const Rect& a, const Rect& b);

std::string Text(const Rect& r);

// The sample's figure of a sex, feet on the ground: how far it reaches to each side and how
// high its crown stands. From its skeleton as the avatar poses it: the widest bone and the
// head bone, with a head (about a seventh of the height to the head bone) above that bone
// and a limb's thickness and a step's sway (a tenth of that height) beside the widest bone.
struct Figure {
    float halfWidth = 0;
    float top = 0;
    // What a mark may not stand over: the head from its neck up to the crown, as wide as
    // half its height to either side, and the body below it, as wide as its shoulders and
    // hanging hands with a limb's thickness (a twentieth of its height to the head bone).
    float neck = 0;
    float headHalfWidth = 0;
    float bodyHalfWidth = 0;
};

Figure FigureOf(uint8_t sex);

// A group of seats a screen's state fills at once, and how many players fill it.
struct SeatGroup {
    uint32_t players = 0;
    std::vector<D3DXVECTOR3> seats;
};

// The screens the sight looks at, and the room kinds of the play screen: mode 0 its rooms
// of every player for himself, their team layouts and the pet room (whose pets take the
// same points), mode 1 the team fight, mode 2 the couples.
constexpr int kPlayScreen = 0;
constexpr int kMatchScreen = 1;
constexpr int kStageScreen = 2;
constexpr uint8_t kTeamFight = 1;
constexpr uint8_t kCouples = 2;

// The points a screen's state seats its dancers on in a room mode, by the groups that stand
// together: the playing state's three tables and its pair slots, the team fight's spots or
// the couples' slots; the match's free layout and team rows; the stage's table. The match
// and the stage read no mode.
std::vector<SeatGroup> SeatGroupsOf(int screen, uint8_t mode);

std::vector<D3DXVECTOR3> SeatsOf(int screen, uint8_t mode);

// The camera lists a screen loads for a room mode and its players: the play screen's by its
// scene (each scene's, and the general ones, as many or few players pick them), the
// ShowTime's and the item battle's opening and ending lists; the team fight's and its
// results'; the couples'; the match's; the stage's and its ending.
std::vector<std::string> ListsOf(int screen, uint8_t mode, uint32_t players);

// One view the player may see: where it comes from, the manager's view and projection for
// it, and the eye.
struct View {
    std::string name;
    D3DXMATRIX viewProjection;
    D3DXVECTOR3 eye;
    float focal = 0; // pixels a unit at the depth of one unit
};

void AddView(CCameraMgr& cameras, CCamera& camera, uint32_t key, const std::string& name,
             std::vector<View>& out);

// Every key of every camera of both tables' lists, and the six fixed views.
std::vector<View> Views(CCameraMgr& cameras);

// Every key of each path the camera lists name, once, by the path's file ("front.cv key 3").
std::vector<View> PathViews(CCameraMgr& cameras);

// Every key of each path a camera list names, once.
std::vector<View> ListViews(CCameraMgr& cameras, const std::string& list);

// A seat group with every view a screen shows it in: each key of each path of the lists the
// screen loads for the group's players.
struct Framing {
    std::string what; // "play, mode 0, 6 players"
    int screen = kPlayScreen;
    uint8_t mode = 0;
    SeatGroup group;
    std::vector<View> views;
    // Each seat's dancer may be the player's own with a note board drawn: the boards stay
    // clear of it. Its name must read (in the team fight, its fighters').
    std::vector<bool> boarded, named;
    bool billboards = false; // its marks hang in the scene (the team fight's)
    std::vector<D3DXVECTOR3> unseen; // seats its views leave wholly off the screen
};

// Every seat group of the screens' modes, each with its views. The team fight's own list
// shows both teams, its two fighters at the centre spots close enough that their names
// read and clear of the lanes (the waiting members play no board; at the sides and back,
// their billboards, of the size the game gives them, come out smaller); its results' lists
// show the losing team in its costumes, close, the winners and the lanes gone.
std::vector<Framing> Framings(CCameraMgr& cameras);

// The figure at the seat on the 800 x 600 screen; false when part of it stands behind the
// eye (then it is not seen whole, and not here).
bool OnScreen(const View& view, const Figure& figure, const D3DXVECTOR3& seat, Rect* out);

// A name tag as the playing states place it over a dancer whose head bone (height 70)
// projects to the origin: the text of a six-character name in the tags' font, the
// expression row's (24 - h) / 2 down the label, and the own dancer's arrow.
struct TagShape {
    Rect text{};
    Rect arrow{};
};

TagShape TagShapeOf();

// The point over the dancer's head its tag hangs from, on the screen; false behind the eye.
bool HeadOnScreen(const View& view, const D3DXVECTOR3& seat, float* x, float* y);

// The team fight's marks as billboards of the scene, over a dancer whose feet stand at the
// origin: the name's text (a six-character name in the billboards' font and scale, 70 up)
// and the own marker (5 x 5, 75 up), in world units about their middles.
struct BillboardShape {
    float textHalfWidth = 0, textHalfHeight = 0, textUp = 0;
    float markerHalf = 0, markerUp = 0;
    // The name's capitals stand about seven tenths of its line.
    static constexpr float kLetters = 0.7f;
};

BillboardShape BillboardShapeOf();

// Where a seated dancer's marks stand on the screen: the tag's text and the own arrow; false
// behind the eye.
struct Marks {
    Rect tag{}, arrow{};
};
bool MarksOnScreen(const View& view, const D3DXVECTOR3& seat, const TagShape& tag, Marks* out);
bool MarksOnScreen(const View& view, const D3DXVECTOR3& seat, const BillboardShape& tag,
                   Marks* out);

// What a player would read wrong of the marks over a group of seated dancers in a view, as
// the screen check reads it: a tag or the arrow over another dancer's head or body, another
// dancer's crown the first under it within its width, tags over each other or the arrow
// over another's tag. Each with the seats it names.
std::vector<std::string> MarkFaults(const View& view, const std::vector<D3DXVECTOR3>& seats,
                                    const Figure figures[2], const std::vector<Marks>& marks);

Rect Moved(const Rect& r, float x, float y);

// The highest alpha of a picture's w x h corner (the part a control or a board draws).
uint32_t MaxAlpha(uint32_t picture, int32_t w, int32_t h);

// The sample's archive on the null device, with the managers the screens are built with.
struct InSample {
    std::filesystem::path previous = std::filesystem::current_path();
    InSample() {
        std::filesystem::current_path(std::string(ZOR_BINARY_DIR) + "/sample");
        gfx::UseNullDevice(true);
        CArcFile::StartArc("Datas");
    }
    ~InSample() {
        CArcFile::EndArc();
        ClearCurrentArc();
        gfx::UseNullDevice(false);
        std::filesystem::current_path(previous);
    }
};

struct SampleScreens {
    InSample sample;
    CRenderSysD3D render;
    CResourceMgr cache;
    CCameraMgr cameras;
    CUIPicMgr pictures;
    CFontMgr fonts;
    CZorUIMgr ui;
    SampleScreens() {
        render.Initialize();
        pictures.PreloadCommon();
        fonts.SetFactory(new CFontD3DWinFactory);
        fonts.Init();
        ui.Initialize();
    }
    ~SampleScreens() {
        ui.Shutdown();
        render.Shutdown();
    }
};

// The stage's scenery as its source gives it: the floor's rectangle, and the boxes that stand
// above the floor (walls, pillars, speakers, the box round a rounded piece; a platform level
// with the floor hides nobody).
struct Scenery {
    Rect floor{0, 0, 0, 0}; // x as left and right, z as top and bottom
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> standing;
};

Scenery SceneryOf(const std::string& source);

// Whether the segment from a to b passes through the box.
bool Crosses(const D3DXVECTOR3& a, const D3DXVECTOR3& b,
             const std::pair<D3DXVECTOR3, D3DXVECTOR3>& box);

} // namespace sight
