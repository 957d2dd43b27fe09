// What the play screens of a song, a match and a stage run set up and take down alike: their
// pictures, effects, name tags, fixed cameras and loading picture, and the room model as a
// playing state leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

class CCamera;
class CDancer;
class CEft3DHandle;
namespace Ctl2D {
class CCtlBase;
class CCtlLabel;
class CCtlStatic;
class CUIPiece;
class IEffect;
} // namespace Ctl2D

namespace play {

// The pictures a play screen loads before its layout (the play's, the milestones', the
// arrows unless it comes from the room, its results folder) and those of the menus it frees
// meanwhile.
void LoadPlayPictures(const char* resultsFolder, std::initializer_list<const char*> freed);

// An effect of a play screen started from its beginning as any screen's is, but a rotation
// starts turning and an animation runs from its first frame; a missing one is skipped.
void StartPlayEffect(Ctl2D::IEffect* e);
void StartPlayEffect(const std::string& name);

// A name-tag anchor on the screen's layer `layer` (hidden), and a dancer's name tag on one.
Ctl2D::CCtlStatic* MakeNameTagAnchor(uint32_t layer);
Ctl2D::CCtlLabel* MakeNameTag(Ctl2D::CCtlBase* anchor);

// The marker over the local player's dancer on an anchor (hidden): the "Arrow\" folder's
// arrow, looping.
Ctl2D::CCtlLabel* MakeArrowMarker(Ctl2D::CCtlBase* anchor);

// The 16 name-tag anchors (one a layer, hidden) and on the first six a dancer's name tag and
// its arrow marker (hidden).
void CreateNameTags(Ctl2D::CCtlBase* anchors[16], Ctl2D::CCtlLabel* tags[6],
                    Ctl2D::CCtlBase* arrows[6]);
// The anchors detached and deleted with the tags on them; the second screen cleared.
void DeleteNameTags(Ctl2D::CCtlBase* anchors[16]);

// The item battle's sixteen item pictures.
void LoadItemPictures(uint32_t pictures[16]);
// Textures released; their handles become 0.
void ReleasePictures(uint32_t* pictures, std::size_t count);

// Where the lean view moves the spectators' list and the chat lists (x, y in pixels): the
// sample layout's own values, since its stage stands in the screen's upper right.
inline constexpr int kLeanLookersMove[2] = {-116, -264};
inline constexpr int kLeanChatMove[2] = {-306, -396};

// The six fixed cameras of the camera key and the fixed-view option.
void MakeFixedCameras(std::unique_ptr<CCamera> (&cameras)[6]);
// The loading picture "Loading_<n>.png" of the loading archive, kept with the others.
void LoadLoadingPicture(uint32_t n, std::vector<uint32_t>& pictures);
// A picture in the middle of the 800 x 600 screen.
void DrawCentred(Ctl2D::CUIPiece& node, uint32_t picture);
// The dancer's two hand trails drawn.
void DrawHandTrails(CDancer& d);

// Where a 3-D effect stands over the interface rather than in the stage: seen from the
// front through a frustum of the 800 x 600 screen, tilted with the lean view's boards.
struct ScreenEffectView {
    explicit ScreenEffectView(bool leanView);
    D3DXMATRIX view;
    D3DXMATRIX projection;
};
// An effect started over the interface (drawn after the screens) in that view.
void StartOnScreen(CEft3DHandle& effect, int templateId, const ScreenEffectView& at,
                   const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                   const D3DXVECTOR3& scale);

// A self item's four effects (templates, -1 none) started on the two note boards of the view,
// where the ShowTime start's effects stand.
void StartSelfItemEffects(CEft3DHandle effects[4], const int templates[4], bool leanView);

// The room model as a playing state leaves it (no places, no own place, no game started,
// room messages passing again) and the server told (3013).
void LeaveRoomModel();

} // namespace play
