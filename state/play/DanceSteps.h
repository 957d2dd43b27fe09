// How the playing states move a dancer through the groups of a dance set; the playing
// state of a song, the team mode, the match and the replay views share them.
#pragma once

#include <cstdint>

class CDancer;
class CPasFile;
struct PasGroup;

namespace play {

// The dancer starts `group` of the set at the group's own length.
void StartGroup(CDancer& d, CPasFile& set, uint32_t group);

// The dancer dances `group` with a routine `length` seconds long from `ms` into it: at 0
// the group's first step starts as a step of its own, anywhere else the dancer seeks to it.
// MoveUp's steps are danced and their recording (a kind-24 event) played back so.
void DanceGroupFrom(CDancer& d, PasGroup* group, float length, uint32_t ms);

// The group a finished step reports (4014): the one two ahead with its length at the hit
// rate; the group count and 0 (not `ahead`) when the set has none two ahead.
struct ReportedGroup {
    bool ahead = false;
    uint32_t step = 0;
    float value = 0;
};
ReportedGroup ReportedGroupOf(const CPasFile* set, uint32_t step, float rate);

// The own dancer's next group after its report: the first two at their length, later ones
// at the share of it the last hit rate earns; none past the set, nor (after the first two)
// while the dancer's ShowTime dance runs.
void OwnNextGroup(CDancer& d, CPasFile& set, uint32_t step, float lastRate, bool showTimeRuns);

} // namespace play
