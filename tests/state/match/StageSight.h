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
};

Figure FigureOf(uint8_t sex);

// The points a screen's state seats its dancers on in a room mode, by the groups that stand
// together: the playing state's three tables and its pair slots, or in mode 1 the team
// fight's spots; the match's free layout and team rows; the stage's table.
std::vector<std::vector<D3DXVECTOR3>> SeatGroupsOf(int screen, uint8_t mode);

std::vector<D3DXVECTOR3> SeatsOf(int screen, uint8_t mode);

// One view the player may see: where it comes from, the manager's view and projection for
// it, and the eye.
struct View {
    std::string name;
    D3DXMATRIX viewProjection;
    D3DXVECTOR3 eye;
};

void AddView(CCameraMgr& cameras, CCamera& camera, uint32_t key, const std::string& name,
             std::vector<View>& out);

// Every key of every camera of both tables' lists, and the six fixed views.
std::vector<View> Views(CCameraMgr& cameras);

// Every key of each path the camera lists name, once, by the path's file ("front.cv key 3").
std::vector<View> PathViews(CCameraMgr& cameras);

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
