/*
 * Sets up the client's services and models around fake clocks and, unless a real connection is
 * given, a fake network, then lets tests act on a room state inside them. Players are seated in
 * the models first, Enter builds the state from these, and after that Deliver feeds messages in
 * while Frame moves time on. What the room sends is read back from the fake network. Teardown
 * starts with the state and ends with the kernel, the clock source and the archive.
 */
#include "tests/state/RoomFixture.h"

#include <filesystem>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "system/StateMgr.h"
#include "tests/support/Mouse.h"

namespace roomtest {

std::string G(const char* utf8) {
    return plat::Gbk(utf8);
}

// The position is noted without reading anything, so it shows where the room left the message:
// "mail 2049@0".
void RecordingDlg::Message(CMsg& msg) {
    m_log->push_back(m_name + " " + std::to_string(msg.GetID()) + "@" +
                     std::to_string(msg.ReadPos()));
}

// The slot owns the dialog while the handler keeps a plain pointer to it, so the handler must not
// be called once the dialog is gone. The log has to outlive its use by the dialog.
void OpenRecording(CStateRoom& room, CStateRoom::Slot slot, std::vector<std::string>* log,
                   const char* name) {
    auto* dlg = new RecordingDlg(log, name);
    room.Dialog(slot).dialog.reset(dlg);
    room.Dialog(slot).onMessage = [dlg](CMsg& m) { dlg->Message(m); };
}

RoomWorld::RoomWorld() : RoomWorld(nullptr, nullptr) {}

RoomWorld::RoomWorld(INetHandler* realNet, INormalTimer* serverTimer) {
    // Appended in place: g++ 12 at -O3 wrongly warns on a temporary plus a literal.
    std::string archive = ZOR_BINARY_DIR;
    archive += "/sample/Datas";
    CArcFile::StartArc(archive.c_str());
    plat::SetClockSource(&milli);
    clock = new test::FakeLocalTime;
    clock->time = 10000;
    // With a real connection timer and net stay null. The caller must then pass a server timer
    // too, and SentIds and LastSent cannot be used.
    if (realNet == nullptr) {
        timer = new ServerClock;
        net = new test::FakeNetHandler;
        net->connected = true;
    }
    kernel = std::make_unique<CKernel>(serverTimer != nullptr ? serverTimer : timer, clock,
                                       realNet != nullptr ? realNet : net);
    render = std::make_unique<CRenderSysD3D>();
    render->Initialize();
    cache = std::make_unique<CResourceMgr>();
    queue = std::make_unique<CRenderQueue>();
    queue->ReserveBuckets();
    cameras = std::make_unique<CCameraMgr>();
    pictures = std::make_unique<CUIPicMgr>();
    sound = std::make_unique<CSoundMgr>();
    ui = std::make_unique<CZorUIMgr>();
    ui->Initialize();
    config = std::make_unique<CClientConfig>();
    room = std::make_unique<CRoomMgr>();
    users = std::make_unique<CUserMgr>();
    chat = std::make_unique<CChatMgr>();
    mail = std::make_unique<CMailBox>();
    bag = std::make_unique<CItemBag>();
    // The defaults describe a valid room whose owner is the local player; tests change them before
    // Enter.
    room->roomNumber = 7;
    room->masterPlace = 0;
    room->ownPlace = 0;
    room->serverName.assign(1, 'S'); // g++ 12 at -O3 wrongly warns on a short literal
    room->channelName.assign(1, 'C');
}

RoomWorld::~RoomWorld() {
    if (state) {
        state->Leave();
    }
    state.reset();
    current.reset();
    bag.reset();
    mail.reset();
    chat.reset();
    // The places point at records handed out by the user manager, so the room goes before the
    // users.
    room.reset();
    users.reset();
    config.reset();
    ui->Shutdown();
    ui.reset();
    // The login screen, item previews and prize pictures load the shop bodies once per
    // process; here they go with this world's resources.
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
    sound.reset();
    pictures.reset();
    cameras.reset();
    queue.reset();
    cache.reset();
    render->Shutdown();
    render.reset();
    kernel.reset();
    // The source is a member of this fixture and would dangle once the fixture is destroyed.
    plat::SetClockSource(nullptr);
    CArcFile::EndArc();
    ClearCurrentArc();
}

// Registers the player without a seat; a later Seat with the same name finds this record and
// reuses it.
CPlayerInfo* RoomWorld::SetLocal(const char* name, uint8_t sex) {
    CPlayerInfo rec;
    std::snprintf(rec.name, sizeof rec.name, "%s", name);
    rec.sex = sex;
    return users->AddUser(&rec, true, true);
}

// Reuses the record of that name or adds one, then overwrites its fields, so seating a player
// again resets team, ready and pose. An earlier pet stays when pet is false. The room number is
// copied now, so set it beforehand.
CPlayerInfo* RoomWorld::Seat(int place, const SeatedPlayer& s) {
    CPlayerInfo* rec = users->FindUser(s.name);
    if (rec == nullptr) {
        CPlayerInfo fresh;
        std::snprintf(fresh.name, sizeof fresh.name, "%s", s.name);
        rec = users->AddUser(&fresh, false, false);
    }
    rec->sex = s.sex;
    rec->team = s.team;
    rec->ready = s.ready;
    // The device kind is kept in isListed.
    rec->isListed = s.device;
    rec->pose = s.pose;
    rec->roomNumber = room->roomNumber;
    if (s.pet) {
        CPetEntry pet;
        pet.carried = 1;
        rec->carriedPetId = 5;
        rec->SetRoomPet(std::make_unique<CPetEntry>(pet));
    }
    room->places[place] = rec;
    room->placeStates[place] = CRoomMgr::kPlaceTaken;
    return rec;
}

void RoomWorld::MakeCurrent(uint32_t id, std::function<IState*()> target) {
    if (!target) {
        // Looked up at each call, because the state does not exist yet when MakeCurrent runs
        // before Enter.
        target = [this] { return state.get(); };
    }
    current = std::make_unique<test::StandInState>(id, std::move(target));
}

// An earlier state is replaced without Leave being called on it, so a test that enters twice
// should leave the first one itself.
CStateRoom& RoomWorld::Enter(bool keepSent) {
    state = std::make_unique<CStateRoom>();
    state->PreLoad();
    state->Initialize();
    if (!keepSent) {
        ClearSent();
    }
    return *state;
}

void RoomWorld::Deliver(CMsg msg) {
    msg.Clear();
    // The models read first and decide whether the state sees the message at all; the second Clear
    // rewinds it, since they may have read from it.
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        state->OnNetMessage(msg);
    }
}

std::vector<uint16_t> RoomWorld::SentIds() const {
    std::vector<uint16_t> ids;
    for (const CMsg& m : net->sent) {
        ids.push_back(m.GetID());
    }
    return ids;
}

// Searches from the newest back and gives null when there is none; the pointer is not valid after
// ClearSent.
const CMsg* RoomWorld::LastSent(uint16_t id) const {
    for (auto it = net->sent.rbegin(); it != net->sent.rend(); ++it) {
        if (it->GetID() == id) {
            return &*it;
        }
    }
    return nullptr;
}

void RoomWorld::ClearSent() {
    if (net != nullptr) {
        net->sent.clear();
        net->flags.clear();
    }
}

std::string RoomWorld::BoxText() const {
    const CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    return box != nullptr ? plat::GbkToUtf8(box->GetText()) : std::string();
}

void RoomWorld::Frame(uint32_t ms) {
    // All clocks move before the state and the UI step, so both see the same new time. The server
    // timer does not advance.
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    state->MainStep();
    ui->Update();
    ui->RenderFade(); // the fade steps as it is drawn
}

void RoomWorld::PressEsc() {
    // A failed assertion returns from this helper alone; the calling test goes on.
    ASSERT_TRUE(current) << "MakeCurrent before Enter";
    test::PressKey(*ui, test::Key::Escape);
}

void RoomWorld::Click(const std::string& name) {
    ASSERT_TRUE(test::Click(*ui, name));
}

void RoomWorld::Answer(int result) {
    // The player waits while the box opens: its effects run on the frame clock.
    for (int i = 0; i < 30 && BoxOpen() && !test::Reachable(*ui, test::BoxButton(*ui, result));
         ++i) {
        clock->time += 16;
        clock->elapsed = 16;
        milli.ms += 16;
        ui->Update();
    }
    ASSERT_TRUE(test::AnswerBox(*ui, result));
}

void RoomWorld::SetEdit(const std::string& name, const std::string& utf8) {
    ui->Update(); // a frame between what enabled the edit and the click
    ASSERT_TRUE(test::TypeOver(*ui, name, utf8));
}

} // namespace roomtest
