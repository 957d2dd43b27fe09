// What a judged grade does to the local dancer alike in the playing states of a song, a
// match and a stage run: the combo and its milestones, a full energy lost, a miss counted.
#pragma once

#include <cstdint>

class CDancer;
class CDelegateList;

namespace play {

// A good grade (cool or better): the combo grows unless `counted` is false (MoveUp counts
// none); then the milestones of the combo as the note engine had it: 4035 with the dancer's
// combo effect, 4044 with the milestone event of the dancer's display index.
void GoodGrade(CDancer& d, bool counted, uint32_t lastCombo, CDelegateList& milestones,
               uint8_t display);
// A bad grade or a miss: the combo ends (unless not `counted`) and a full energy empties.
void LostGrade(CDancer& d, bool counted);
// A miss counted; 4044 and the milestone event when the misses reach a milestone.
void CountMiss(CDancer& d, CDelegateList& milestones, uint8_t display);

} // namespace play
