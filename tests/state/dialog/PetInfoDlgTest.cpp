// The pet dialog: the pet list and each state's controls, level pictures, bars and tips,
// paging with the pet's voice, the requests' bytes, failure texts, storage tabs, item use,
// selling and buying space, the bubble cycle, hostile replies and the mended faults.
#include <gtest/gtest.h>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "state/dialog/PetInfoDlg.h"
#include "system/StateMgr.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tools/loopback/World.h"

namespace dlgtest {
namespace {

// Test-side picture of one pet. The defaults give a resting, unexpired pet of level 5 with
// middling gauges, so a test sets only what it is about. The state byte runs 0 resting, 1 carried,
// 2 ran away, 3 exploring.
struct TestPet {
    uint32_t id = 1;
    std::string name = "Bo";
    uint32_t type = 1000003;
    uint8_t state = 0;
    uint8_t level = 5;
    uint32_t exp = 0;
    int16_t satiety = 50, mood = 50, power = 40;
    uint16_t worn[3] = {0, 0, 0}; // first, second, third
    uint8_t expired = 0;
    std::string expiry = "2027-01-01";
};

// Builds the body of an 11011 reply: a count byte, the pets one after another, then one
// exploration word if some pet is out exploring. The count is cut to a byte, so a list must stay
// below 256 pets.
std::vector<uint8_t> PetList(const std::vector<TestPet>& pets, uint32_t exploration = 0) {
    Bytes b;
    b.U8(static_cast<uint8_t>(pets.size()));
    bool exploring = false;
    for (const TestPet& p : pets) {
        b.U32(p.id).Str(p.name).U32(p.type).U8(p.state).U8(p.level).U32(p.exp);
        // The gauges are signed but travel as 16-bit patterns. A mood of -5 goes out as 0xFFFB,
        // and the dialog has to read it back as signed to call the pet unhappy instead of
        // delighted.
        b.U16(static_cast<uint16_t>(p.satiety)).U16(static_cast<uint16_t>(p.mood)).U16(static_cast<uint16_t>(p.power));
        // The worn places go out last to first. A test that sets worn[0] therefore fills the third
        // word here, and finds it again in petExtra[0] of the dialog's entry.
        b.U16(p.worn[2]).U16(p.worn[1]).U16(p.worn[0]).U8(p.expired).Str(p.expiry);
        exploring |= p.state == 3;
    }
    // The word belongs to the whole list, not to a pet, and is left out when no pet has state 3.
    // The exploration argument then has no effect.
    if (exploring) {
        b.U32(exploration);
    }
    return b.b;
}

// One storage row. A slot number is what a pet's worn places refer to, so giving an item the slot
// held in TestPet::worn makes it count as equipped.
struct TestItem {
    uint16_t slot;
    uint32_t item;
    uint16_t count = 1;
    uint8_t expired = 0;
    uint8_t currency = 0;
    std::string name = "Hat";
};

// Builds the body of an 11015 reply. The expiry date and the closing 3, which the tip shows as the
// level limit, are the same for all rows; the rest comes from the TestItem.
std::vector<uint8_t> Storage(const std::vector<TestItem>& items) {
    Bytes b;
    b.U32(static_cast<uint32_t>(items.size()));
    for (const TestItem& i : items) {
        b.U16(i.slot).U32(i.item).U16(i.count).U8(i.expired).Str("2027-05-05").U8(i.currency).Str(i.name).U16(3);
    }
    return b.b;
}

// Gives the tests a local player with known storage sizes and a recording of the sounds played, on
// top of the dialog world.
class PetInfoDlgTest : public DialogWorld {
protected:
    PetInfoDlgTest() {
        me = SetLocal("Mira", 0);
        // Later tests measure against these sizes: bought head space turns 16 into 24, and a cut
        // reply must leave the 16 alone.
        me->storageSlots[0] = 16; // head
        me->storageSlots[3] = 10; // items
        sound->played = &played;
    }
    // The sound manager holds a pointer to a member of this fixture. It has to be taken back here,
    // because the members are destroyed before the base class, which still has the sound manager.
    ~PetInfoDlgTest() override { sound->played = nullptr; }

    // Opens a fresh dialog and feeds it the list as the server's answer. The step afterwards gives
    // the dialog a frame to bring its controls up to date before a test looks at them.
    CPetInfoDlg* OpenPets(const std::vector<TestPet>& pets, uint32_t exploration = 0) {
        auto* d = Open(new CPetInfoDlg);
        Hand(d, MsgOf(11011, PetList(pets, exploration)));
        Step();
        return d;
    }
    // The cast is unchecked, so call it only while the open dialog is a CPetInfoDlg.
    CPetInfoDlg* Pets() const { return static_cast<CPetInfoDlg*>(dlg.get()); }
    // False for a missing control, one that is not a static, one without a background and one
    // whose background has no frames, so a false result does not tell these apart.
    bool HasPicture(const std::string& name) const {
        auto* s = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(name));
        return s != nullptr && s->GetBackground() != nullptr && !s->GetBackground()->GetFrames().empty();
    }
    // Expects an existing static control with a background; only an empty frame list is covered,
    // and gives 0. Tests compare two results to learn whether two controls show the same picture.
    uint32_t PictureOf(const std::string& name) const {
        auto* s = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(name));
        const auto& f = s->GetBackground()->GetFrames();
        return f.empty() ? 0 : f[0];
    }
    int32_t Bar(const char* name) const {
        return dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl(name))->m_pos;
    }
    // The shown pet of the local record (the bubble and feeding use it).
    void ShowOwn(int16_t satiety, int16_t mood, int32_t uid = 77) {
        // The entry is created on the first call and refilled on later ones. Its uid defaults to
        // 77, unlike the ids used in the lists, so a request's bytes reveal which of the two pets
        // the dialog picked.
        if (me->pets[0] == nullptr) {
            me->pets[0] = new CPetEntry;
        }
        CPetEntry* pet = me->pets[0];
        pet->fullness = satiety;
        pet->mood = mood;
        pet->petUid = uid;
        std::snprintf(pet->petName, sizeof pet->petName, "%s", "Own");
        me->ShowOwnPet(pet);
    }

    CPlayerInfo* me = nullptr;
    std::vector<CSoundMgr::PlayedSound> played;
};

TEST_F(PetInfoDlgTest, TheListFillsTheEntriesAndAskesForTheRecord) {
    auto* d = Open(new CPetInfoDlg);
    // The storage is asked for on opening, before any list has arrived. Clearing the record
    // afterwards makes the 2000 counted below the list's doing.
    EXPECT_EQ(CountSent(11014), 1);
    ClearSent();
    TestPet a;
    a.id = 9;
    a.type = 1000006;
    a.state = 1;
    a.worn[0] = 1101;
    Hand(d, MsgOf(11011, PetList({a})));
    Step();
    const CPetEntry& pet = d->Slot(0).pet;
    EXPECT_EQ(pet.petUid, 9);
    // The one type word of the list ends up in both petValue and petKind.
    EXPECT_EQ(pet.petValue, 1000006);
    EXPECT_EQ(pet.petKind, 1000006);
    EXPECT_EQ(pet.carried, 1);
    EXPECT_EQ(pet.petExtra[0], 1101);
    // Entries the list did not fill are marked by a uid of -1.
    EXPECT_EQ(d->Slot(1).pet.petUid, -1);
    EXPECT_EQ(CountSent(2000), 1);
    EXPECT_FALSE(Shown("prev")); // one pet: no paging
    EXPECT_FALSE(Shown("next"));
    EXPECT_EQ(Text("petname"), "Bo");
    // The skill text follows type and level: 1000006 is a shopping family, and level 5 is the
    // first level of its second band, hence 98 where level 0 would read 99.
    EXPECT_EQ(Text("labab"), "购物时享受98折。");

    // An empty list is a valid answer: it asks for the record once more, sets the local pet count
    // to 0 and makes the dialog close itself within the following frames.
    ClearSent();
    Hand(d, MsgOf(11011, PetList({})));
    EXPECT_EQ(CountSent(2000), 1);
    EXPECT_EQ(me->petCount, 0);
    CloseFrames();
    EXPECT_TRUE(d->IsClosed());
}

// Runs one pet through the states and checks both what must be there and what must be gone, so a
// control left over from another state is caught.
TEST_F(PetInfoDlgTest, EachStateSetsItsControls) {
    struct Case {
        uint8_t state, expired;
        bool takeon, gorest, gorisk;
        std::vector<std::string> shown;
        bool preview;
    };
    // An expired resting pet cannot be taken along and offers renewal instead. Of these rows only
    // the carried pet may rest or go exploring, and the preview disappears for a pet that is away.
    const Case cases[] = {
        {0, 0, true, false, false, {"resting"}, true},
        {0, 1, false, false, false, {"xufei", "guoqi"}, true},
        {1, 0, false, true, true, {"xiedaiing"}, true},
        {2, 0, false, false, false, {"claim", "petbeaway", "beaway"}, false},
        {3, 0, false, false, false, {"callback", "risking", "time1", "time2"}, false},
    };
    const std::vector<std::string> all = {"resting", "xufei", "guoqi", "xiedaiing", "claim", "petbeaway",
                                          "beaway", "callback", "risking", "time1", "time2"};
    for (const Case& c : cases) {
        TestPet p;
        p.state = c.state;
        p.expired = c.expired;
        // The 5 reaches the body just in the row with state 3, since PetList drops it otherwise.
        OpenPets({p}, 5);
        const std::string at = std::to_string(c.state) + "/" + std::to_string(c.expired);
        EXPECT_EQ(Enabled("takeon"), c.takeon) << at;
        EXPECT_EQ(Enabled("gorest"), c.gorest) << at;
        EXPECT_EQ(Enabled("gorisk"), c.gorisk) << at;
        for (const std::string& name : all) {
            // Names missing from the row must be hidden, which is why the loop goes over the full
            // list and not over c.shown.
            const bool want = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            EXPECT_EQ(g_pZorUIMgr->FindControl(name)->IsVisible(), want) << at << ' ' << name;
        }
        EXPECT_EQ(g_pZorUIMgr->FindControl("PetShow1")->IsVisible(), c.preview) << at;
    }
}

TEST_F(PetInfoDlgTest, LevelPicturesExpiryBarsAndTips) {
    struct Level {
        uint8_t level;
        int back; // 1-3 shown, 0 none
        int lit;  // lev pictures with a tier
        int tier;
    };
    // Levels come in tiers of ten: tier = (level - 1) / 10 + 1 and lit = (level - 1) % 10 + 1.
    // Level 31 gives tier 4 with 1 lit, level 50 gives tier 5 with 10 lit. Level 60 would be tier
    // 6, for which there is neither a back nor a picture.
    const Level levels[] = {{1, 1, 1, 1}, {10, 1, 10, 1}, {11, 1, 1, 2}, {31, 2, 1, 4},
                            {50, 3, 10, 5}, {60, 0, 10, 6}};
    for (const Level& l : levels) {
        TestPet p;
        p.level = l.level;
        OpenPets({p});
        for (int b = 1; b <= 3; ++b) {
            EXPECT_EQ(g_pZorUIMgr->FindControl("back" + std::to_string(b))->IsVisible(), b == l.back)
                << int(l.level) << ' ' << b;
        }
        // A tier beyond the fifth picture draws nothing at all.
        if (l.tier > 5) {
            EXPECT_FALSE(HasPicture("lev1")) << int(l.level);
        } else {
            ASSERT_TRUE(HasPicture("lev1")) << int(l.level);
            int lit = 0;
            // Lit places share one picture and lev1 is lit at each of these levels, so counting
            // the places that match lev1 gives the number lit.
            for (int i = 1; i <= 10; ++i) {
                lit += PictureOf("lev" + std::to_string(i)) == PictureOf("lev1") ? 1 : 0;
            }
            EXPECT_EQ(lit, l.lit) << int(l.level);
        }
        // A one-digit level is padded with a space, so level 1 reads "level: 1" and level 10 reads
        // "level:10".
        EXPECT_EQ(Tip("level"), "level:" + std::string(l.level < 10 ? " " : "") + std::to_string(l.level));
    }

    // An expiry in 2031 is shown as permanent instead of as a date.
    TestPet forever;
    forever.expiry = "2031-01-01";
    OpenPets({forever});
    EXPECT_EQ(Tip("petname"), "到期日期：永久");

    struct Gauge {
        int16_t satiety, mood;
        bool lowHunger, lowMood;
        const char* hungerTip;
        const char* moodTip;
    };
    // Bar and tip switch at different values. The low bar stands below 30, while the hungry and
    // unhappy tips still hold at 30. A satiety of 30 therefore has the normal bar with the hungry
    // tip; 31 to 89 is not hungry and 90 is full. Mood turns fair at 31 and happy at 70.
    const Gauge gauges[] = {
        {29, 69, true, false, "饥饿", "心情一般"},      {30, 70, false, false, "饥饿", "很高兴"},
        {31, 29, false, true, "暂时不饿", "不高兴"},    {89, 30, false, false, "暂时不饿", "不高兴"},
        {90, 31, false, false, "吃得很撑", "心情一般"}, {500, -5, false, true, "吃得很撑", "不高兴"},
    };
    for (const Gauge& g : gauges) {
        TestPet p;
        p.satiety = g.satiety;
        p.mood = g.mood;
        OpenPets({p});
        const char* hunger = g.lowHunger ? "pro_hunger2" : "pro_hunger";
        const char* mood = g.lowMood ? "pro_happy2" : "pro_happy";
        EXPECT_TRUE(g_pZorUIMgr->FindControl(hunger)->IsVisible()) << g.satiety;
        EXPECT_TRUE(g_pZorUIMgr->FindControl(mood)->IsVisible()) << g.mood;
        EXPECT_EQ(Tip(hunger), g.hungerTip) << g.satiety;
        EXPECT_EQ(Tip(mood), g.moodTip) << g.mood;
        // Values outside the scale are clamped for the bar: 500 stands at 100.
        EXPECT_EQ(Bar(hunger), std::clamp<int32_t>(g.satiety, 0, 100));
    }
}

TEST_F(PetInfoDlgTest, PagingWrapsAndSpeaksUnlessAway) {
    TestPet a, b, c;
    a.id = 1, b.id = 2, c.id = 3;
    a.type = 1000001, b.type = 1000002, c.type = 1000004;
    // The middle pet is exploring, so paging onto it must stay silent while it still becomes the
    // current one.
    b.state = 3;
    played.clear(); // from before opening: the record holds no pet, so opening is silent
    auto* d = OpenPets({a, b, c});
    EXPECT_TRUE(Shown("prev"));
    Fire("next");
    EXPECT_EQ(d->Current(), 1);
    Fire("next");
    EXPECT_EQ(d->Current(), 2);
    Fire("next");
    EXPECT_EQ(d->Current(), 0);
    Fire("prev");
    EXPECT_EQ(d->Current(), 2);
    using P = CSoundMgr::PlayedSound;
    std::vector<P> voices;
    for (const P& p : played) {
        if (p.kind == P::PetVoice) {
            voices.push_back(p); // the buttons' own click effects aside
        }
    }
    // The four moves land on entries 1, 2, 0 and 2. Entry 1 is away and says nothing, which leaves
    // the voices of 1000004, 1000001 and 1000004.
    EXPECT_EQ(voices, (std::vector<P>{{P::PetVoice, 1000004}, {P::PetVoice, 1000001}, {P::PetVoice, 1000004}}));

    // Before any list there is no pet to page to.
    auto* empty = Open(new CPetInfoDlg);
    // The handlers are called directly, without a list and without going through the buttons; the
    // index must stay at 0.
    empty->OnNext(0, 0, 0);
    empty->OnPrev(0, 0, 0);
    EXPECT_EQ(empty->Current(), 0);
}

// On opening, before the dialog's own list arrives, the pet the own record names speaks
// by its own state: the carried one, else the first, never one out exploring or away.
TEST_F(PetInfoDlgTest, OpeningSpeaksForTheOwnRecordsPetByItsState) {
    using P = CSoundMgr::PlayedSound;
    // The order of the rows matters: the last one has no pets but runs on a player record that
    // earlier rows have filled, so the pet count must decide and not the entries still there.
    const struct {
        const char* what;
        std::vector<uint8_t> states; // the record's pets in order, kinds 1000001, 1000002, ...
        int32_t voice;               // 0: silent
    } cases[] = {
        {"first resting", {0, 0}, 1000001},
        {"first exploring, none carried", {3, 0}, 0},
        {"first ran away, none carried", {2}, 0},
        {"second carried", {3, 1}, 1000002},
        {"none left, older entries still held", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.reset();
        world::OwnPlayer own;
        own.name = "Mira";
        own.sex = 0;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            world::Pet pet;
            pet.kind = static_cast<int32_t>(1000001 + i);
            // Kind and uid differ, so a voice chosen by uid would show up as 70 or 71.
            pet.value = pet.kind;
            pet.uid = static_cast<int32_t>(70 + i);
            pet.name = "P" + std::to_string(i);
            pet.carried = c.states[i]; // the record's state byte
            own.pets.push_back(pet);
        }
        CMsg info = world::OwnInfo(own);
        info.Clear();
        // The record goes to the models while no dialog is open, so the dialog opened below finds
        // it already in place.
        ASSERT_TRUE(CStateMgr::RouteToModels(info));
        ASSERT_EQ(me->petCount, static_cast<int>(c.states.size()));
        // Cleared directly before opening, so that the recording holds what this one opening
        // caused.
        played.clear();
        Open(new CPetInfoDlg);
        std::vector<P> voices;
        for (const P& p : played) {
            if (p.kind == P::PetVoice) {
                voices.push_back(p);
            }
        }
        std::vector<P> expected;
        if (c.voice != 0) {
            expected.push_back({P::PetVoice, c.voice});
        }
        EXPECT_EQ(voices, expected);
    }
}

// Walks one pet through its states and compares the requests byte by byte.
TEST_F(PetInfoDlgTest, RequestsCarryTheirBytes) {
    TestPet p;
    // Four different bytes make the byte order visible: the id must go out as 4, 3, 2, 1.
    p.id = 0x01020304;
    p.level = 15;
    auto* d = OpenPets({p});
    // Each button in a state that offers it, as the server's list says.
    const auto now = [&](uint8_t state, uint8_t expired = 0) {
        p.state = state;
        p.expired = expired;
        Hand(d, MsgOf(11011, PetList({p})));
        Step();
    };
    now(1); // carried
    Fire("gorest");
    // The byte after the id is the wanted state: 0 to rest, 1 to carry, 3 to explore.
    EXPECT_EQ(SentBody(11006), (std::vector<uint8_t>{4, 3, 2, 1, 0}));
    Fire("gorisk");
    Answer(CNoticeBoxDlg::kOk);
    // Exploring is sent only after the question is confirmed, and its body is three zero bytes
    // longer than those for resting and carrying.
    EXPECT_EQ(SentBody(11006), (std::vector<uint8_t>{4, 3, 2, 1, 3, 0, 0, 0}));
    now(0); // resting
    Fire("takeon");
    EXPECT_EQ(SentBody(11006), (std::vector<uint8_t>{4, 3, 2, 1, 1}));
    now(2); // ran away
    Fire("claim");
    EXPECT_TRUE(Shown("PetClaim"));
    EXPECT_EQ(Text("notice"), "认领宠物需要500M币 ");
    Fire("claimok");
    EXPECT_EQ(SentBody(11000), (Bytes().U32(0x01020304).U32(2000).b));
    EXPECT_FALSE(Shown("PetClaim"));
    Fire("yiqi");
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox() != nullptr, true);
    // Declining must leave the request unsent.
    Answer(CNoticeBoxDlg::kCancel);
    EXPECT_EQ(CountSent(11002), 0);
    now(3); // exploring
    Fire("callback");
    Answer(CNoticeBoxDlg::kOk);
    EXPECT_EQ(CountSent(11022), 1);
    now(0, 1); // resting past its time
    Fire("xufei");
    EXPECT_EQ(BoxText(), "宠物已到期，花费5300M币，就能永久拥有宠物Bo!");
    Answer(CNoticeBoxDlg::kOk);
    EXPECT_EQ(SentBody(11020), (Bytes().U32(0x01020304).b));
}

TEST_F(PetInfoDlgTest, FailureCodesShowTheirTextsAndSuccessAsksAgain) {
    struct Case {
        uint16_t id;
        std::vector<uint8_t> body;
        const char* text; // "" none
        uint16_t refresh; // 0 none
    };
    // The meaning of a code depends on the reply: -9 refuses candy in 11005 but means too hungry
    // in 11007. In 11021 the second word decides, 4 being too little money and 0 success. A code
    // without a text, such as -20, opens no box.
    const Case cases[] = {
        {11001, Bytes().U32(static_cast<uint32_t>(-1)).U32(0).U32(500).b, "M币不够", 0},
        {11001, Bytes().U32(0).U32(0).U32(500).b, "", 11010},
        {11003, Bytes().U32(static_cast<uint32_t>(-2)).U32(0).b, "宠物状态不对", 0},
        {11005, Bytes().U32(static_cast<uint32_t>(-9)).b, "宠物暂时不需要糖果了", 0},
        {11007, Bytes().U32(static_cast<uint32_t>(-9)).U32(0).b, "处于饥饿的宠物不能探险", 0},
        {11007, Bytes().U32(static_cast<uint32_t>(-2)).U32(0).b, "已有宠物在探险，不能再携带其他宠物", 0},
        {11007, Bytes().U32(0).U32(0).b, "", 11010},
        {11021, Bytes().U32(0).U32(4).b, "钱不够! ", 0},
        {11021, Bytes().U32(0).U32(0).b, "", 11010},
        {11023, Bytes().U32(0).b, "", 11010},
        {11005, Bytes().U32(static_cast<uint32_t>(-20)).b, "", 0},
    };
    OpenPets({TestPet()});
    // Two rows are 11001 replies with 500 each, one failed and one successful, so 1000 has to end
    // at exactly 0.
    me->mCoins = 1000;
    for (const Case& c : cases) {
        ClearSent();
        Hand(Pets(), MsgOf(c.id, c.body));
        EXPECT_EQ(BoxText(), c.text) << c.id;
        // Without this a box from one row would still be open when the next row expects none.
        g_pZorUIMgr->CloseMessageBox();
        if (c.refresh != 0) {
            EXPECT_EQ(CountSent(c.refresh), 1) << c.id;
        }
    }
    EXPECT_EQ(me->mCoins, 0); // 11001 takes its M coins whatever the result
}

TEST_F(PetInfoDlgTest, StorageTabsRowsAndItemUse) {
    // The shown pet of the local record has uid 77 and the listed one has id 5. Wearing goes to
    // the listed pet and feeding to the shown one, and the two numbers keep them apart.
    ShowOwn(50, 50, 77);
    TestPet p;
    p.id = 5;
    p.worn[0] = 1101;
    auto* d = OpenPets({p});
    // Six rows are sent and five kept: two for the head tab and one for each other tab, while the
    // row with count 0 is dropped.
    Hand(d, MsgOf(11015, Storage({{1101, 1030001, 1, 0, 1, "Ears"}, {1102, 1030002, 1, 1, 0, "Old"},
                                  {1000, 1090005, 3, 0, 0, "Candy"}, {1001, 1090001, 0},
                                  {1201, 1040001}, {1301, 1050001}})));
    EXPECT_EQ(d->TabItems(CPetInfoDlg::kHeadTab).items.size(), 2u);
    EXPECT_EQ(d->TabItems(CPetInfoDlg::kItemTab).items.size(), 1u); // count 0 dropped
    EXPECT_EQ(d->TabItems(CPetInfoDlg::kClothTab).items.size(), 1u);
    EXPECT_EQ(d->TabItems(CPetInfoDlg::kFaceTab).items.size(), 1u);
    // The worn slot 1101 is resolved to the item lying in it, which can happen only once the
    // storage has arrived.
    EXPECT_EQ(d->Slot(0).pet.petItems[0], 1030001);
    EXPECT_TRUE(Shown("EquipFlagBack1"));
    EXPECT_FALSE(Shown("EquipFlagBack2"));
    EXPECT_TRUE(Shown("ExpireFlag2"));
    // The expiry text too stands only under the expired item, not the others or empty cells.
    for (int row = 1; row <= 8; ++row) {
        EXPECT_EQ(Shown("ExpireText" + std::to_string(row)), row == 2) << row;
    }
    EXPECT_EQ(Tip("CabinetButton1"), "Ears(M币)\r\n等级限制：3级\r\n到期时间：2027-05-05");
    EXPECT_TRUE(Shown("buyheadslot"));

    // A head item: put on the pet on screen; an expired one asks for its renewal.
    ClearSent();
    // Event 3 uses the item. The selling test fires the same buttons without it, which merely
    // selects.
    Fire("CabinetButton1", 3);
    EXPECT_EQ(SentBody(11004), (Bytes().U16(1101).U32(5).b));
    Fire("CabinetButton2", 3);
    EXPECT_EQ(SentBody(5006), (Bytes().U16(1102).b));
    // Request 5006 and its reply 5007 serve selling as well. The pending flag makes the next 5007
    // an offer to renew, here 7 days for 300, instead of a sale price.
    EXPECT_TRUE(d->RenewalPending());
    Hand(d, MsgOf(5007, Bytes().U32(0).Str("Old").U32(10).U16(7).U8(1).U32(300).b));
    EXPECT_EQ(BoxText(), "该物品已到期，花费300M币可继续使用7天");
    Answer(CNoticeBoxDlg::kOk);
    EXPECT_EQ(SentBody(7010), (Bytes().U16(1102).b));
    // The 7011 reply carries just the slot and a result, so the 300 deducted here must have been
    // remembered from the 5007 before it: 1000 - 300 = 700.
    me->mCoins = 1000;
    Hand(d, MsgOf(7011, Bytes().U16(1102).U32(0).b));
    EXPECT_EQ(me->mCoins, 700);

    // The item tab feeds the local player's shown pet.
    Fire("item");
    EXPECT_FALSE(Shown("buyheadslot"));
    EXPECT_TRUE(Shown("buyitemslot"));
    EXPECT_EQ(Text("CabinetLabel1"), "3");
    EXPECT_EQ(Tip("CabinetButton1"), "宠物最爱吃的零食，吃了之后宠物会变的更开心。");
    Fire("CabinetButton1", 3);
    EXPECT_EQ(BoxText(), "要给Own使用Candy吗? ");
    ClearSent();
    Answer(CNoticeBoxDlg::kOk);
    // The uid is 77, the local record's shown pet, although pet 5 is the one on screen.
    EXPECT_EQ(SentBody(11004), (Bytes().U16(1000).U32(77).b));
    // Candy eaten: the notice, the lists again, and a happy bubble at once.
    Hand(d, MsgOf(11005, Bytes().U32(0).U32(1).U16(1000).U32(1090005).U16(2).Str("e").U8(0).Str("Candy").U16(1).b));
    EXPECT_EQ(BoxText(), "宠物乐滋滋的吃了糖果，心情值上升10");
    EXPECT_EQ(CountSent(11010), 1);
    EXPECT_EQ(CountSent(11014), 1);
    g_pZorUIMgr->CloseMessageBox();
    Step();
    EXPECT_TRUE(Shown("Bubble"));
    // Bad food with the sick byte.
    Hand(d, MsgOf(11005, Bytes().U32(0).U32(1).U16(1001).U32(1090000).U16(2).Str("e").U8(0).Str("Bad").U16(1).U8(1).b));
    EXPECT_EQ(BoxText(), "糟糕！宠物吃坏了肚子，饱食度减少了");
}

TEST_F(PetInfoDlgTest, SellingAndBuyingSpace) {
    TestPet p;
    // The item is worn in the second place, not the first, so the refusal below must look past
    // worn[0].
    p.worn[1] = 1101;
    auto* d = OpenPets({p});
    Hand(d, MsgOf(11015, Storage({{1101, 1030001}, {1102, 1030002, 1, 0, 0, "Spare"}})));
    ClearSent();
    Fire("sell"); // nothing selected
    EXPECT_EQ(CountSent(5006), 0);
    Fire("CabinetButton1");
    Fire("sell");
    EXPECT_EQ(BoxText(), "该物品正在装备中，不可出售");
    g_pZorUIMgr->CloseMessageBox();
    Fire("CabinetButton2");
    Fire("sell");
    EXPECT_EQ(SentBody(5006), (Bytes().U16(1102).b));
    // The same layout as in the renewal, but no renewal is pending, so the sale price of 120 is
    // what gets shown.
    Hand(d, MsgOf(5007, Bytes().U32(0).Str("Spare").U32(120).U16(0).U8(0).U32(0).b));
    EXPECT_EQ(BoxText(), "Spare出售价格：120G币");
    Answer(CNoticeBoxDlg::kOk);
    EXPECT_EQ(SentBody(11016), (Bytes().U16(1102).b));
    // The selection is dropped as soon as the sale is sent, before the reply, so a second press
    // has nothing to sell.
    EXPECT_EQ(d->TabItems(CPetInfoDlg::kHeadTab).selected, -1);
    ClearSent();
    Hand(d, MsgOf(11017, Bytes().U16(1102).U32(0).b));
    EXPECT_EQ(CountSent(11014), 1);

    me->gCoins = 5000;
    Fire("buyheadslot");
    EXPECT_EQ(BoxText(), "是否花费1000G币扩充空间？");
    Answer(CNoticeBoxDlg::kOk);
    EXPECT_EQ(SentBody(11008), (Bytes().U32(1100).b));
    // The words are the storage, the result, the price and the new size. The size is taken over as
    // sent, and the price leaves 5000 - 1000 = 4000.
    Hand(d, MsgOf(11009, Bytes().U32(1100).U32(0).U32(1000).U32(24).b));
    EXPECT_EQ(BoxText(), "空间扩充至24栏 ");
    EXPECT_EQ(me->storageSlots[0], 24);
    EXPECT_EQ(me->gCoins, 4000);
    g_pZorUIMgr->CloseMessageBox();
    // 900 must be clamped to 255; plain truncation to a byte would leave 132.
    Hand(d, MsgOf(11009, Bytes().U32(1000).U32(0).U32(1000).U32(900).b));
    EXPECT_EQ(me->storageSlots[3], 255); // a byte counter
    g_pZorUIMgr->CloseMessageBox();
    Hand(d, MsgOf(11009, Bytes().U32(1100).U32(static_cast<uint32_t>(-2)).U32(0).U32(0).b));
    EXPECT_EQ(BoxText(), "已达到最大空间 ");
}

TEST_F(PetInfoDlgTest, TheBubbleCycleOfAHungryPet) {
    ShowOwn(20, 50);
    OpenPets({TestPet()});
    // Steps in quarter seconds until the given time, counted from a clock value of 10000. Small
    // steps matter because the bubble moves through its phases frame by frame.
    auto stepTo = [this](uint32_t ms) {
        while (clock->time - 10000 < ms) {
            Step(250);
        }
    };
    // The bubble is due 30 seconds in, has its words by 35.3 and is gone by 38.3. The checks sit
    // slightly to either side of these moments to allow for the step size.
    stepTo(29000);
    EXPECT_FALSE(Shown("Bubble"));
    stepTo(30200);
    EXPECT_TRUE(Shown("Bubble"));
    EXPECT_TRUE(Shown("expre"));
    stepTo(35300);
    EXPECT_EQ(Text("labeltext"), "主人，我好饿啊!\n去商城给我买点吃的好吗~ ");
    stepTo(38300);
    EXPECT_FALSE(Shown("Bubble"));
    stepTo(61000); // mood 50: nothing to say
    EXPECT_FALSE(Shown("Bubble"));
    // A cycle takes 68 seconds and hunger speaks 30 seconds into it, so the second bubble is due
    // at 98 seconds and is looked for at 98.3.
    stepTo(68000 + 30300); // the next cycle says it again
    EXPECT_TRUE(Shown("Bubble"));
}

TEST_F(PetInfoDlgTest, MendedFaults) {
    // Exploration above 99 shows 99; more than eight pets keep eight; 11019 reaches the
    // carried pet in any entry.
    std::vector<TestPet> pets(10);
    // Ids are index + 1, so entry 7 must hold id 8, and ids 9 and 10 are the ones left out.
    for (int i = 0; i < 10; ++i) {
        pets[i].id = static_cast<uint32_t>(i + 1);
    }
    pets[0].state = 3;
    pets[3].state = 1;
    auto* d = OpenPets(pets, 250);
    EXPECT_EQ(d->Count(), 8);
    EXPECT_EQ(d->Slot(7).pet.petUid, 8);
    // The value is kept as sent; the limit of 99 applies to the two digit pictures.
    EXPECT_EQ(d->ExplorationValue(), 250u);
    EXPECT_TRUE(Shown("time1"));
    EXPECT_EQ(PictureOf("time1"), PictureOf("time2")); // 9 and 9
    // The message has no pet id, so the dialog has to look for the carried pet. That is entry 3;
    // entry 0 keeping level 5 shows that the first one was not taken by default.
    Hand(d, MsgOf(11019, Bytes().U8(12).U32(900).U16(80).U16(60).U16(30).b));
    EXPECT_EQ(d->Slot(3).pet.petLevel, 12);
    EXPECT_EQ(d->Slot(3).pet.fullness, 80);
    EXPECT_EQ(d->Slot(0).pet.petLevel, 5);
}

// Each reply is cut at each possible length and must then have no effect but one warning. The
// bodies are ones that would visibly change something if accepted.
TEST_F(PetInfoDlgTest, CutAndOversizedRepliesChangeNothing) {
    TestPet p;
    p.state = 3;
    auto* d = OpenPets({p}, 12);
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> replies = {
        {11011, PetList({TestPet(), p}, 40)},
        {11015, Storage({{1101, 1030001}})},
        {11019, Bytes().U8(12).U32(900).U16(80).U16(60).U16(30).b},
        {11009, Bytes().U32(1100).U32(0).U32(1000).U32(24).b},
        {11005, Bytes().U32(0).U32(1).U16(1000).U32(1090000).U16(2).Str("e").U8(0).Str("Bad").U16(1).U8(1).b},
        {11001, Bytes().U32(0).U32(0).U32(500).b},
        {5007, Bytes().U32(0).Str("Spare").U32(120).U16(0).U8(0).U32(0).b},
        {7011, Bytes().U16(1102).U32(0).b},
    };
    me->mCoins = 1000;
    for (const auto& [id, body] : replies) {
        // The cut stops short of the full size: an empty body is included, the complete one is
        // not.
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            ClearSent();
            const uint32_t before = Warnings();
            Hand(d, MsgOf(id, std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(cut))));
            EXPECT_EQ(Warnings(), before + 1) << id << " cut at " << cut;
            // The cut list announces two pets, so a count still at 1 shows that nothing was taken
            // over halfway.
            EXPECT_EQ(d->Count(), 1) << id;
            EXPECT_EQ(d->Slot(0).pet.petLevel, 5) << id;
            EXPECT_TRUE(net->sent.empty()) << id << " cut at " << cut;
            EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr) << id;
        }
    }
    // A complete 11001 would have taken 500 here and a complete 11009 would have raised the head
    // storage to 24.
    EXPECT_EQ(me->mCoins, 1000);
    EXPECT_EQ(me->storageSlots[0], 16);
    // Counts the body cannot hold drop the message.
    for (uint16_t id : {11011, 11015, 11005}) {
        Bytes b;
        if (id == 11011) {
            b.U8(200).U32(1);
        } else if (id == 11005) {
            // The leading 0 reports success; without it the reader might stop at the result before
            // it meets the count.
            b.U32(0).U32(0x7FFFFFFF);
        } else {
            b.U32(0x7FFFFFFF);
        }
        const uint32_t before = Warnings();
        Hand(d, MsgOf(id, b.b));
        EXPECT_EQ(Warnings(), before + 1) << id;
        EXPECT_EQ(d->Count(), 1);
    }
    // Unlike an empty list, a dropped one must not close the dialog.
    EXPECT_FALSE(d->IsClosed());
}

} // namespace
} // namespace dlgtest
