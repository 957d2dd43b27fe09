/*
 * Builds the room tests' songs as in-memory records and their server configuration by parsing a
 * text, turning it into the binary body, encrypting that and handing the result to the client's
 * own loader. The fixture class adds these to the room world, then drives the room's dialogs
 * through clicks, frames and delivered messages. The song manager has to exist before the room
 * state is entered and has to outlive it. The query methods look controls up by name in the global
 * UI manager and treat a missing one as empty or false.
 */
#include "tests/state/RoomDialogFixture.h"

#include <sstream>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "platform/text/Gbk.h"
#include "system/Des.h"
#include "system/Settings.h"
#include "tools/serverconfig/ServerConfigSource.h"

namespace roomtest {
namespace {

// Group n + 1 holds the lists of server kind n. An e entry is a song id less one: the MoveUp and
// drum songs 16 to 19 stand as 15 to 18.
constexpr const char* kSongConfig = R"(version 1
group 0
e 0 0x000001
e 1 0x000100
e 2 0x010000
e 3 0x000001
e 15 0x000001
group 1 flags 1 1 1
e 0 0
e 1 0
e 2 0
e 3 0
e 4 0
e 5 0
e 6 0
e 7 0
e 8 0
e 9 0
e 10 0
e 11 0
e 12 0
e 13 0
e 14 0
f 0 0
f 3 0
f 7 0
f 20 1
group 2 flags 1 1 0
e 15 0
e 16 0
e 17 0
e 18 0
group 3 flags 1 1 1
e 5 0
e 9 0
e 12 0
f 1 0
group 4 flags 1 1 1
e 15 0
e 16 0
e 17 0
e 18 0
)";

// Values follow from the number, so a test can work out what a dialog should show: song 7 has
// levels 3, 6 and 9, note counts 107, 207 and 307, and lengths 125, 126 and 127.
SongRecord DialogSong(uint32_t number, uint32_t device) {
    SongRecord r;
    char text[32];
    std::snprintf(text, sizeof text, "vktm%04u.vkm", number);
    r.SetFileName(text);
    r.SetSongId(number);
    r.SetDevice(device);
    std::snprintf(text, sizeof text, "Song%02u", number);
    r.SetSongName(text);
    r.SetProducer("Maker");
    std::snprintf(text, sizeof text, "p%02u.ogg", number);
    r.SetPreviewFileName(text);
    r.SetIconFileName("vktm0001_0.png");
    r.SetLabelFileName("vktm0001_0.png");
    r.SetTempo(128.6f);
    for (int d = 0; d < 3; ++d) {
        r.SetLevel(d, static_cast<uint16_t>(number % 5 + 1 + 3 * d));
        r.SetNoteCount(d, 100 * (d + 1) + number);
        r.SetSongLength(d, 125 + static_cast<uint32_t>(d));
    }
    return r;
}

} // namespace

void LoadDialogSongs(CSongMgr& songs, CClientConfig& config) {
    const std::size_t highest = 20;
    songs.MatRecords().assign(highest, SongRecord());
    songs.KeyboardRecords().assign(highest, SongRecord());
    songs.AllRecords().assign(highest * 2, SongRecord());
    songs.MoveUpRecords().assign(highest, SongRecord());
    songs.DrumRecords().assign(highest, SongRecord());
    for (uint32_t n = 1; n <= 15; ++n) { // the normal songs
        songs.MatRecords()[n - 1] = DialogSong(n, 0);
        // Two slots per song here: song n takes index 2n - 1, so song 1 is at 1 and song 15 at 29,
        // and the even slots stay default records.
        songs.AllRecords()[2 * n - 1] = DialogSong(n, 0);
    }
    for (uint32_t n : {16u, 17u}) {
        songs.MoveUpRecords()[n - 1] = DialogSong(n, 0);
    }
    for (uint32_t n : {18u, 19u}) {
        SongRecord r = DialogSong(n, 0);
        r.SetListFlag(n == 18 ? 0 : 1, 1); // drum flags come with the records
        songs.DrumRecords()[n - 1] = r;
    }
    ServerConfigSource source;
    std::string error;
    std::istringstream in(kSongConfig);
    // A parse failure is reported with its text but does not stop the function, so later failures
    // may stem from it.
    EXPECT_TRUE(ParseServerConfigSource(in, source, error)) << error;
    std::vector<uint8_t> body = BuildServerConfigBody(source);
    const std::vector<uint8_t> key = zor::GetSettingBytes(zor::kServerConfigKey);
    std::vector<uint8_t> image = {'h', 'e', 'a', 'd'};
    image.resize(4 + body.size());
    // The body is written behind the four leading bytes, which stay as they are.
    DesCryptBuffer(image.data() + 4, body.data(), body.size(), key.data(), key.size(), false);
    config.LoadServerConfigFromMemory(image.data(), image.size());
}

DialogWorld::DialogWorld() {
    songs = std::make_unique<CSongMgr>();
    LoadDialogSongs(*songs, *config);
    SetLocal("own");
}

// This runs before the base destructor, which would otherwise leave the room after songs is gone;
// it then finds state empty and skips that step.
DialogWorld::~DialogWorld() {
    // The dialogs go with the room state, before the song manager.
    if (state) {
        state->Leave();
    }
    state.reset();
    songs.reset();
}

// The room's fields are set before Enter, which builds and initializes the state from them.
void DialogWorld::EnterAsOwner(uint16_t kind) {
    Seat(0, {"own"});
    room->ownPlace = 0;
    room->masterPlace = 0;
    room->currentServer = kind;
    room->deviceList = 0;
    Enter();
}

// The answer is a count followed by that many ids: {5, 9} goes out as 2, 5, 9, and the default as
// a single 0.
CMusicSelDlg* DialogWorld::OpenSongDialog(std::initializer_list<uint32_t> own) {
    Click("songselect");
    OpenFrames();
    Msg list(3020);
    list << static_cast<uint32_t>(own.size());
    for (uint32_t id : own) {
        list << id;
    }
    Deliver(list);
    return SongDialog();
}

void DialogWorld::OpenFrames() {
    Frame();
    Frame(500); // the opening effects, with input off meanwhile
}

void DialogWorld::CloseFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        Frame(50);
    }
}

// Null when the slot is empty or holds another kind of dialog; a room must have been entered.
CMusicSelDlg* DialogWorld::SongDialog() const {
    return dynamic_cast<CMusicSelDlg*>(state->Dialog(CStateRoom::kMusicSel).get());
}

CInviteDlg* DialogWorld::InviteDialog() const {
    return dynamic_cast<CInviteDlg*>(state->Dialog(CStateRoom::kInvite).get());
}

CRoomNameEditDlg* DialogWorld::RenameDialog() const {
    return dynamic_cast<CRoomNameEditDlg*>(state->Dialog(CStateRoom::kRoomName).get());
}

// A missing control and one that is not a label both give the empty text.
std::string DialogWorld::Text(const char* name) const {
    auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
    return l != nullptr ? plat::GbkToUtf8(l->GetText()) : "";
}

bool DialogWorld::Shown(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && c->IsShown();
}

// Visibility is not looked at, so a hidden control can still count as enabled.
bool DialogWorld::Enabled(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && !c->IsDisabled();
}

bool DialogWorld::Checked(const std::string& name) const {
    auto* c = dynamic_cast<Ctl2D::CCtl3StateButton*>(g_pZorUIMgr->FindControl(name));
    return c != nullptr && c->IsChecked();
}

} // namespace roomtest
