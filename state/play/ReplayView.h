// What a recorded event does to the dancer of its place, alike in every view that plays a
// replay back: the view behind the results of a song, the replay state and the match's
// view behind its results. Each view keeps what else an event changes (its step machine,
// panels, cameras and couples).
#pragma once

#include "platform/d3dx/D3dxMath.h"

class CDancer;
class CPasFile;
struct ReplayEvent;

namespace play {

// Kinds 5 (gesture F), 6 (combo effect D, none when D is negative), 8 (put at A B C, walking
// in direction E), 9 (facing E, stopping at A B C), 22 (ShowTime dance: the routine of level
// E and index F, its first group D / 1000 whole seconds long; the star starts), 23 (the star
// stops) and 24 (group D of `routine`, B seconds long, from A ms into it). Nothing without a
// dancer or for another kind.
void ShowDancerEvent(CDancer* d, const ReplayEvent& e, CPasFile* routine);

// Kind 1 in the replay state and the match's view: the dancer's figures (avatar, the pet
// beside it, a pet room's pet) leave the scene and its ring stops.
void TakeOffStage(CDancer* d);

// A figure moving toward `to`: a tenth of the way each frame, there once it has arrived (the
// views' moves last 1000 ms).
D3DXVECTOR3 Toward(const D3DXVECTOR3& at, const D3DXVECTOR3& to, bool arrived);

} // namespace play
