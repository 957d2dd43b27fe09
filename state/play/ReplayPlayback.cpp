// The replay state's frame: the capture, the songs and their sound tracks, the dance steps
// of the recorded players and the stage events, each shown when it falls due.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "note/SongMgr.h"
#include "platform/text/Gbk.h"
#include "platform/video/Vidora.h"
#include "sound/SoundMgr.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/PlayRules.h"
#include "state/play/DanceSteps.h"
#include "state/play/Replay.h"
#include "state/play/ReplayView.h"
#include "state/play/StateReplay.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/LogMgr.h"
#include "system/PasFile.h"
#include "system/RenderQueue.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/RenderSysD3D.h"
#include "system/MotionLibrary.h"
#include "system/RibbonTrail.h"

namespace {

// Copies the bytes instead of casting the pointer, because the header is a plain byte array
// without alignment for T. The caller must keep at + sizeof(T) within the 364 bytes.
template <class T> T ReplayHeaderAt(const std::array<uint8_t, kReplayHeaderSize>& h, std::size_t at) {
    T v{};
    std::memcpy(&v, &h[at], sizeof v);
    return v;
}

constexpr uint32_t kReplayF2Key = 60;

} // namespace

// Changes the data in place and returns the number of cleared place entries plus removed events.
// It has to run before playback, because ShowEvent uses places, costumes and couple numbers from
// the events as indexes.
uint32_t DropUnsafeReplayEvents(ReplayFileData* data, uint32_t routineCount) {
    if (data == nullptr) {
        return 0;
    }
    uint32_t dropped = 0;
    const uint8_t mode = data->header[42];
    // Place-order entries above 5 would index the dancers: the entry is cleared.
    for (int i = 0; i < CReplay::kPlaces; ++i) {
        int32_t place = 0;
        std::memcpy(&place, &data->header[200 + 4 * i], 4);
        // -1 is a valid entry for an empty position and is not counted. An entry of 7 becomes -1
        // and adds one to the result.
        if (place < -1 || place > 5) {
            place = -1;
            std::memcpy(&data->header[200 + 4 * i], &place, 4);
            ++dropped;
        }
    }
    auto& events = data->events;
    uint32_t rounds = 0; // kind 4 events so far: the song slot they advance to
    // The counter is captured by reference, so it keeps its value even though remove_if may copy
    // the lambda.
    const auto unsafe = [&](const ReplayEvent& e) {
        switch (e.kind) {
        case 4:
            ++rounds;
            // With five song slots the fifth kind 4 event brings the count to 5 and is dropped, as
            // are those after it.
            return (mode == 1 || mode == 3) && rounds >= static_cast<uint32_t>(CReplay::kRounds);
        case 2:
        case 12:
            if (e.place >= 240) {
                // Place codes 240 to 242 and 224 to 226 name couples 0 to 2. A kind 2 event with a
                // place from 6 to 223 may stay, because ShowEvent does nothing with it.
                return e.place - 240 > 2;
            }
            if (e.place >= 224) {
                return e.place - 224 > 2;
            }
            return e.kind == 12 && e.place > 5;
        case 10:
            // A round's end outside the round modes would restart the playback from its
            // first event, for ever (a filmed replay then never ends).
            return mode != 1 && mode != 2 && mode != 3;
        case 15:
            // Here the place is a couple number, which PlaceCoupleForPhoto receives.
            return e.place > 2;
        case 21:
            // The low byte of D is the costume, 0 to 4; 255 means no change and passes.
            return (e.d & 0xFF) != 255 && (e.d & 0xFF) > 4;
        case 24:
            return e.d < 0 || static_cast<uint32_t>(e.d) >= 256 || routineCount == 0;
        default:
            return false;
        }
    };
    const std::size_t before = events.size();
    events.erase(std::remove_if(events.begin(), events.end(), unsafe), events.end());
    dropped += static_cast<uint32_t>(before - events.size());
    return dropped;
}

// One frame of the state. m_started is 0 while nothing may run, 1 on the first step and 4
// afterwards. The steps build on each other: the first song sets m_musicStart, the clock waits on
// it, and playback waits on the clock.
void CStateReplay::MainStep() {
    if (m_started == 0) {
        return;
    }
    const uint8_t mode = GetGameMode();
    const uint32_t now = FrameTime();
    // Capturing takes the place of the name tag update: while a video is made, the anchors are
    // neither moved nor shown or hidden here.
    if (m_video != nullptr) {
        CaptureFrame();
    } else {
        for (int i = 0; i < kPlaces; ++i) {
            CDancer* d = m_dancers[i];
            if (d == nullptr || m_anchors[i] == nullptr) {
                continue;
            }
            float x = 0, y = 0;
            if (mode == 6) {
                d->GetPartnerScreenPos(&x, &y);
            } else {
                d->GetHeadScreenPos(&x, &y);
            }
            m_anchors[i]->m_x = x;
            m_anchors[i]->m_y = y;
            const int32_t state = m_replay->GetPlaceState(i);
            m_anchors[i]->SetVisible(state != CReplay::LEFT && state != CReplay::OUT);
        }
    }
    SortLayers();
    if (m_photoFrame != nullptr) {
        m_photoFrame->Show();
    }
    if (m_stage != nullptr) {
        m_stage->Update();
    }
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = m_dancers[i];
        if (d == nullptr) {
            continue;
        }
        d->UpdateEffects();
        // In mode 1 just the two leaders dance, and Render draws trails for the same two; keep
        // both conditions alike.
        if (mode != 1 || i == m_leaders[0] || i == m_leaders[1]) {
            d->UpdateHandTrails();
        }
    }
    if (m_started == 1) {
        // Changing the value first makes this a single start: later frames see 4 and skip the
        // block.
        m_started = 4;
        StartFirstSong();
    }
    // Starts the replay clock once, when the intro has run. With an intro of 4000 ms no event or
    // step is handled in the first 4 seconds. StartFirstSong must come before this test, or it
    // would measure from an old m_musicStart.
    if (!m_clockStarted && now - m_musicStart >= m_introLength) {
        m_replay->StartClock();
        m_clockStarted = true;
    }
    if (m_clockStarted) {
        StepPlayback();
    }
    // EndReplay sets m_ending and starts the fade; the state is left here once the screen is dark.
    // Clearing the flag first keeps GoHouse from being called again on the next frame.
    if (g_pZorUIMgr != nullptr && m_ending && g_pZorUIMgr->IsFadeDone()) {
        m_ending = false;
        GoHouse();
    }
    if (mode == 1) {
        for (int i = 0; i < kPlaces; ++i) {
            if (m_dancers[i] == nullptr) {
                continue;
            }
            // The ring follows m_leaders afresh each frame, so the code that changes the leaders
            // need not touch the ring.
            if (i == m_leaders[0] || i == m_leaders[1]) {
                m_dancers[i]->StartRingEffect();
            } else {
                m_dancers[i]->StopRingEffect();
            }
        }
    }
    if (g_pCameraMgr != nullptr && mode == 2) {
        // The heart of the couple that holds the recording player's place, 60 lower.
        const uint8_t own = m_data.header[28];
        for (const Couple& c : m_couples) {
            if (c.display != nullptr && c.display->big != nullptr &&
                (c.places[0] == own || c.places[1] == own)) {
                // The camera origin follows the heart, even during its move. When the couple has
                // no display, the last offset stays in force.
                g_pCameraMgr->stageOffset =
                    c.display->big->GetPosition() - D3DXVECTOR3{0, 60, 0};
            }
        }
    } else if (g_pCameraMgr != nullptr && mode != 1) {
        const uint8_t own = m_data.header[28];
        // The origin is the fallback when the recording player has no dancer or is out.
        D3DXVECTOR3 offset{0, 0, 0};
        if (own < kPlaces && m_dancers[own] != nullptr &&
            m_replay->GetPlaceState(own) != CReplay::OUT) {
            offset = m_dancers[own]->stagePosition;
        }
        g_pCameraMgr->stageOffset = offset;
    }
}

// Hands one picture to the video per frame. After a failure it goes on counting frames without
// adding them, so the replay itself runs to its end.
void CStateReplay::CaptureFrame() {
    if (m_captureFailed) {
        ++m_frameCount;
        return;
    }
    std::unique_ptr<uint8_t[]> frame;
    if (g_pRenderSysD3D != nullptr) {
        frame = g_pRenderSysD3D->ReadRecordFrame();
    } else {
        // Without a renderer (headless) the capture still runs; the frames' bytes are
        // whatever the buffer held.
        frame = std::make_unique_for_overwrite<uint8_t[]>(CRenderSysD3D::kRecordFrameBytes);
    }
    if (!m_video->AddFrame(std::move(frame))) {
        // A refusal of the very first frame means that there is no video at all, so the state is
        // left at once. A later refusal keeps the frames already taken and just stops adding.
        if (m_frameCount == 0) {
            m_frameCount = 1; // nothing is saved
            GoHouse();
            return;
        }
        // Later frames would be missing from the file and the sound would shift.
        m_captureFailed = true;
        ZOR_LOG(LOG_WARNING, "CStateReplay::CaptureFrame", "frame %u refused; capture failed",
                m_frameCount);
    }
    ++m_frameCount;
}

// Opens the sound track entry of the current round, with end equal to start until EndTrack sets
// it. A second call in the same round overwrites the entry; a round beyond kTracks gets none.
void CStateReplay::StartTrack(const std::string& songPath) {
    if (m_round >= static_cast<uint32_t>(kTracks)) {
        return;
    }
    SoundTrack& t = m_tracks[m_round];
    t.used = 1;
    t.start = VideoTime();
    t.end = t.start;
    t.file = plat::GbkToWide(songPath);
}

// May run several times for one round, and the latest call decides the end. An entry that was not
// started stays untouched, so ending the replay between two rounds does no harm.
void CStateReplay::EndTrack() {
    if (m_round < static_cast<uint32_t>(kTracks) && m_tracks[m_round].used != 0) {
        m_tracks[m_round].end = VideoTime();
    }
}

namespace {

// A later round's step unit: the file keeps only the first song's, and the round's chart
// opens only with the room's header, which the file lacks; the song list carries the
// same length and last measure per level.
uint32_t ReplayRoundStepUnit(int32_t song, uint8_t list, uint8_t level, const CPasFile* routine) {
    SongRecord record{};
    // Without a song manager the record stays blank, and the step unit is worked out from its
    // default values.
    if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(song, &record, list);
    }
    return play::MeasureMs(record.GetSongLength(level),
                           routine != nullptr ? routine->GetHeaderValue() : 0,
                           record.GetLastMeasure(level));
}

std::string ReplaySongPath(int32_t song, uint8_t list) {
    SongRecord record{};
    if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(song, &record, list);
    }
    return play::SongOggPath(record.GetFileName());
}

} // namespace

// Runs once from MainStep. It sets the time that the intro and the couple mode's offsets are
// measured from, then plays the first song if this mode starts with music straight away.
void CStateReplay::StartFirstSong() {
    const uint8_t mode = GetGameMode();
    m_musicStart = FrameTime();
    // Song slots lie four bytes apart from offset 180, so round 2 reads offset 188. The cap at 4
    // keeps the read inside the five slots.
    const int32_t song =
        ReplayHeaderAt<int32_t>(m_data.header, 180 + 4 * std::min<uint32_t>(m_round, 4));
    const std::string path = ReplaySongPath(song, m_data.header[41]);
    StartTrack(path);
    // New files hold the song back in modes 1 to 3, older ones in mode 1 alone. A kind 4 event, or
    // PlayReplay in mode 2, starts it later, and its StartTrack replaces the entry just made if
    // the round is still the same. StepPlayback repeats this condition, so change both together.
    const bool plays = NewFile() ? (mode != 1 && mode != 2 && mode != 3) : mode != 1;
    if (!plays) {
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySong(path.c_str());
        g_pSoundMgr->ResumeSong();
    }
    CPasFile* routine = RoundRoutine();
    // Group 0 is the intro: the dancers begin it with the music, before StepDancers takes over
    // with the recorded steps.
    if (routine != nullptr && routine->GetGroupCount() > 0) {
        for (CDancer* d : m_dancers) {
            if (d != nullptr) {
                play::StartGroup(*d, *routine, 0);
            }
        }
    }
}

// Modes 1 and 3 have a routine per round, and the last one serves for rounds beyond the list: with
// three routines, round 4 gets index 2. Other modes use the first. The result is null when none is
// loaded and stays owned by m_routines.
CPasFile* CStateReplay::RoundRoutine() const {
    if (m_routines.empty()) {
        return nullptr;
    }
    const uint8_t mode = GetGameMode();
    const std::size_t i = mode == 1 || mode == 3 ? std::min<std::size_t>(m_round, m_routines.size() - 1) : 0;
    return m_routines[i].get();
}

// m_phase drives the dance: 0 waits for a start, 1 asks for it, 3 resets the step counters, 2
// dances and 4 is the end. Kind 10 returns it to 0 for the next round.
void CStateReplay::StepPlayback() {
    const uint8_t mode = GetGameMode();
    if (m_phase == 0) {
        const bool starts = NewFile() ? (mode != 1 && mode != 2 && mode != 3) : mode != 1;
        if (starts) {
            m_phase = 1;
        }
        // In the couple mode the start is split in two: PlayReplay waits on these flags, for new
        // files, to begin the music first and the dance one intro later.
        if (m_firstPhaseFrame && mode == 2) {
            m_musicPending = true;
            m_dancePending = true;
        }
        m_firstPhaseFrame = false;
    }
    // Events and steps come before the dancers' update, so a motion begun in this frame already
    // shows in it.
    PlayReplay();
    UpdateDancers();
}

// Gives the dancers their next recorded step once the current one has lasted its time. One index,
// start time and duration serve the whole cast, which keeps the dancers in step with each other.
void CStateReplay::StepDancers() {
    const uint8_t mode = GetGameMode();
    CPasFile* routine = RoundRoutine();
    if (routine == nullptr) {
        return;
    }
    const uint32_t now = FrameTime();
    // m_stepState is 0 before the first step, which is given without waiting, 1 after it, 2 after
    // later ones and 3 when the dance is over.
    const bool first = m_stepState == 0;
    if (!first) {
        if (m_stepState != 1 && m_stepState != 2) {
            return;
        }
        if (now - m_stepStart < static_cast<uint32_t>(m_stepDuration)) {
            return;
        }
    }
    const uint32_t round = std::min<uint32_t>(m_round, CReplay::kRounds - 1);
    const uint32_t players = m_replay->GetPlayerCount();
    for (uint32_t k = 0; k < players; ++k) {
        int32_t place = m_replay->GetPlaceOrder(static_cast<int>(k));
        // In mode 1 the dancers come from m_leaders instead of the place order; a leader of -1 is
        // skipped by the range test below.
        if (mode == 1) {
            if (k >= 2) {
                break;
            }
            place = m_leaders[k];
        }
        if (place < 0 || place >= kPlaces) {
            continue;
        }
        CDancer* d = m_dancers[place];
        const int32_t state = m_replay->GetPlaceState(place);
        if (d == nullptr || state == CReplay::LEFT || state == CReplay::OUT) {
            if (m_anchors[place] != nullptr) {
                m_anchors[place]->SetVisible(false);
            }
            continue;
        }
        // The records are laid out round by round with six places each: place 2 in round 1 is list
        // 8.
        const auto& list = m_data.records[place + kPlaces * round];
        if (m_stepIndex >= list.size()) {
            continue;
        }
        const ReplayPlayerRecord& r = list[m_stepIndex];
        // A step past the routine's groups is skipped (the file is outside input).
        if (r.step < 0 || static_cast<uint32_t>(r.step) >= routine->GetGroupCount()) {
            continue;
        }
        const auto group = static_cast<uint32_t>(r.step);
        // The group's value counts measures, and m_stepUnit is the length of one in ms: 2 measures
        // of 2000 ms last 4000 ms. It is set before the special dance test, so the step timing
        // goes on even for a dancer who skips the step.
        m_stepDuration = static_cast<float>(routine->GetGroupValue(group)) *
                         static_cast<float>(m_stepUnit);
        // Between event kinds 22 and 23 the dancer performs its own routine, which a recorded step
        // would cut off. The shared index moves on meanwhile, so it rejoins at the right step.
        if (mode == 4 && m_specialDance[place] != 0) {
            continue;
        }
        d->SetRoutine(routine->GetGroup(group), r.length);
        d->NextStep();
        ReplayTraceEntry t;
        t.what = 'S';
        t.time = now - m_replay->GetClockBase();
        t.place = place;
        t.group = r.step;
        t.length = r.length;
        t.score = r.score;
        Trace(t);
    }
    // Advances even when a dancer had no record or an unusable one, so a gap in one list does not
    // hold up the others.
    ++m_stepIndex;
    if (first) {
        m_stepState = 1;
    } else {
        m_stepState = 2;
        // With a last step of 10, the dance stops once the steps 0 to 9 have been given. Modes 1
        // and 3 have no such limit and stop by leaving phase 2 at the round's end.
        if (mode != 1 && mode != 3 && m_stepIndex == m_data.header[296]) {
            m_stepState = 3;
        }
    }
    m_stepStart = now;
}

void CStateReplay::PlayReplay() {
    const uint8_t mode = GetGameMode();
    const uint32_t now = FrameTime();
    m_replay->UpdateDueEvents();
    // The phases 1, 3 and 2 are passed in a single call, so the first step is given in the same
    // frame that the dance is released.
    if (m_phase == 1) {
        m_phase = 3;
    }
    ShowHearts();
    if (m_phase == 3) {
        m_stepIndex = 0;
        m_stepState = 0;
        m_phase = 2;
        // Modes 1 to 3 must not go back to the first event: they reach this point after events
        // such as the song's start, which would then be shown a second time.
        if (mode != 1 && mode != 2 && mode != 3) {
            m_replay->ResetPlayback(true);
        }
    }
    if (m_phase == 2) {
        StepDancers();
    }
    ReplayEvent e;
    // Shows at most one event per frame. When several are due together, the rest follow on the
    // next frames.
    if (m_replay->PopDueEvent(&e)) {
        ReplayTraceEntry t;
        t.what = 'E';
        t.time = now - m_replay->GetClockBase();
        t.place = e.place;
        t.kind = e.kind;
        Trace(t);
        ShowEvent(e);
    }
    UpdateMoves();
    // Second half of event kind 4: the song is playing, and the dance of the round is released
    // when its intro is over.
    if ((mode == 1 || mode == 3) && m_roundMusic && now - m_musicStart >= m_introLength) {
        m_roundMusic = false;
        m_phase = 1;
    }
    if (mode == 2 && NewFile()) {
        const uint32_t offset = static_cast<uint32_t>(ReplayHeaderAt<int32_t>(m_data.header, 304));
        // The music starts one intro before the dance: an offset of 10000 ms and an intro of 4000
        // ms give music at 6000 and dance at 10000. The min keeps the unsigned difference from
        // wrapping when the intro is longer, and the music then starts at once.
        if (m_musicPending && now - m_musicStart >= offset - std::min(offset, m_introLength)) {
            const int32_t song =
                ReplayHeaderAt<int32_t>(m_data.header, 180 + 4 * std::min<uint32_t>(m_round, 4));
            const std::string path = ReplaySongPath(song, m_data.header[41]);
            StartTrack(path);
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySong(path.c_str());
                g_pSoundMgr->ResumeSong();
            }
            m_musicPending = false;
            // From here on OnShortcutKey accepts the camera key in the couple mode.
            m_coupleMusicStarted = true;
        }
        if (m_dancePending && now - m_musicStart >= offset) {
            m_phase = 1;
            m_dancePending = false;
        }
    }
}

// Carries dancers and hearts toward their targets a little per frame. After 1000 ms, Toward is
// told that the time is over and the move is closed, even if its dancer or heart is gone.
void CStateReplay::UpdateMoves() {
    const uint32_t now = FrameTime();
    for (int i = 0; i < kPlaces; ++i) {
        Move& m = m_moves[i];
        if (!m.active) {
            continue;
        }
        CDancer* d = m_dancers[i];
        const bool over = now - m.start >= 1000;
        if (d != nullptr) {
            d->stagePosition = play::Toward(d->stagePosition, D3DXVECTOR3{m.x, m.y, m.z}, over);
            if (over && GetGameMode() == 1) {
                d->ResetOffset();
            }
        }
        if (over) {
            m.active = false;
        }
    }
    for (Couple& c : m_couples) {
        // The heart is looked up through the slot each time, so after ExchangeCouples the move
        // drives the heart that now stands there.
        Move& m = c.move;
        if (!m.active) {
            continue;
        }
        const bool over = now - m.start >= 1000;
        if (c.display != nullptr && c.display->big != nullptr) {
            CBillboardAnim* heart = c.display->big.get();
            heart->SetPosition(
                play::Toward(heart->GetPosition(), D3DXVECTOR3{m.x, m.y, m.z}, over));
        }
        if (over) {
            m.active = false;
        }
    }
}

// Shows one event by kind. d is null when the place is not 0 to 5 or has no dancer; the branches
// that use it directly test it first.
void CStateReplay::ShowEvent(const ReplayEvent& e) {
    const uint8_t mode = GetGameMode();
    const uint32_t now = FrameTime();
    const bool player = e.place < kPlaces;
    CDancer* d = player ? m_dancers[e.place] : nullptr;
    switch (e.kind) {
    case 1:
        play::TakeOffStage(d);
        if (player) {
            m_replay->MarkPlaceEventsDone(e.place);
        }
        if (mode == 1) {
            // -1 marks an empty leader position, which StepDancers and the turning code at a
            // round's end pass over.
            for (int& leader : m_leaders) {
                if (leader == e.place) {
                    leader = -1;
                }
            }
        }
        if (mode == 2 && player) {
            CoupleLeaves(e.place);
        }
        break;
    case 2:
    case 3:
        // Kind 2 can also carry a couple code instead of a place, which counts in mode 2; kind 3
        // moves single dancers alone.
        if (player) {
            m_moves[e.place] = Move{true, e.A(), e.B(), e.C(), now};
        } else if (e.kind == 2 && mode == 2) {
            ShowCoupleEvent(e);
        }
        break;
    case 4:
        if (mode == 1 || mode == 3) {
            m_songSlot = std::min<uint32_t>(m_songSlot + 1, CReplay::kRounds - 1);
            const int32_t song = ReplayHeaderAt<int32_t>(m_data.header, 180 + 4 * m_songSlot);
            const std::string path = ReplaySongPath(song, m_data.header[41]);
            StartTrack(path);
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySong(path.c_str());
                g_pSoundMgr->ResumeSong();
            }
            // Restarts the measuring point, so that PlayReplay times the intro of this song and
            // not of the first one.
            m_musicStart = now;
            m_roundMusic = true;
            CPasFile* routine = RoundRoutine();
            m_stepUnit = ReplayRoundStepUnit(song, m_data.header[41], m_data.header[40], routine);
            m_introLength = 0;
            if (routine != nullptr && routine->GetGroupCount() > 0) {
                // The intro lasts the first group's measures in the new step unit, which must
                // therefore be set before this line. Without a routine the intro stays 0 and the
                // dance starts at once.
                m_introLength = routine->GetGroupValue(0) * m_stepUnit;
                for (int place = 0; place < kPlaces; ++place) {
                    const bool starts = mode == 3 || place == m_leaders[0] || place == m_leaders[1];
                    if (starts && m_dancers[place] != nullptr) {
                        play::StartGroup(*m_dancers[place], *routine, 0);
                    }
                }
            }
        }
        break;
    case 5:
    case 6:
    case 8:
    case 9:
    case 24:
        play::ShowDancerEvent(d, e, RoundRoutine());
        break;
    case 7:
        m_phase = 4;
        EndReplay();
        break;
    case 10: {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopSong();
        }
        // Must come before the round is counted up, because EndTrack closes the entry that m_round
        // points to.
        EndTrack();
        m_phase = 0;
        ++m_round;
        if (mode == 1) {
            // Keeps the song slot at least one behind the round, so the next kind 4 event moves on
            // to the right song even if an earlier round had none. In round 3 with slot 1 the slot
            // becomes 2, and the next song is slot 3.
            if (m_songSlot + 1 < m_round) {
                m_songSlot = m_round - 1;
            }
            const uint32_t players = ReplayHeaderAt<uint32_t>(m_data.header, 20);
            if (m_round < m_routines.size()) {
                static constexpr float kTurnFirst[3] = {270, 305, 330};
                static constexpr float kTurnSecond[3] = {90, 30, 55};
                const uint32_t r = std::min<uint32_t>(m_round, 2);
                // The old leaders are turned away before m_leaders is overwritten below;
                // afterwards their places would be lost.
                if (m_leaders[0] >= 0 && m_dancers[m_leaders[0]] != nullptr) {
                    m_dancers[m_leaders[0]]->SetFacingDegrees(kTurnFirst[r]);
                }
                if (m_leaders[1] >= 0 && m_dancers[m_leaders[1]] != nullptr) {
                    m_dancers[m_leaders[1]]->SetFacingDegrees(kTurnSecond[r]);
                }
                // The second leader stands half a stage after the first. Going into round 1, six
                // players give places 1 and 4, four players places 1 and 3.
                const int half = players >= 6 ? 3 : 2;
                const int next[2] = {static_cast<int>(r), static_cast<int>(r) + half};
                for (int k = 0; k < 2; ++k) {
                    const int place = next[k];
                    // The range test comes first because it guards the two lookups after it. A
                    // missing or departed dancer leaves the position at -1 instead of being
                    // replaced.
                    const bool gone = place >= kPlaces || m_dancers[place] == nullptr ||
                                      m_replay->GetPlaceState(place) == CReplay::LEFT;
                    m_leaders[k] = gone ? -1 : place;
                    if (!gone) {
                        m_dancers[place]->SetFacingDegrees(k == 0 ? 270.0f : 90.0f);
                    }
                }
            }
        }
        break;
    }
    case 12:
        if (mode == 2) {
            ShowCoupleEvent(e);
        }
        break;
    case 13:
        ShowAction(e, d);
        break;
    case 14:
        // From now on the camera key is ignored, so it cannot break into the result scenes' own
        // cameras.
        m_cameraSwitching = false;
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->UseDefaultCamera();
        }
        ReleaseHearts();
        break;
    case 15:
        // Falls back to the photo camera when the lover camera is not loaded. The old photo frame
        // and couple effect are removed before the couple takes its place for the next picture.
        ShowCamera(m_loverTest && m_loverCamera != nullptr ? m_loverCamera.get()
                                                           : m_photoCamera.get());
        m_photoFrame.reset();
        m_coupleEffect.reset();
        PlaceCoupleForPhoto(e.place);
        break;
    case 16: {
        CCamera* path = m_loverTest ? m_loverCamera.get() : m_takePhotoCamera.get();
        ShowCamera(path != nullptr ? path : m_photoCamera.get());
        break;
    }
    case 17:
        m_photoFrame = std::make_unique<CPhotoFrameDlg>(e.d);
        break;
    case 18:
        if (g_pCameraMgr != nullptr && NewFile() && (mode == 1 || mode == 2)) {
            const uint32_t n = ReplayHeaderAt<uint32_t>(m_data.header, 20);
            // The old lists are cleared before the scene's own cameras are loaded: set 3 for mode
            // 1, and in mode 2 set 5 for four players or set 4 for other counts.
            g_pCameraMgr->ClearCameraLists();
            g_pCameraMgr->LoadSceneCameras(mode == 1 ? 3 : (n == 4 ? 5 : 4));
            g_pCameraMgr->StartMainList();
        }
        if (NewFile() && mode == 1) {
            m_voice.Open("SE\\VOICE_0016.wav", 0, false, true);
        }
        break;
    case 19:
    case 20: {
        Ctl2D::IEffect* effect =
            g_pZorUIMgr != nullptr
                ? g_pZorUIMgr->FindEffect(e.kind == 19 ? "TransPunish1" : "TransPunish2")
                : nullptr;
        // Transform effects have a restart of their own; others are rewound and set running. The
        // cast of a null effect gives null, so a missing one passes both tests without being
        // touched.
        if (auto* move = dynamic_cast<Ctl2D::CEftTransform*>(effect)) {
            move->Restart();
        } else if (effect != nullptr) {
            effect->Rewind();
            effect->SetStopped(false);
        }
        break;
    }
    case 21:
        if (d != nullptr && (e.d & 0xFF) != 255) {
            ChangeCostume(e.place, static_cast<uint8_t>(e.d & 0xFF));
        }
        break;
    case 22:
        play::ShowDancerEvent(d, e, nullptr);
        if (d != nullptr) {
            // Makes StepDancers in mode 4 leave this dancer alone until kind 23 clears the mark.
            m_specialDance[e.place] = 1;
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->StartAlternateList();
            }
        }
        break;
    case 23:
        play::ShowDancerEvent(d, e, nullptr);
        if (d != nullptr) {
            m_specialDance[e.place] = 0;
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->ResetAlternateList();
            }
        }
        break;
    default: // 11 and unknown kinds show nothing
        break;
    }
}

// Swaps the dancer's figure for one in costume c, 0 to 4. The new figure is built before the old
// one is detached, so a failed load leaves the dancer as it was.
void CStateReplay::ChangeCostume(int place, uint8_t c) {
    CPlayerInfo* player = m_data.players[place].get();
    CDancer* d = m_dancers[place];
    if (player == nullptr || d == nullptr || c > 4) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    CSkeleton* skeleton =
        g_pResourceMgr != nullptr
            ? g_pResourceMgr->GetSkeleton(CAvatar::PoseSkeleton(c, player->sex != 0))
            : nullptr;
    CAvatar* avatar = CAvatar::Create(skeleton);
    if (skeleton != nullptr) {
        skeleton->Release();
    }
    // The UI archive is made current again before the early return below, so later loads do not
    // look in the avatar archive.
    SetCurrentArc("Datas\\UI.bin");
    player->pose = c;
    if (avatar == nullptr) {
        return; // no skeleton for the costume: the dancer stays as it was
    }
    // Only the figure changes: the dancer keeps its pet, ring, facing, place and routine.
    if (d->GetAvatar() != nullptr && d->GetAvatar()->GetParent() != nullptr) {
        // The old figure has to leave the scene before SetAvatar, because GetAvatar would return
        // the new one afterwards.
        d->GetAvatar()->GetParent()->RemoveChild(d->GetAvatar());
    }
    d->SetAvatar(avatar);
    d->poseIndex = c;
    if (g_pRenderQueue != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(avatar);
    }
    avatar->WearPreset(c, player->sex);
    avatar->SetBodySize(1.0f, 1.0f);
}

// Plays a result action: sets the camera, moves the couple, then picks the motion by f with g as
// its index.
void CStateReplay::ShowAction(const ReplayEvent& e, CDancer* d) {
    const uint8_t mode = GetGameMode();
    if (e.f == 10 || e.f == 11) {
        m_trails = false;
        if (d != nullptr) {
            d->StopRingEffect();
        }
    }
    ShowCamera(m_photoCamera.get());
    // Cleared before MoveCoupleByAction, which sets it again for action 38; the other order would
    // lose it.
    m_loverTest = false;
    m_photoFrame.reset();
    // Comes before the null test, so the partner of a missing dancer is still moved.
    MoveCoupleByAction(e.place, e.f, e.g);
    if (d == nullptr) {
        return;
    }
    const uint32_t pet = mode == 6 ? d->petKind : 0;
    uint8_t index = e.g;
    if (e.f == 12 && index == 255) {
        // Drawn once, before the couple is looked up, so both members greet with the same motion.
        index = static_cast<uint8_t>(std::rand() % 3);
    } else if (e.f == 7 && index == 255) {
        index = e.place < m_routines.size() ? 0 : 1;
    } else if (e.f == 5) {
        index = 255;
    }
    // A stage's costume dancer (place 0) ends its round with its costume's own clip, as it
    // did on the stage: its win (5) or its loss (4) of the round.
    if (m_costume && e.place == 0 && (e.f == 4 || e.f == 5)) {
        if (e.f == 5) {
            d->PlaySpecialMotionA(static_cast<uint8_t>(std::min<uint32_t>(m_round, 255)));
        } else {
            d->PlaySpecialMotionB(static_cast<uint8_t>(std::min<uint32_t>(m_round, 255)));
        }
    } else if (e.f == 12) {
        // The greeting: both members of the place's couple, with one index.
        CDancer* pair[2] = {d, nullptr};
        for (const Couple& c : m_couples) {
            if (c.places[0] == e.place || c.places[1] == e.place) {
                for (int k = 0; k < 2; ++k) {
                    pair[k] = c.places[k] < kPlaces ? m_dancers[c.places[k]] : nullptr;
                }
                break;
            }
        }
        for (CDancer* member : pair) {
            if (member != nullptr) {
                member->PlayMotionOf(e.f, index, pet);
            }
        }
    } else {
        d->PlayMotionOf(e.f, index, pet);
    }
    if (e.f == 5) {
        d->ShowFinishedEffect();
    }
    if (e.f == 8 || e.f == 9) {
        // These actions end the music, so the sound track of the video is closed at the same
        // moment.
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopSong();
        }
        EndTrack();
    }
}

// Rewinds the camera before it is shown, so its path plays from the start on each use. A null
// camera keeps the current view.
void CStateReplay::ShowCamera(CCamera* camera) {
    if (camera == nullptr) {
        return;
    }
    camera->Restart();
    m_shownCamera = camera;
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ChangeCamera(camera);
    }
}

void CStateReplay::UpdateDancers() {
    const int mode = GetGameMode();
    for (CDancer* d : m_dancers) {
        if (d != nullptr) {
            d->Dance(mode);
            d->Update();
        }
    }
}

void CStateReplay::SortLayers() {
    int order[16];
    // Starts from the default order, layers 15 down to 0. Layers without a dancer keep their
    // position.
    for (int i = 0; i < 16; ++i) {
        order[i] = 15 - i;
    }
    // The six dancers' layers, deepest first, so the name tags overlap like their dancers.
    int places[kPlaces];
    int count = 0;
    for (int i = 0; i < kPlaces; ++i) {
        if (m_dancers[i] != nullptr) {
            places[count++] = i;
        }
    }
    // The sort is stable, so dancers of equal depth keep their order and their tags do not swap
    // from frame to frame.
    std::stable_sort(places, places + count, [&](int a, int b) {
        return m_dancers[a]->GetScreenDepth() > m_dancers[b]->GetScreenDepth();
    });
    // Fills just the positions that dancers' layers hold. With dancers at 0, 1 and 3 these are
    // positions 12, 14 and 15; if 0 is deepest and 3 nearest, they receive 0, 1 and 3.
    int k = 0;
    for (int i = 0; i < 16 && k < count; ++i) {
        if (order[i] < kPlaces && m_dancers[order[i]] != nullptr) {
            order[i] = places[k++];
        }
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->SetLayerOrder(order);
    }
}

// Reached by event kind 7 and by the exit button. Music and sound track end now, while the state
// is left by MainStep after the fade of 1000 ms.
void CStateReplay::EndReplay() {
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
        g_pZorUIMgr->MessageBox(0, false);
    }
    m_ending = true;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    EndTrack();
    if (g_pZorUIMgr == nullptr) {
        // No fade to wait for.
        m_ending = false;
        GoHouse();
    }
}

void CStateReplay::OnExitClick(uintptr_t, uintptr_t, uintptr_t) {
    EndReplay();
}

void CStateReplay::OnShortcutKey(uintptr_t key, uintptr_t, uintptr_t) {
    if (key != kReplayF2Key || !m_cameraSwitching) {
        return;
    }
    if (GetGameMode() == 2 && NewFile() && !m_coupleMusicStarted) {
        return;
    }
    // Steps from -1, no fixed camera, through 0 to 5 and back to -1.
    m_fixedCamera = m_fixedCamera >= 5 ? -1 : m_fixedCamera + 1;
    if (g_pCameraMgr == nullptr) {
        return;
    }
    if (m_fixedCamera < 0) {
        // The flag is true while one of the fixed cameras is chosen and false on the way back to
        // -1.
        g_pCameraMgr->SetAutoSwitch(false);
    } else {
        g_pCameraMgr->SetAutoSwitch(true);
        g_pCameraMgr->ChangeCamera(m_fixedCameras[m_fixedCamera].get());
    }
}

void CStateReplay::Render() {
    if (m_stage != nullptr) {
        m_stage->Render();
    }
    // Trails come after the stage and are skipped once m_trails is off, which actions 10 and 11
    // bring about.
    if (m_started == 0 || !m_trails) {
        return;
    }
    const uint8_t mode = GetGameMode();
    if (mode == 6) {
        return;
    }
    IDirect3DDevice9* device = g_pRenderSysD3D != nullptr ? g_pRenderSysD3D->GetDevice() : nullptr;
    for (int i = 0; i < kPlaces; ++i) {
        CDancer* d = m_dancers[i];
        if (d == nullptr || (mode == 1 && i != m_leaders[0] && i != m_leaders[1])) {
            continue;
        }
        if (d->GetRoutine() == nullptr) {
            continue; // a dancer fresh from its constructor draws none
        }
        for (int side = 0; side < 2; ++side) {
            // A dancer may lack the trail of one hand or both.
            if (CRibbonTrail* trail = d->GetTrail(side)) {
                trail->Render(device);
            }
        }
    }
}
