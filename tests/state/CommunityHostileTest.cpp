// Messages cut short or with counts their body cannot hold, handed to the square alone and
// with each of its dialogs open: nothing changes, one warning is logged for each message a
// reader of the square handles, the connection stays.
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/MailBox.h"
#include "state/community/GamingDlg.h"
#include "state/community/MailDlg.h"
#include "state/community/MerryDlg.h"
#include "tests/data/WireBuilders.h"
#include "tests/state/CommunityFixture.h"

namespace commtest {
namespace {

// Hands damaged messages to the square in three arms: no dialog open, the wedding hall open, or
// the mail dialog open. Messages gives well-formed originals, which the test cuts at each shorter
// length or patches with a huge count. A Snapshot taken before and after each delivery must be
// equal, and the growth of the warning counter must match what Read says about the id in that arm.
enum Arm { kAlone, kMerry, kMail };

class CommunityHostile : public CommunityWorld, public ::testing::WithParamInterface<Arm> {
protected:
    // The record with id 1 is the one Take looks up and the one messages such as 6003 and 6007
    // name, so a wrongly applied message would show in the snapshot. kAlone matches neither branch
    // and opens nothing.
    void SetUp() override {
        EnterSquare();
        MailRecord m;
        m.mailId = 1;
        std::snprintf(m.mailTitle, sizeof m.mailTitle, "t");
        mail->AddMail(m);
        if (GetParam() == kMerry) {
            Click("wedding");
        } else if (GetParam() == kMail) {
            Click("building");
            OpenFrames();
            Click("Mail");
            // The mail dialog does not exist right after the click; the wait is bounded at 20
            // steps of 50 ms, one second of fake time.
            for (int i = 0; i < 20 && square->MailDialog() == nullptr; ++i) {
                Step(50);
            }
        }
        OpenFrames();
        // Forgets what opening the dialogs sent, so the snapshots start from an empty list of sent
        // ids.
        ClearSent();
    }
    struct Snapshot {
        int mails = 0;
        uint8_t read = 0, loaded = 0, kind = 0;
        uint32_t attach = 0;
        int32_t coins = 0;
        int box = -1;
        bool pending = false;
        int32_t invited = -1, next = -1;
        int rows = -1, friends = -1;
        std::string text, name;
        std::vector<uint16_t> sent;
        bool connected = true;
        // The defaulted comparison covers each field, so a field added here is compared too,
        // provided Take fills it.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() {
        Snapshot s;
        s.mails = mail->GetCount();
        if (const MailRecord* m = mail->FindMail(1)) {
            s.read = m->mailRead;
            s.loaded = m->contentLoaded;
            s.kind = m->kind;
            s.attach = m->attachItem;
        }
        s.coins = Own()->gCoins;
        s.box = BoxType();
        // A result counts whether it is still held back or already on screen.
        s.pending = square->Pushes().PetResultPending() || square->PetResultDialog() != nullptr;
        s.invited = square->Pushes().InvitedRoom();
        s.next = square->NextState();
        // A list that is not on screen gives -1, which keeps it apart from a shown list with 0
        // rows.
        for (const char* list : {"MailShowList", "Friend_List"}) {
            auto* l = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl(list));
            (std::string(list) == "MailShowList" ? s.rows : s.friends) =
                l != nullptr ? l->RowCount() : -1;
        }
        s.text = LabelText("MailTextLabel");
        s.name = LabelText("Name1");
        s.sent = SentIds();
        s.connected = net->connected;
        return s;
    }
};

// Fields must stand in the order the readers take them, or a cut would fail for the wrong reason.
// Numbers of following entries go through Count, which lets the test find and overwrite them.
std::vector<wire::Built> Messages() {
    using wire::Writer;
    std::vector<wire::Built> all;
    all.push_back(Writer(2058).Str("Kai").I32(7).U8(0).Done());
    all.push_back(Writer(3003).U32(1).I32(-2).Done());
    all.push_back(Writer(6001).Count(1).U8(0).U32(9).Str("Kai").Str("t").Str("n").U8(0).U32(1).Done());
    all.push_back(Writer(6501).I32(1).Str("Kai").U8(2).Str("vow").Done());
    all.push_back(Writer(6505).U8(1).I32(1).Str("Kai").Done());
    all.push_back(Writer(6507).I32(1).U8(3).Done());
    all.push_back(Writer(6511).U8(1).I32(1).U8(3).Done());
    all.push_back(Writer(11013).I32(0).U32(1).Count(2).U32(11).U32(12).I32(150).Done());
    all.push_back(Writer(2032).I32(0).Count(2).Str("Kai").Str("Nox").Done());
    all.push_back(Writer(5019).I32(0).Done());
    all.push_back(Writer(6003)
                      .U32(1).U32(0).Str("text").U32(2101).U16(0).Str("k").U8(0).Str("gift")
                      .U16(3).U8(5).Done());
    all.push_back(Writer(6005).I32(0).Done());
    all.push_back(Writer(7521).I32(0).Done());
    all.push_back(Writer(6007).U32(1).U32(0).Done());
    all.push_back(Writer(6009).U32(0).Done());
    all.push_back(Writer(6013).U32(1).I32(0).Done());
    all.push_back(Writer(6503).I32(0).Done());
    all.push_back(Writer(6513).U8(1).Str("Kai").U8(0).Str("t").Done());
    return all;
}

// Whether a reader of the square (its models, itself or the open dialog) reads the id.
bool Read(uint16_t id, Arm arm) {
    // These nine ids are read in all three arms; the ids below need their dialog open.
    for (uint16_t own : {2058, 3003, 6001, 6501, 6505, 6507, 6511, 11013, 2032}) {
        if (id == own) {
            return true;
        }
    }
    if (arm == kMerry) {
        return id == 6503 || id == 6513;
    }
    if (arm == kMail) {
        for (uint16_t mailId : {5019, 6003, 6005, 7521, 6007, 6009, 6013}) {
            if (id == mailId) {
                return true;
            }
        }
    }
    return false;
}

TEST_P(CommunityHostile, CutMessagesChangeNothingAndWarnOnce) {
    for (const wire::Built& whole : Messages()) {
        const uint16_t id = whole.msg.GetID();
        // The length stops one short of the whole body, so the intact message is never handed
        // over. For 7521, whose body is one 32-bit value, the cuts are 0, 1, 2 and 3 bytes.
        for (std::size_t n = 0; n < whole.msg.Body().size(); ++n) {
            SCOPED_TRACE(testing::Message() << id << " cut at " << n);
            const Snapshot before = Take();
            const uint32_t warnings = Warnings();
            Hand(wire::Cut(whole.msg, n));
            EXPECT_EQ(Take(), before);
            EXPECT_EQ(Warnings() - warnings, Read(id, GetParam()) ? 1u : 0u);
        }
        for (std::size_t at : whole.counts) {
            SCOPED_TRACE(testing::Message() << id << " count broken");
            const Snapshot before = Take();
            const uint32_t warnings = Warnings();
            // The largest positive 32-bit value passes a check for negative counts and has to be
            // caught against the body's size. The messages with a count (6001, 11013, 2032) are
            // read in all arms, so one warning is expected without asking Read.
            Hand(wire::Patch32(whole.msg, at, 0x7FFFFFFF));
            EXPECT_EQ(Take(), before);
            EXPECT_EQ(Warnings() - warnings, 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Arms, CommunityHostile, ::testing::Values(kAlone, kMerry, kMail));

} // namespace
} // namespace commtest
