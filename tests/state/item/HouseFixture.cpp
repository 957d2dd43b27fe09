/*
 * Supplies what the bag, wardrobe and computer tests share: an item reply, a small song catalogue
 * and frames stepped by hand. The catalogue goes through the client's own loaders, as a built song
 * list and an encrypted server configuration, and the lists are then rebuilt from it. Frame moves
 * the fixture's clocks and then draws, so what a dialog shows depends on the steps a test takes.
 */
#include "tests/state/item/HouseFixture.h"

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "data/UserMgr.h"
#include "data/RoomMgr.h"
#include "system/ClientConfig.h"
#include "system/Des.h"
#include "system/Settings.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/serverconfig/ServerConfigSource.h"
#include "tests/support/Mouse.h"

#include <cstdio>
#include <sstream>

namespace housetest {

Msg BagList(const std::vector<Item>& items) {
    Msg m(7001);
    m << static_cast<uint32_t>(items.size());
    for (const Item& i : items) {
        m << i.slot << i.id << i.count << i.expired << i.expiry.c_str() << i.currency
          << i.name.c_str() << i.level;
    }
    return m;
}

namespace {

// The values follow from the number, so a mix-up of songs or levels shows: song 3 has level 4 and
// 203 notes at difficulty 1.
SongRecord HouseSong(uint32_t number) {
    SongRecord r;
    char text[32];
    std::snprintf(text, sizeof text, "vktm%04u.vkm", number);
    r.SetFileName(text);
    r.SetSongId(10000 + number);
    r.SetDevice(0);
    std::snprintf(text, sizeof text, "Song%02u", number);
    r.SetSongName(text);
    r.SetProducer("Singer");
    r.SetIconFileName("vktm0001_0.png");
    for (int d = 0; d < 3; ++d) {
        r.SetLevel(d, static_cast<uint16_t>(number + d));
        r.SetNoteCount(d, 100 * (d + 1) + number);
        r.SetSongLength(d, 125);
    }
    return r;
}

constexpr const char* kHouseSongConfig = R"(version 1
group 0
e 0 0x000001
e 1 0x000101
e 2 0x000100
e 3 0x010000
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
e 12 0
e 13 0
e 14 0
)";

} // namespace

void LoadHouseSongs(CSongMgr& songs) {
    std::vector<SongRecord> listed;
    for (uint32_t n = 1; n <= 8; ++n) {
        listed.push_back(HouseSong(n));
    }
    const std::vector<uint8_t> list = chartmaker::BuildSongList(listed);
    songs.LoadSongListFromMemory(list.data(), list.size());
    // The built list holds songs 1 to 8, so room is made before the ninth is written. Index 8 is
    // song 9, since ids count from 0.
    songs.MatRecords().resize(9);
    songs.AllRecords().resize(18);
    songs.MatRecords()[8] = HouseSong(9); // no file: not present
    songs.AllRecords()[17] = HouseSong(9);
    ServerConfigSource source;
    std::string error;
    std::istringstream in(kHouseSongConfig);
    EXPECT_TRUE(ParseServerConfigSource(in, source, error)) << error;
    const std::vector<uint8_t> body = BuildServerConfigBody(source);
    const std::vector<uint8_t> key = zor::GetSettingBytes(zor::kServerConfigKey);
    std::vector<uint8_t> image = {'h', 'e', 'a', 'd'};
    // The four plain bytes stay ahead of the body, and the cipher's output starts at offset 4.
    image.resize(4 + body.size());
    DesCryptBuffer(image.data() + 4, body.data(), body.size(), key.data(), key.size(), false);
    g_pClientConfig->LoadServerConfigFromMemory(image.data(), image.size());
    songs.RebuildLists();
    g_pRoomMgr->currentServer = 0; // group 1
    g_pRoomMgr->deviceList = 0;
    if (CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr) {
        me->isListed = 0; // the device byte
    }
}

HouseWorld::HouseWorld() {
    CPlayerInfo* me = Own();
    me->itemSlots = 24;
    me->wearSlots = 16;
    me->mCoins = 50;
    me->points = 7;
}

HouseWorld::HouseWorld(INetHandler* realNet, INormalTimer* serverTimer)
    : commtest::CommunityWorld(realNet, serverTimer) {}

HouseWorld::~HouseWorld() {
    // A box that a test left open is closed here, before the base world is taken down.
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

void HouseWorld::Open(CDialogBase* dialog) {
    shown = dialog;
    Frame();
    for (int i = 0; i < 10; ++i) {
        Frame(50);
    }
}

// The clocks move before anything is drawn, so the dialog and the UI see the same time. Without a
// dialog the UI still runs.
void HouseWorld::Frame(uint32_t ms) {
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    if (shown != nullptr) {
        shown->Show();
    }
    ui->Update();
}

// A failed ASSERT leaves only this helper; the calling test goes on unless it checks for fatal
// failures.
void HouseWorld::Fire(const std::string& name, int list) {
    ASSERT_TRUE(test::Press(*ui, name, list));
}

} // namespace housetest
