// What every playing state sets up on the dancers of its players: their values in play and
// the billboard over their heads.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"

class CAvatar;
class CBillboardSet;
class CDancer;
class CPlayerInfo;
class CSceneNode;
class CTextBillboard;

namespace play {

// A player's dancer in play: its name and team ring, full life (1000), the energy maximum
// (400), its hand trails (`trails`, the trail texture) and root bones.
void PrepareDancer(CDancer& d, const CPlayerInfo& player, uint32_t trails);

// The two figures of a player's shown pet from the pets' archive (both null without one),
// each idling in a clip of the pet's kind.
void CreatePetPair(const CPlayerInfo& player, CAvatar** first, CAvatar** second);

// The dancer's figures under the render queue's root: its avatar and the pet beside it, or
// a pet room's pet.
void LinkFigures(CDancer& d);

// A figure to the head of the render queue root's children, moved if it hangs anywhere.
void QueueAtFront(CSceneNode* figure);

// The pet beside the dancer plays a random clip of its kind's action (loop: as the
// avatar's clips take it); nothing without a pet or a clip.
void PlayCompanionAction(CDancer& d, uint32_t action, int32_t loop);

// The lover test's show spot in the middle of the stage, where each couple stands in turn
// and its replays put it: x 20 for a man, -20 for a woman, y and z 0, facing 0.
void PutOnShowSpot(CDancer& d);

// The billboard set over a head (`boards` blended 16 x 16 boards at `at` under the node),
// showing `picture`.
CBillboardSet* AddHeadBillboard(CSceneNode& head, const D3DXVECTOR3& at, uint32_t picture,
                                int boards = 1);

// The team mode's marks, hung on a dancer's figure: its name as a text billboard in the
// team's colour (SimSun 24 bold at a 0.15 scale, 70 above the feet), and the own player's
// marker, a 5 x 5 billboard of `picture` 75 above the feet.
CTextBillboard* AddNameBillboard(CSceneNode& figure, const char* name, uint32_t colour);
CBillboardSet* AddMarkerBillboard(CSceneNode& figure, uint32_t picture);

// The name billboard and the marker hung on the figure (null when it carries none).
CTextBillboard* NameBillboardOf(const CSceneNode* figure);
CBillboardSet* MarkerBillboardOf(const CSceneNode* figure, uint32_t picture);

} // namespace play
