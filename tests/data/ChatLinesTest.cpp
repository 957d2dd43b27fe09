// Chat lines in a chat list (no font: nothing wraps but the 249-byte cut) and the three
// histories kept between states.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/CtlTextList.h"
#include "data/ChatHistory.h"
#include "platform/text/Gbk.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlTextList;
using plat::Gbk;

// Sends lines through AppendChatLine into real list controls and checks the rows that come out,
// then carries rows from one list to another through a named history. The world member is built
// before any list and outlives them, since lists are locals of the tests. Histories are shared
// objects found by name, so saved rows stay there until a Restore takes them.
class ChatLines : public ::testing::Test {
protected:
    std::unique_ptr<CCtlTextList> MakeList() {
        auto list = std::make_unique<CCtlTextList>();
        const RECT r{0, 0, 216, 100};
        EXPECT_TRUE(list->Create(nullptr, &r, nullptr, nullptr));
        list->DefineColumns(1);
        list->SetColumnWidth(0, 200);
        return list;
    }
    test::ControlWorld world;
};

TEST_F(ChatLines, TheOldestRowGoesBeyond200) {
    auto list = MakeList();
    for (int i = 0; i < 201; ++i) {
        AppendChatLine(list.get(), ("line " + std::to_string(i)).c_str(), 0xFF00FF00u, nullptr,
                       false);
    }
    ASSERT_EQ(list->GetItemCount(), 200);
    EXPECT_EQ(list->GetRow(0)->text, "line 1");
    EXPECT_EQ(list->GetRow(199)->text, "line 200");
    AppendChatLine(nullptr, "nowhere", 0, nullptr, false);
    AppendChatLine(list.get(), nullptr, 0, nullptr, false);
    EXPECT_EQ(list->GetItemCount(), 200);
}

TEST_F(ChatLines, EveryRowOfALineTakesColourHighlightAndSender) {
    auto list = MakeList();
    // 300 bytes split into rows of 249 and 51, so with the plain line after it the list has three
    // rows.
    const std::string longText(300, 'x');
    // 15 ASCII bytes then a double-byte character: the cut keeps it out whole.
    const std::string sender = std::string(15, 's') + Gbk("中文");
    AppendChatLine(list.get(), longText.c_str(), 0xFF123456u, sender.c_str(), true);
    AppendChatLine(list.get(), "plain", 0xFF000001u, nullptr, false);
    ASSERT_EQ(list->GetItemCount(), 3) << "249 bytes, then the rest";
    // Both rows of the split line repeat its colour, flag and shortened sender, not just the
    // first.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list->GetRow(row)->colour, 0xFF123456u);
        EXPECT_EQ(list->GetRow(row)->flag, 1);
        EXPECT_EQ(list->GetRow(row)->sender, std::string(15, 's'));
    }
    EXPECT_EQ(list->GetRow(2)->flag, 0);
    EXPECT_EQ(list->GetRow(2)->sender, "");
    EXPECT_EQ(list->GetRow(2)->colour, 0xFF000001u);
}

TEST_F(ChatLines, HistoriesCarryTheRowsToTheNextStateOnce) {
    EXPECT_EQ(CChatHistory::For("Nope"), nullptr);
    EXPECT_EQ(CChatHistory::For(nullptr), nullptr);
    CChatHistory* all = CChatHistory::For("AllChatList");
    ASSERT_NE(all, nullptr);
    EXPECT_NE(all, CChatHistory::For("FriendChatList"));
    EXPECT_NE(CChatHistory::For("FriendChatList"), CChatHistory::For("FamilyChatList"));
    {
        auto room = MakeList(); // the state being left
        AppendChatLine(room.get(), "hello", 0xFF0000FFu, "amy", false);
        AppendChatLine(room.get(), "wow", 0xFFFF0000u, nullptr, true);
        // The room list is destroyed right after this, so the history has to keep the row contents
        // itself instead of pointing into the list.
        all->Save(*room);
    }
    EXPECT_EQ(CChatHistory::For("AllChatList")->Entries().size(), 2u);
    auto play = MakeList(); // the state entered
    CChatHistory::For("AllChatList")->Restore(play.get());
    ASSERT_EQ(play->GetItemCount(), 2);
    EXPECT_EQ(play->GetRow(0)->text, "hello");
    EXPECT_EQ(play->GetRow(0)->sender, "amy");
    EXPECT_EQ(play->GetRow(0)->colour, 0xFF0000FFu);
    EXPECT_EQ(play->GetRow(1)->flag, 1);
    // Restore empties the history, so the same rows cannot be added a second time.
    EXPECT_TRUE(all->Entries().empty());
}

} // namespace
