// The core's songs: the coupon request and its answer, the chart check, the music, the
// playlist with random and repeat play, and the dance (bars by time, steps chained on
// motion end).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "character/Avatar.h"
#include "companion/BulletinDlg.h"
#include "companion/CompanionConfig.h"
#include "companion/DancerCore.h"
#include "companion/SongListDlg.h"
#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundHandle.h"
#include "sound/SoundMgr.h"
#include "system/AnimPlayer.h"
#include "system/Checksum.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/PasFile.h"
#include "system/ResourceMgr.h"
#include "system/ZorException.h"

namespace {

// Takes a song from request to end: RequestPlaySong sends a message, OnPlaySongAck stores the keys
// and header from the answer, and StartSong loads the dance, the chart and the music. The dance
// runs bar by bar on the clock, with m_stepBar, m_stepIndex and m_remaining tracking the steps
// inside a bar. m_danceMode is 0 while dancing, 1 when idle and 2 when a dance is paused. When a
// song ends, PlayNextInPlaylist chooses the next from the playlist or the shuffle pool and the
// round starts again with a request.
constexpr uint32_t kPlayFlag = 0x1000000u;
constexpr uint32_t kSongIdMask = 0xFFFFFFu;
constexpr float kMusicRate = 44000.0f;
constexpr std::size_t kInfoSize = 300;
constexpr std::size_t kTempoWordOffset = 272;
constexpr std::size_t kTempoDivisorOffset = 52;
// Larger charts are refused rather than read into memory.
constexpr uint32_t kMaxChartSize = 64u << 20;

// Copies the bytes because the offset need not be aligned for a uint32_t. The caller makes sure
// that four bytes lie behind the offset.
uint32_t WordAt(const uint8_t* bytes, std::size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

bool IsListed(const std::vector<int32_t>& list, int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A step's rate, or false when it has no length to divide by.
bool StepRate(const PasStep& step, float* length, float* rate) {
    // The negated comparison refuses zero and negative lengths, and the outputs stay untouched on
    // false. A step from a 100 to b 160 with length 2 has a rate of 30.
    const float l = step.Length();
    if (!std::isfinite(l) || !(l > 0.0f)) {
        return false;
    }
    *length = l;
    *rate = (static_cast<float>(step.b) - static_cast<float>(step.a)) / l;
    return true;
}

} // namespace

void CDancerCore::SetDanceFile(std::unique_ptr<CPasFile> file) {
    m_danceFile = std::move(file);
    // The old bar index belongs to the old file. With -1, CurrentBar returns null until EnterBar
    // has run on the new one.
    m_stepBar = -1;
}

int32_t CDancerCore::GetPlaylistEntry(int32_t index) const {
    return index >= 0 && index < GetPlaylistCount() ? m_playlist[static_cast<std::size_t>(index)]
                                                    : -1;
}

void CDancerCore::SongError(const char* textUtf8) {
    if (m_frame != nullptr) {
        m_frame->MessageBox(plat::Gbk(textUtf8), 0, BoxOwner::Jukebox);
    }
}

// Plays nothing itself; the song starts when OnPlaySongAck receives a good answer. The playlist
// passes ask as 0 to move on without the question and without closing the jukebox window.
void CDancerCore::RequestPlaySong(int32_t songId, uint8_t ask) {
    if (ask != 0 && m_config[1] != 0) {
        char text[160];
        std::snprintf(text, sizeof text, plat::Gbk("每次播放都将消耗一张欢乐券，剩余欢乐券%d张。"),
                      static_cast<int>(m_record.coupons));
        const int result =
            m_frame != nullptr ? m_frame->MessageBox(text, 3, BoxOwner::Jukebox) : 2;
        // Result 0 goes ahead and also switches the question off for good, 1 goes ahead this time,
        // and anything else cancels. Without a frame window the result is 2, so the request is
        // dropped.
        if (result == 0) {
            m_config[1] = 0;
            SaveConfig();
        } else if (result != 1) {
            return;
        }
    }
    CMsg msg;
    // The flag sits just above the 24 bits of the id: song 5 goes out as 0x1000005. OnPlaySongAck
    // masks the same bits off again.
    msg.ID(3804) << (static_cast<uint32_t>(songId) | kPlayFlag);
    Send(msg);
    if (ask != 0 && m_jukebox != nullptr) {
        m_jukebox->ShowWindow(false);
    }
}

void CDancerCore::OnPlaySongAck(CMsg& msg) {
    msg.Clear();
    int32_t result = 0;
    msg >> result;
    if (msg.IsShort()) {
        return;
    }
    switch (result) {
    case 0: {
        // Everything is read into locals first, so a short body cannot leave the members half
        // overwritten.
        uint32_t id = 0;
        uint8_t header[sizeof m_chartHeader];
        uint8_t key[sizeof m_songKey];
        uint8_t head[sizeof m_songHead];
        msg >> id;
        msg.ReadData(header, sizeof header);
        msg.ReadData(key, sizeof key);
        msg.ReadData(head, sizeof head);
        // A body shorter than its fields changes nothing: no coupon, no song.
        if (msg.IsShort()) {
            return;
        }
        std::memcpy(m_chartHeader, header, sizeof header);
        std::memcpy(m_songKey, key, sizeof key);
        std::memcpy(m_songHead, head, sizeof head);
        // Follows the coupon spent on the song in the local record, but never takes the count
        // below 0.
        if (m_record.coupons > 0) {
            --m_record.coupons;
        }
        StartSong(static_cast<int32_t>(id & kSongIdMask));
        break;
    }
    case 1:
        SongError("欢乐券不足，无法播放");
        break;
    case 2:
        SongError("歌曲错误，无法播放");
        break;
    default:
        break;
    }
}

// Relies on m_chartHeader, m_songKey and m_songHead, which OnPlaySongAck fills just before the
// call.
void CDancerCore::StartSong(int32_t songId) {
    if (songId < 0) {
        return;
    }
    StopSong();
    m_currentSong = songId;
    // Worked out now, while the song's place in the list is known. PlayNextInPlaylist falls back
    // on it if the song is removed while it plays.
    SetNextSong(songId);
    const auto at = std::find(m_playlist.begin(), m_playlist.end(), songId);
    if (at != m_playlist.end() && m_jukebox != nullptr) {
        m_jukebox->ShowPlaylistPageOf(static_cast<int32_t>(at - m_playlist.begin()));
    }
    if (!m_shuffle.empty()) {
        const auto drawn = std::find(m_shuffle.begin(), m_shuffle.end(), songId);
        if (drawn != m_shuffle.end()) {
            // A song leaves the pool when it starts, not when it is drawn, so a refused request
            // keeps it available. The pool is refilled from the playlist once its last song has
            // started.
            m_shuffle.erase(drawn);
            if (m_shuffle.empty()) {
                m_shuffle = m_playlist;
            }
        }
    }
    if (m_jukebox != nullptr) {
        m_jukebox->HighlightPlaying(songId);
    }
    SongRecord record;
    if (g_pSongMgr != nullptr) {
        g_pSongMgr->CopySong(songId, &record, 1);
    }
    // The dance file and its motions.
    const std::string danceName(record.GetText(SongRecord::kDanceFileName));
    // An empty file is installed when there is no name or the load fails. It has no groups, so
    // StartDance refuses it.
    auto dance = std::make_unique<CPasFile>();
    if (!danceName.empty()) {
        // The current archive is shared state, so it is put back after the dance file and its
        // motions have been read from two others.
        const std::string previous = GetCurrentArc();
        SetCurrentArc("Datas\\Dance.bin");
        if (!dance->Load(danceName.c_str())) {
            dance->Clear();
        }
        SetCurrentArc("Datas\\Motion.bin");
        if (m_motions) {
            m_motions->BindDanceMotions(*dance);
        }
        SetCurrentArc(previous.c_str());
    }
    SetDanceFile(std::move(dance));
    const std::string chartName(record.GetText(SongRecord::kFileName));
    const std::string chartPath = "music\\" + chartName;
    const bool chartOk = LoadDanceChart(chartPath.c_str());
    // StartDance must not run after a refused chart, because m_chartInfo would still hold the data
    // of an earlier song.
    const bool dancing = chartOk && StartDance();
    const std::string musicPath = MusicPathOf(chartPath);
    const bool withMusic = !musicPath.empty() && g_pSoundMgr != nullptr;
    if (withMusic) {
        if (g_pSoundMgr->PlayFile(musicPath.c_str(), m_songKey, m_songHead) == 0) {
            // StartDance may already have set the mode to 0 and begun a step, so both are undone
            // before leaving.
            m_danceMode = 1;
            PlayIdleMotion();
            SongError("歌曲错误，无法播放");
            return;
        }
        g_pSoundMgr->songHandle->Resume();
        g_pSoundMgr->SetSongFrequency(kMusicRate * m_speed);
        g_pSoundMgr->songHandle->SetVolume(m_volume);
    }
    m_paused = 0;
    // A chart or tempo that cannot time the dance leaves the dancer idle: the music plays
    // alone and its end ends the song. With neither there is nothing to play.
    m_danceMode = dancing ? 0 : 1;
    m_musicOnly = !dancing && withMusic ? 1 : 0;
    if (!dancing && !withMusic) {
        SongError("歌曲错误，无法播放");
    }
}

// A chart named "abcK.gn" gives "abc.ogg". With neither mark the result is empty, which StartSong
// takes as a song without music.
std::string CDancerCore::MusicPathOf(const std::string& chartPath) {
    // "K.gn" (looked for first) or "T.gn" and what follows become ".ogg".
    for (const char* mark : {"K.gn", "T.gn"}) {
        const std::size_t pos = chartPath.find(mark);
        if (pos != std::string::npos) {
            return chartPath.substr(0, pos) + ".ogg";
        }
    }
    return {};
}

bool CDancerCore::LoadDanceChart(const char* path) {
    NoteHeader header;
    std::memcpy(header.bytes, m_chartHeader, sizeof header.bytes);
    CDiskFile file;
    if (path == nullptr || !file.OpenRead(path)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    // The file on disk holds only the body. The header came with the answer, and its size field
    // counts both parts.
    if (size > kMaxChartSize || header.GetSize() != size + NoteHeader::kSize ||
        header.GetMagic() != NoteHeader::kMagic || header.GetVersion() != NoteHeader::kVersion) {
        return false;
    }
    std::vector<uint8_t> body(size);
    if (size > 0 && file.Read(body.data(), size) != size) {
        return false;
    }
    file.Close();
    // The checksum covers the block while it is still scrambled, so it has to be tested before
    // UnscrambleBytes changes the bytes in place. The body below follows the same order.
    if (Crc32(header.bytes + NoteHeader::kBlockOffset,
              NoteHeader::kBlockCrcEnd - NoteHeader::kBlockOffset) != header.GetHeaderCrc()) {
        return false;
    }
    UnscrambleBytes(header.GetHeaderSeed(), header.bytes + NoteHeader::kBlockOffset,
                    header.bytes + NoteHeader::kSize);
    if (Crc32(body.data(), size) != header.GetPayloadCrc()) {
        return false;
    }
    UnscrambleBytes(header.GetPayloadSeed(), body.data(), body.data() + size);
    // A body shorter than the block leaves the rest of the block zero.
    std::memset(m_chartInfo, 0, sizeof m_chartInfo);
    // At most 300 bytes are kept, which covers both words that StartDance reads, the later one
    // ending at byte 276. m_chartInfo changes only after every check has passed.
    std::memcpy(m_chartInfo, body.data(), std::min<std::size_t>(size, kInfoSize));
    return true;
}

bool CDancerCore::StartDance() {
    m_stepBar = -1;
    m_msPerBeat = 0;
    // Idle until all the checks below have passed. The mode becomes 0 only after the first bar and
    // step are set up, so a false return never leaves a dance half started.
    m_danceMode = 1;
    if (!m_danceFile || m_danceFile->GetGroupCount() == 0) {
        return false;
    }
    const double divisor = static_cast<double>(m_danceFile->GetHeaderValue()) *
                           static_cast<double>(WordAt(m_chartInfo, kTempoDivisorOffset));
    if (divisor == 0.0) {
        return false;
    }
    // With a tempo word of 2000, a header value of 4 and a divisor word of 100, this gives 2000 *
    // 1000 / 400 = 5000 ms.
    const double ms =
        static_cast<double>(WordAt(m_chartInfo, kTempoWordOffset)) * 1000.0 / divisor;
    // Below 1 the cast would give 0 and the bars would have no length; above the int32_t range it
    // would overflow.
    if (!std::isfinite(ms) || ms < 1.0 || ms > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    m_msPerBeat = static_cast<int32_t>(ms);
    m_barStart = Now();
    // EnterBar resets the step index and the remaining length that NextDanceStep reads, so it has
    // to come first.
    EnterBar(0);
    NextDanceStep();
    m_danceMode = 0;
    return true;
}

const PasGroup* CDancerCore::CurrentBar() const {
    if (!m_danceFile || m_stepBar < 0) {
        return nullptr;
    }
    return m_danceFile->GetGroup(static_cast<uint32_t>(m_stepBar));
}

// Needs a dance file and a bar inside it. It does not set m_barStart, which is left to the caller.
void CDancerCore::EnterBar(int32_t bar) {
    m_barIndex = bar;
    const double beats = m_danceFile->GetGroupValue(static_cast<uint32_t>(bar));
    // 4 beats of 500 ms at speed 2 last 1000 ms. The cap keeps a very long bar from overflowing
    // the cast.
    m_barLength = static_cast<uint32_t>(std::min(
        beats * m_msPerBeat / m_speed, static_cast<double>(std::numeric_limits<uint32_t>::max())));
    m_stepBar = bar;
    m_stepIndex = 0;
    // Counted in the unit of the step lengths and not divided by the speed, unlike m_barLength.
    m_remaining = m_danceFile->GetGroupLength(static_cast<uint32_t>(bar));
}

// The step index must lie inside the current bar; both callers check this.
void CDancerCore::PlayStep(int32_t stepIndex, float start, float end, float rate) {
    const PasGroup* bar = CurrentBar();
    if (bar == nullptr || m_avatar == nullptr) {
        return;
    }
    const PasStep& step = bar->steps[static_cast<std::size_t>(stepIndex)];
    // The rate is per second of step length and the factor makes it per millisecond: a rate of 30
    // at speed 2 gives 0.06.
    m_avatar->GetAnimPlayer()->SetSpeed(rate * m_speed * 0.001f);
    const CMotion* motion =
        m_motions ? m_motions->GetMotion(step.motionIndex, m_record.sex == 1) : nullptr;
    if (motion != nullptr) {
        m_avatar->PlayMotion(motion, 0, true, start, end);
    }
}

// Plays one step and moves the index on. Steps that cannot be played are passed over one per call,
// and UpdateDance comes back for the next.
void CDancerCore::NextDanceStep() {
    const PasGroup* bar = CurrentBar();
    if (bar == nullptr || m_stepIndex < 0 ||
        static_cast<std::size_t>(m_stepIndex) >= bar->steps.size()) {
        return;
    }
    const int32_t i = m_stepIndex;
    const PasStep& step = bar->steps[static_cast<std::size_t>(i)];
    float length = 0, rate = 0;
    if (!StepRate(step, &length, &rate)) {
        ++m_stepIndex; // nothing to time it by
        return;
    }
    // m_remaining is what the bar still has room for. With 5 left and four steps of length 2, the
    // first two leave 3 and then 1, the third still plays in full and sets it to 0, and the fourth
    // is skipped.
    if (length <= m_remaining) {
        m_remaining -= length;
    } else if (m_remaining <= 0) {
        ++m_stepIndex;
        return;
    } else {
        m_remaining = 0;
    }
    PlayStep(i, static_cast<float>(step.a), static_cast<float>(step.b), rate);
    ++m_stepIndex;
}

// Expects EnterBar to have run just before, since it counts m_remaining down from the full bar. It
// looks for the step that covers the given second and starts it partway in.
void CDancerCore::SeekDanceStep(int32_t seconds) {
    const PasGroup* bar = CurrentBar();
    if (bar == nullptr) {
        return;
    }
    const float s = static_cast<float>(seconds);
    float cumulative = 0;
    for (std::size_t i = 0; i < bar->steps.size(); ++i) {
        const PasStep& step = bar->steps[i];
        float length = 0, rate = 0;
        if (!StepRate(step, &length, &rate)) {
            continue;
        }
        const float a = cumulative;
        cumulative += length;
        // A step that ends exactly at the wanted second is already over, so the search goes on to
        // the next.
        if (!(cumulative > s)) {
            continue;
        }
        m_stepIndex = static_cast<int32_t>(i);
        // For second 3 with steps of length 2 and 3, the second step is 1 second in. Running from
        // a 100 to b 160 its rate is 20, so it starts at 120.
        const float start = (s - a) * rate + static_cast<float>(step.a);
        float end = static_cast<float>(step.b);
        // Takes off the earlier steps only, so what is left is measured from the beginning of this
        // step and not from the point of entry.
        m_remaining -= a;
        if (m_remaining <= length) {
            if (m_remaining <= 0) {
                ++m_stepIndex;
                return;
            }
            if (step.e == 0) {
                // The bar ends inside this step, so its end is cut to match: with 2 left, rate 20
                // and a 100 it stops at 140. A step whose e is not 0 runs on to b.
                end = m_remaining * rate + static_cast<float>(step.a);
            }
            m_remaining = 0;
        } else {
            m_remaining -= length;
        }
        PlayStep(m_stepIndex, start, end, rate);
        ++m_stepIndex;
        return;
    }
}

void CDancerCore::UpdateDance() {
    // Steps are chained by the end of the motion and not by time, so nothing happens while one is
    // still playing.
    if (m_avatar == nullptr || m_avatar->GetAnimPlayer()->IsPlaying()) {
        return;
    }
    const PasGroup* bar = CurrentBar();
    if (bar == nullptr) {
        return;
    }
    if (m_stepIndex >= 0 && static_cast<std::size_t>(m_stepIndex) < bar->steps.size()) {
        NextDanceStep();
    } else {
        // The steps ran out before the bar did; the idle motion fills the gap until UpdateBars
        // enters the next bar.
        PlayIdleMotion();
    }
}

// Finds the bar for a position in the music. With bars of 2000 ms, position 5000 lands in bar 2,
// which began at 4000, and leaves 1000 ms of it at speed 1.
void CDancerCore::SyncDanceToMusic(int32_t positionMs) {
    if (!m_danceFile || m_danceFile->GetGroupCount() == 0 || m_msPerBeat <= 0) {
        return;
    }
    const int32_t last = static_cast<int32_t>(m_danceFile->GetGroupCount()) - 1;
    int64_t barStartMs = 0;
    int32_t bar = 0;
    // Past the last bar the walk stops at the last bar.
    for (; bar < last; ++bar) {
        // Multiplied in 64 bits, since beats times milliseconds could exceed 32.
        const int64_t length =
            int64_t{m_danceFile->GetGroupValue(static_cast<uint32_t>(bar))} * m_msPerBeat;
        if (positionMs < barStartMs + length) {
            break;
        }
        barStartMs += length;
    }
    EnterBar(bar);
    m_barStart = Now();
    const int64_t fullLength =
        int64_t{m_danceFile->GetGroupValue(static_cast<uint32_t>(bar))} * m_msPerBeat;
    const int64_t into = positionMs - barStartMs;
    // The speed shortens only the waiting time; the search above runs in the song's own time. Past
    // the end of the last bar nothing is left, and the next UpdateBars ends the song.
    const double left = static_cast<double>(std::max<int64_t>(0, fullLength - into)) / m_speed;
    // Replaces the full length set by EnterBar, because m_barStart is now and not the true
    // beginning of the bar.
    m_barLength = static_cast<uint32_t>(
        std::min(left, static_cast<double>(std::numeric_limits<uint32_t>::max())));
    // The step search works in whole seconds, so 1999 ms into the bar counts as 1.
    SeekDanceStep(static_cast<int32_t>(into / 1000));
}

void CDancerCore::StopSong() {
    // The music stops in every mode: a song without a dance plays it too.
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    m_resume = 0;
    m_musicOnly = 0;
    m_paused = 0;
    // The dancer is already idling in mode 1, and starting the motion again would make it jump. A
    // running or paused dance goes on to the idle motion.
    if (m_danceMode == 1) {
        return;
    }
    PlayIdleMotion();
    m_danceMode = 1;
}

void CDancerCore::TogglePause() {
    if (m_state != 9) {
        return;
    }
    CSoundHandle* song = g_pSoundMgr != nullptr ? g_pSoundMgr->songHandle : nullptr;
    if (m_musicOnly != 0) {
        // Only the music to pause or resume; the dancer idles either way.
        if (song != nullptr) {
            if (m_paused != 0) {
                song->Resume();
            } else {
                song->Pause();
            }
        }
        m_paused = m_paused != 0 ? 0 : 1;
        return;
    }
    if (m_danceMode == 0 && m_paused == 0) {
        if (song != nullptr) {
            song->Pause();
        }
        m_paused = 1;
        // UpdateBars works only in mode 0, so the bar clock has no effect during the pause.
        m_danceMode = 2;
        PlayIdleMotion();
    } else if (m_danceMode == 2) {
        // The position is taken as seconds and turned into milliseconds. Without a song handle it
        // is 0 and the dance resumes from its first bar.
        const int32_t p = (song != nullptr ? song->GetPosition() : 0) * 1000;
        m_resume = static_cast<uint32_t>(p);
        // Real time went on during the pause, so bar and step are set afresh from the music before
        // the mode returns to 0.
        SyncDanceToMusic(p);
        m_resume = 0;
        if (song != nullptr) {
            song->Resume();
        }
        m_paused = 0;
        m_danceMode = 0;
    }
}

// Gives -1 when the song is not in the list, or is its last entry with repeat play off.
void CDancerCore::SetNextSong(int32_t currentId) {
    const auto at = std::find(m_playlist.begin(), m_playlist.end(), currentId);
    if (at == m_playlist.end()) {
        m_nextSong = -1;
    } else if (at + 1 != m_playlist.end()) {
        m_nextSong = *(at + 1);
    } else {
        m_nextSong = m_repeatPlay != 0 ? m_playlist.front() : -1;
    }
}

void CDancerCore::PlayNextInPlaylist() {
    if (m_playlist.empty()) {
        return;
    }
    if (m_randomPlay != 0) {
        if (m_shuffle.empty()) {
            m_shuffle = m_playlist;
        }
        // The drawn song stays in the pool here; StartSong takes it out when it really starts.
        RequestPlaySong(m_shuffle[static_cast<std::size_t>(std::rand()) % m_shuffle.size()], 0);
        return;
    }
    // StopSong keeps m_currentSong, so the place of the song that just ended can still be found.
    const auto at = std::find(m_playlist.begin(), m_playlist.end(), m_currentSong);
    if (at != m_playlist.end()) {
        const std::size_t i = static_cast<std::size_t>(at - m_playlist.begin());
        if (i + 1 < m_playlist.size()) {
            RequestPlaySong(m_playlist[i + 1], 0);
        } else if (m_repeatPlay != 0) {
            RequestPlaySong(m_playlist.front(), 0);
        }
        return;
    }
    // The ended song is no longer in the list, so the successor remembered in m_nextSong decides.
    // Without one, only repeat play goes on, from the front.
    if (m_nextSong == -1) {
        if (m_repeatPlay != 0) {
            RequestPlaySong(m_playlist.front(), 0);
        }
        return;
    }
    RequestPlaySong(m_nextSong, 0);
}

bool CDancerCore::AddToPlaylist(int32_t songId) {
    // Each id is listed once, because the lookups by id would find only the first of two.
    if (IsListed(m_playlist, songId)) {
        return false;
    }
    m_playlist.push_back(songId);
    // Joins the present shuffle round at once instead of waiting for the next refill.
    m_shuffle.push_back(songId);
    return true;
}

bool CDancerCore::RemoveFromPlaylist(int32_t songId) {
    const auto at = std::find(m_playlist.begin(), m_playlist.end(), songId);
    if (at == m_playlist.end()) {
        return false;
    }
    if (songId == m_nextSong) {
        // Done while the song is still in the list, since its successor is found from its own
        // place. In a list A, B, C with B as the next song, removing B makes C the next.
        SetNextSong(songId);
    }
    m_playlist.erase(std::find(m_playlist.begin(), m_playlist.end(), songId));
    const auto pooled = std::find(m_shuffle.begin(), m_shuffle.end(), songId);
    if (pooled != m_shuffle.end()) {
        m_shuffle.erase(pooled);
    }
    return true;
}

bool CDancerCore::ClearPlaylist() {
    m_playlist.clear();
    m_shuffle.clear();
    m_nextSong = -1;
    return true;
}
