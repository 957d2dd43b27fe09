/*
 * Feeds built messages through DataWorld::Route and reads back what the bag, family, notice and
 * server models hold; the mailbox, the chat checks and the word filter are called directly. Each
 * test makes its own objects, but the steps inside a test often share one, so expected values
 * build on the steps before and the order of a table matters. A route is asserted where later
 * lines read what the message should have stored. True from Route means the state would see the
 * message, which also holds for messages that a model ignores.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/WordFilter.h"
#include "platform/text/Gbk.h"
#include "tests/data/DataWorld.h"
#include "tests/data/WireBuilders.h"

namespace {

// The models work on GBK bytes, two to a Chinese character, while the literals here are UTF-8.
std::string G(const char* utf8) {
    return plat::Utf8ToGbk(utf8);
}

TEST(ItemBag, ItemListReplacesTheBag) {
    test::DataWorld w;
    // The local player has to exist before the list arrives, since the count of item 100876 is
    // written into that record.
    CPlayerInfo& me = w.Local();
    wire::BagItem counted;
    counted.slot = 3;
    counted.id = 100876;
    counted.count = 9;
    counted.last = 5;
    counted.before = 6;
    counted.shortText = std::string(30, 's'); // longer than its field
    CMsg two = wire::Bag7001({wire::BagItem{}, counted}).msg;
    ASSERT_TRUE(w.Route(two));
    ASSERT_EQ(w.bag.Items().size(), 2u);
    const BagItemRecord& r = w.bag.Items()[1];
    // The wire's slot, last and before end up in bagSlot, expired and currency.
    EXPECT_EQ(r.bagSlot, 3);
    EXPECT_EQ(r.expired, 5);
    EXPECT_EQ(r.currency, 6);
    EXPECT_EQ(std::string(r.expiry), std::string(20, 's'));
    EXPECT_EQ(me.item100876Count, 9);
    // A list replaces the bag and does not add to it, so an empty one must leave nothing of the
    // two items.
    CMsg none = wire::Bag7001({}).msg;
    ASSERT_TRUE(w.Route(none));
    EXPECT_TRUE(w.bag.Items().empty());
}

TEST(FamilyInfo, InformationOfTheOwnFamilyOnlyAndItsLists) {
    test::DataWorld w;
    CPlayerInfo& me = w.Local();
    std::strcpy(me.familyName, "Stars");
    // Another family's information is let through to the state, but it stores nothing and sends no
    // request.
    CMsg other = wire::Family7505("Moons").msg;
    ASSERT_TRUE(w.Route(other));
    EXPECT_STREQ(w.family.Family().name, "");
    EXPECT_TRUE(w.net->sent.empty());
    // The name matches this time, but the second argument marks the answer as failed, so the
    // record must stay empty.
    CMsg failed = wire::Family7505("Stars", 1).msg;
    ASSERT_TRUE(w.Route(failed));
    EXPECT_STREQ(w.family.Family().name, "");
    CMsg own = wire::Family7505("Stars").msg;
    ASSERT_TRUE(w.Route(own));
    EXPECT_STREQ(w.family.Family().name, "Stars");
    EXPECT_STREQ(w.family.Family().headName, "Leader");
    EXPECT_STREQ(w.family.Family().introduction, "notice");
    EXPECT_EQ(w.family.Family().rank, 5);
    // Storing the own family's information sends one 7508. The two ignored messages before it sent
    // nothing, so it is the only one.
    ASSERT_EQ(w.net->sent.size(), 1u);
    EXPECT_EQ(w.net->sent[0].GetID(), 7508);

    struct Step {
        wire::Built msg;
        std::size_t members;
        std::size_t applicants;
    };
    // The first argument picks the list, 1 for members and 0 for applicants; a second argument of
    // 1 starts that list anew and 0 adds to it. The members go 2, then 2 + 1 = 3, then back to 1.
    // The applicants grow to 2 without touching the members, and the unknown kind 7 changes
    // neither list.
    const Step steps[] = {
        {wire::Members7509(1, 1, {{"a"}, {"b"}}), 2, 0},
        {wire::Members7509(1, 0, {{"c"}}), 3, 0},
        {wire::Members7509(1, 1, {{"d"}}), 1, 0},
        {wire::Members7509(0, 0, {{"e"}, {"f"}}), 1, 2},
        {wire::Members7509(7, 1, {}), 1, 2},
    };
    for (const Step& s : steps) {
        CMsg m = s.msg.msg;
        EXPECT_TRUE(w.Route(m));
        EXPECT_EQ(w.family.Family().members.size(), s.members);
        EXPECT_EQ(w.family.Family().applicants.size(), s.applicants);
    }
    EXPECT_STREQ(w.family.Family().members[0].name, "d");
    CMsg ignored = wire::Words(7507, {1}).msg;
    EXPECT_TRUE(w.Route(ignored));
    w.family.Clear();
    EXPECT_TRUE(w.family.Family().members.empty());
    // Clear brings back the value a new record starts with, 65535, and not 0.
    EXPECT_EQ(w.family.Family().emblemId, 0xFFFF);
}

TEST(FamilyInfo, RecordResetsAndCopiesItsRowsApart) {
    FamilyRecord rec;
    EXPECT_STREQ(rec.name, "");
    EXPECT_EQ(rec.emblemId, 65535);
    EXPECT_EQ(rec.rank, -1);
    std::snprintf(rec.name, sizeof rec.name, "Stars");
    // Leaves the last byte alone, so the text fills its field and ends at the zero that the new
    // record already had there.
    std::memset(rec.noticeText, 'x', sizeof rec.noticeText - 1);
    for (int i = 0; i < 30; ++i) {
        FamilyMemberRow row;
        std::snprintf(row.name, sizeof row.name, "m%d", i);
        row.secondNumber = static_cast<uint32_t>(i);
        rec.members.push_back(row);
    }
    FamilyRecord copy = rec;
    // The source is changed and emptied after the copy. The copy must still have 30 rows and the
    // old number 29, so the rows cannot be shared.
    rec.members[29].secondNumber = 99;
    rec.members.clear();
    ASSERT_EQ(copy.members.size(), 30u);
    EXPECT_STREQ(copy.members[29].name, "m29");
    EXPECT_EQ(copy.members[29].secondNumber, 29u);
    EXPECT_EQ(std::string(copy.noticeText).size(), sizeof copy.noticeText - 1);
    copy.Reset();
    EXPECT_TRUE(copy.members.empty());
    EXPECT_STREQ(copy.name, "");
    EXPECT_EQ(copy.rank, -1);
}

TEST(NoticeQueue, FirstInFirstOutWithCutNames) {
    test::DataWorld w;
    std::string front = "x";
    // The text starts as "x" to show that an empty queue overwrites it and does not leave the
    // caller's old value.
    w.notices.GetFront(front);
    EXPECT_EQ(front, "");
    // Popping an empty queue must do nothing; a count that slipped to -1 would show as 1 and not 2
    // after the two notices below.
    w.notices.Pop();
    for (const std::string& name : {std::string("Ann"), std::string(25, 'b')}) {
        CMsg m = wire::Notice2047(name).msg;
        ASSERT_TRUE(w.Route(m));
    }
    EXPECT_EQ(w.notices.GetCount(), 2);
    w.notices.GetFront(front);
    EXPECT_EQ(front, "Ann");
    w.notices.Pop();
    w.notices.GetFront(front);
    // The name of 25 is cut to 19 characters.
    EXPECT_EQ(front, std::string(19, 'b'));
    w.notices.Clear();
    EXPECT_EQ(w.notices.GetCount(), 0);
}

TEST(MailBox, KeyedByIdInArrivalOrder) {
    CMailBox box;
    MailRecord a;
    a.mailId = 5;
    std::strcpy(a.mailTitle, "first");
    // Has the same id as a but another title, to show which of the two the box keeps.
    MailRecord again = a;
    std::strcpy(again.mailTitle, "second");
    MailRecord b;
    b.mailId = 6;
    MailRecord* stored = box.AddMail(a);
    EXPECT_EQ(stored, box.FindMail(5));
    // An id already in the box is not overwritten: AddMail returns the record that is there, and
    // its title stays "first".
    EXPECT_EQ(box.AddMail(again), stored);
    box.AddMail(b);
    EXPECT_STREQ(box.FindMail(5)->mailTitle, "first");
    CMailBox::Iterator it;
    std::vector<uint32_t> ids;
    for (MailRecord* m = box.GetFirst(&it); m; m = box.GetNext(&it)) {
        ids.push_back(m->mailId);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{5, 6}));
    box.RemoveMail(5);
    EXPECT_EQ(box.FindMail(5), nullptr);
    // Mail 6 is still in the box, so Clear has something to remove.
    box.Clear();
    EXPECT_EQ(box.GetFirst(&it), nullptr);
}

TEST(ServerList, ChannelsFillTheirPositionsWithPlaceholders) {
    test::DataWorld w;
    EXPECT_EQ(w.servers.GetServerCount(), 9);
    // A channel's number is its position. Channel 3 arrives at an empty server 1, so positions 0
    // to 2 get placeholders and it becomes the fourth entry; channel 1 then comes too late for its
    // position and is appended, which makes five.
    CMsg msg = wire::Channels1003({{1, 3, std::string(25, 'n'), 300, 12},
                                   {1, 1, "Low", 50, 5},
                                   {12, 2, "Far", 10, 1},
                                   {2, 300, "Huge", 1, 1}})
                   .msg;
    const uint32_t warnings = w.Warnings();
    ASSERT_TRUE(w.Route(msg));
    EXPECT_EQ(w.Warnings(), warnings + 2); // the server beyond the nine, the channel above 255
    ASSERT_EQ(w.servers.GetChannelCount(1), 5);
    // A placeholder has its own position as id and flag 0, which sets it apart from a channel that
    // was really sent.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.servers.GetChannelId(1, i), i);
        EXPECT_EQ(w.servers.GetChannelFlag(1, static_cast<uint16_t>(i)), 0) << i;
    }
    EXPECT_EQ(w.servers.GetChannelFlag(1, 3), 1);
    EXPECT_EQ(w.servers.GetChannelId(1, 4), 1); // a lower number goes to the end
    char name[64];
    w.servers.GetChannelName(1, 0, name, sizeof name);
    // Position 0 is a placeholder, yet it carries the name of the channel that caused it, cut from
    // 25 to 19 characters.
    EXPECT_EQ(std::string(name), std::string(19, 'n'));
    // The size counts the terminator, so a size of 5 yields four characters.
    w.servers.GetChannelName(1, 0, name, 5);
    EXPECT_STREQ(name, "nnnn");
    EXPECT_EQ(w.servers.GetServerCount(), 9);
    EXPECT_EQ(w.servers.FindServer(12), nullptr);
    EXPECT_EQ(w.servers.GetChannelFlag(12, 2), 0);
    // The refused channel 300 must not leave 300 placeholders behind on server 2.
    EXPECT_EQ(w.servers.GetChannelCount(2), 0);
    w.servers.ClearChannels();
    EXPECT_EQ(w.servers.GetChannelCount(1), 0);
}

TEST(ServerList, AListInPartsAddsUpAndALaterListReplacesItsServers) {
    test::DataWorld w;
    // The second argument 1 says that more follows, so the next message continues this list and
    // does not replace it.
    CMsg first = wire::Channels1003({{0, 0, "A", 100, 10}, {3, 1, "B", 100, 20}}, 1).msg;
    CMsg last = wire::Channels1003({{0, 1, "C", 100, 30}, {3, 0, "D", 100, 40}}, 0).msg;
    ASSERT_TRUE(w.Route(first));
    ASSERT_TRUE(w.Route(last));
    EXPECT_EQ(w.servers.GetChannelCount(0), 2);
    // D has number 0, but position 0 is already taken by the placeholder made for B, so it goes to
    // the end with id 0.
    ASSERT_EQ(w.servers.GetChannelCount(3), 3); // a placeholder, B, then D behind it
    EXPECT_EQ(w.servers.GetChannelId(3, 2), 0);
    // A later list (a refresh) names server 0 again: its channels are the new ones.
    CMsg again = wire::Channels1003({{0, 0, "A", 100, 99}}, 2).msg;
    ASSERT_TRUE(w.Route(again));
    ASSERT_EQ(w.servers.GetChannelCount(0), 1);
    EXPECT_EQ(w.servers.FindServer(0)->channels[0].channelUsers, 99u);
    EXPECT_EQ(w.servers.GetChannelCount(3), 3) << "a server the list leaves out keeps its own";
}

TEST(ServerList, AThousandHostileListsLeaveTheModelBounded) {
    test::DataWorld w;
    std::vector<wire::Channel> hostile;
    for (uint16_t i = 0; i < 100; ++i) {
        // Every twelfth entry names a server beyond the nine: 9 for i = 0, 21 for i = 12, up to
        // 105 for i = 96. The other 91 go to servers 0 to 8.
        hostile.push_back({static_cast<uint16_t>(i % 12 == 0 ? 9 + i : i % 9),
                           static_cast<uint16_t>(i % 7), "x", 1, 1});
    }
    for (int round = 0; round < 1000; ++round) {
        // Each says more follows: one endless list.
        CMsg msg = wire::Channels1003(hostile, 1).msg;
        ASSERT_TRUE(w.Route(msg));
    }
    EXPECT_EQ(w.servers.GetServerCount(), 9);
    for (int s = 0; s < 9; ++s) {
        // The rounds bring 91000 channels for real servers, and without a limit an endless list
        // would keep them all.
        EXPECT_LE(w.servers.GetChannelCount(s), 256) << s;
    }
    // Once that list ends, the next starts afresh and is read as ever.
    CMsg end = wire::Channels1003({}, 0).msg;
    ASSERT_TRUE(w.Route(end));
    CMsg normal = wire::Channels1003({{4, 2, "Fine", 100, 5}}, 0).msg;
    ASSERT_TRUE(w.Route(normal));
    // Two placeholders and channel 2 itself; what the endless list left on server 4 is gone.
    ASSERT_EQ(w.servers.GetChannelCount(4), 3);
    EXPECT_EQ(w.servers.GetChannelFlag(4, 2), 1);
}

TEST(ChatMgr, FloodControlOnTheFrameClock) {
    struct Step {
        uint32_t at;
        const char* text;
        // The expected answer: 0 lets the text pass, 1 means too soon after the last one, 2 means
        // the same text again too soon.
        int chat;
    };
    const Step steps[] = {
        {10000, "hi", 0}, {12000, "hi", 2}, {12500, "yo", 0},
        {13000, "ho", 1}, {15600, "yo", 0}, {15700, "yo", 2},
    };
    test::DataWorld w;
    // Only accepted texts count. "yo" passes at 12500 although "hi" was refused 500 earlier, but
    // "ho" fails 500 after "yo". The same "yo" passes again 3100 later; 100 after that both rules
    // apply, and the answer is 2.
    for (const Step& s : steps) {
        w.clock->time = s.at;
        EXPECT_EQ(w.chat.CheckChatFlood(s.text), s.chat) << s.at;
    }
    const Step speaker[] = {
        {20000, "hey", 0}, {24000, "hey", 2}, {22000, "hoy", 1},
        {25000, "hoy", 0}, {30000, "hoy", 0},
    };
    // The speaker waits longer: 2000 after an accepted text is too soon, 5000 is enough, even for
    // the same text. The clock steps back from 24000 to 22000, which is harmless here because the
    // refused text at 24000 left no time behind.
    for (const Step& s : speaker) {
        w.clock->time = s.at;
        EXPECT_EQ(w.chat.CheckSpeakerFlood(s.text), s.chat) << s.at;
    }
}

TEST(ChatMgr, ChatTargets) {
    struct Case {
        std::string text;
        uint8_t familyPost;
        // 1 for a name in brackets, 2 for the family prefix, 0 for no target.
        uint8_t result;
        std::string target;
        std::string rest;
    };
    const std::string family = G("/家族 ");
    const std::string trailBracket = "\x81]"; // a double-byte character ending in ']'
    // A name of 16 bytes is the longest accepted; with 17 the text stays whole, brackets included.
    // The family prefix gives 2 even when familyPost is 0, but then the target is empty.
    const Case cases[] = {
        {"[Bob] hello", 1, 1, "Bob", "hello"},
        {"[" + std::string(16, 'n') + "] x", 1, 1, std::string(16, 'n'), "x"},
        {"[" + std::string(17, 'n') + "] x", 1, 0, "", "[" + std::string(17, 'n') + "] x"},
        {"plain", 1, 0, "", "plain"},
        {family + "hey", 1, 2, "Stars", "hey"},
        {family + "hey", 0, 2, "", "hey"},
        {"[ab" + trailBracket + " x", 1, 0, "", "[ab" + trailBracket + " x"},
        {"[", 1, 0, "", "["},
        {"", 1, 0, "", ""},
    };
    test::DataWorld w;
    CPlayerInfo& me = w.Local();
    std::strcpy(me.familyName, "Stars");
    for (const Case& c : cases) {
        me.familyPost = c.familyPost;
        std::string text = c.text;
        // Starts filled, so a call that finds no target must empty it and not leave the old one.
        std::string target = "old";
        EXPECT_EQ(w.chat.ParseChatTarget(text, target), c.result) << c.text;
        EXPECT_EQ(target, c.target) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(WordFilter, MasksBannedWordsRunByRun) {
    struct Case {
        std::string in;
        std::string out;
    };
    CWordFilter filter;
    // One filter: each run starts one mask after the previous run's start.
    const Case sequence[] = {
        {"shit happens", "#@%* happens"}, {"fuck", "@%*|"},   {"Fuck and Shit", "Fuck and Shit"},
        {"screwdriver", "%*|~^driver"},   {"Essex", "Es*|~"}, {"over and end", "over and end"},
    };
    // The masks form a ring of eight, #@%*|~^$, and the cursor carries over from text to text. The
    // first hit starts at #, the second at @; the third text has no hit and moves nothing, so the
    // fourth starts at %.
    for (const Case& c : sequence) {
        std::string out;
        filter.Filter(out, c.in.c_str());
        EXPECT_EQ(out, c.out) << c.in;
    }
    // Fixes the size of the word table; adding or removing a word means changing this number.
    EXPECT_EQ(CWordFilter::CountWords(), 131);

    // Double-byte words, each with a fresh filter.
    const Case fresh[] = {
        {G("法轮功"), "#@" + G("功")},
        {G("说阴门"), G("说阴门")},
        {G("阴门 说"), "#@%" + G("说")},
        {"TMD tmd", "#@% @%*"},
        {"abcdefghijfuckfuckfuckfuckfuckfuckfuckfuck",
         "abcdefghij#@%*@%*|%*|~*|~^|~^$~^$#^$#@$#@%"},
        {"", ""},
        {"\x81", "\x81"}, // a lone lead byte passes unchanged
        {"\x81sex sex", "\x81sex #@%"}, // a trail byte never starts a word
        {"\xff"
         "fuck\x80",
         "\xff#@%*\x80"}, // stray bytes around a word
    };
    // A double-byte character gets one mask and not two, so the text gets shorter: two characters
    // become "#@". A word can also include a space: 阴门 is masked together with the space behind
    // it, and stays as it is without one.
    for (const Case& c : fresh) {
        CWordFilter f;
        std::string out;
        f.Filter(out, c.in.c_str());
        EXPECT_EQ(out, c.out) << c.in;
    }
    CWordFilter empty;
    std::string out = "x";
    empty.Filter(out, "");
    // Without a hit the cursor stays at the first mask.
    EXPECT_EQ(empty.GetCursor(), 0);
    empty.Filter(out, nullptr);
    EXPECT_EQ(out, "");
    // A run of eight from the second mask wraps around to the first.
    CWordFilter wrap;
    wrap.Filter(out, "Orgasmus");
    EXPECT_EQ(out, "#@%*|~^$");
}

// Half of a double-byte character never matches a banned word.
TEST(WordFilter, NeverMatchesAcrossCharacters) {
    std::string built;
    // A lead byte whose trail byte is 's', then "hit": not the word "shit".
    built = "\x81shit";
    CWordFilter f;
    std::string out;
    f.Filter(out, built.c_str());
    EXPECT_EQ(out, "\x81shit");
}

// Hits interleaved across words come out as if every hit restarted the search at the first
// word: "fuck" (word 4) before "shit" (word 5), each from the left.
TEST(WordFilter, HitsComeInTableOrderThenFromTheLeft) {
    CWordFilter f;
    std::string out;
    // Both hits of word 4 take their masks first, starting at # and @, though a hit of word 5
    // stands before them. The two hits of word 5 follow with % and *, and the cursor ends at 4.
    f.Filter(out, "shit fuck shit fuck");
    EXPECT_EQ(out, "%*|~ #@%* *|~^ @%*|");
    EXPECT_EQ(f.GetCursor(), 4);
    // A long text of hits: every one masked, the length kept.
    std::string many;
    for (int i = 0; i < 5000; ++i) {
        many += "fuck";
    }
    f.Filter(out, many.c_str());
    EXPECT_EQ(out.find("fuck"), std::string::npos);
    EXPECT_EQ(out.size(), many.size());
}

TEST(WordFilter, StripLineBreaksKeepsOtherControls) {
    std::string out;
    CWordFilter::StripLineBreaks(out, "a\r\nb\tc\n");
    EXPECT_EQ(out, "ab\tc");
    // The text still holds the last result, so this shows that null empties it.
    CWordFilter::StripLineBreaks(out, nullptr);
    EXPECT_EQ(out, "");
}

} // namespace
