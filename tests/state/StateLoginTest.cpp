// The login screen against the loopback server: the answers to the login request, the
// failures of the connection, the remembered account and what happens to the password.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/RoomMgr.h"
#include "system/LogMgr.h"
#include "platform/text/Gbk.h"
#include "platform/web/WebRecording.h"
#include "state/lobby/StateLogin.h"
#include "tests/state/EntryClient.h"

namespace {

using entrytest::EntryClient;
using ConnId = CLoopbackServer::ConnId;

// Returns the whole file. Binary mode and the iterator pair keep zero bytes, which the comparison
// with config.dat needs. A file that cannot be opened gives an empty string, the same as an empty
// file, so tests that care check separately that it exists.
std::string ReadFileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a 1001. Only result 0 is followed by further fields; a refusal is the result alone. The
// tests expect protocol 6 with flag 0 or 1 to be accepted, and protocol 5 or flag 2 to count as a
// version mismatch.
CMsg LoginReply(int32_t result, uint16_t protocol = 6, uint16_t flag = 0, uint8_t created = 1) {
    CMsg reply;
    reply.ID(1001) << result;
    if (result == 0) {
        reply << protocol << flag << uint8_t{1} << created << "Mira" << uint8_t{0};
    }
    return reply;
}

// Fixture for the login screen. A test waits for state 1, sets the server's answer to 1000, types
// and clicks OK, then waits for a box or the next state.
class LoginState : public EntryClient {
protected:
    // Null while another state is current, so it is for use only while state 1 runs.
    CStateLogin* Login() const { return dynamic_cast<CStateLogin*>(g_pStateMgr->GetCurrentState()); }
    // The box holds GBK text while the test's literals are UTF-8, so the wanted text is converted
    // once and then compared after each frame until it matches or the wait gives up.
    bool BoxSays(const char* utf8) {
        const std::string wanted = plat::Gbk(utf8);
        return FrameUntil([&] { return BoxText() == wanted; });
    }
    bool Got(uint16_t id) const {
        const std::vector<uint16_t> ids = Received();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};

// The login screen's page on a recording backend that keeps the pages' keyboard.
class LoginPage : public LoginState {
protected:
    // The recording backend is set before the base SetUp, so that it is in place before the login
    // screen opens its page.
    void SetUp() override {
        plat::SetWebBackend(&pages);
        LoginState::SetUp();
    }
    // The reverse order: the client goes first, while the backend still exists, and the pointer is
    // cleared before pages is destroyed with the fixture.
    void TearDown() override {
        LoginState::TearDown();
        plat::SetWebBackend(nullptr);
    }
    plat::RecordingWebBackend pages;
};

TEST_F(LoginPage, TheAccountTypedAfterAClickInTheAdvertisementReachesTheAccountBox) {
    ASSERT_TRUE(RunningState(1));
    ASSERT_EQ(pages.pages.size(), 1u);
    WaitReachable("UserName");
    Frame();
    pages.pageHasKeyboard = true; // the player clicks in the page
    Frame();
    ASSERT_FALSE(pages.pageHasKeyboard) << "the next keys would go to the page";
    // The box is not clicked first. The keys must reach it only because the frame above took the
    // keyboard back from the page.
    ASSERT_TRUE(test::Type("dancer1"));
    EXPECT_EQ(Find<Ctl2D::CCtlEdit>("UserName")->GetText(), "dancer1");
}

TEST_F(LoginState, EachAnswerToTheLoginRequestShowsItsText) {
    ASSERT_TRUE(RunningState(1));
    struct Row {
        CMsg reply;
        const char* text;
        // Also the expected IsRequestSent: a refusal ends the connection and the request, while a
        // mismatch leaves both as they were.
        bool staysConnected;
    };
    // The version mismatch last: it keeps its connection.
    const Row rows[] = {
        {LoginReply(-5), "版本错误 请下载最新客户端!", false},
        {LoginReply(-4), "此帐号已被封!", false},
        {LoginReply(-3), "用户已在线上!", false},
        {LoginReply(-2), "帐号密码错误 请重新输入!", false},
        {LoginReply(-7), "无法登录!", false},
        {LoginReply(0, 6, 2), "服务器与客户端版本不匹配!", true},
        {LoginReply(0, 5, 0), "服务器与客户端版本不匹配!", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const CMsg reply = row.reply;
        // The handler keeps its own copy of the reply, as the server holds it beyond this pass of
        // the loop, until the next SetReply.
        server.SetReply(1000, [reply](ConnId, CMsg&) { return std::vector<CMsg>{reply}; });
        TypeLogin("dancer1", "step1234");
        Click("OK");
        ASSERT_TRUE(BoxSays(row.text));
        EXPECT_EQ(BoxType(), 1);
        EXPECT_EQ(net->IsConnected(), row.staysConnected);
        // The held password and account must be empty after every outcome, the mismatch with its
        // open connection included.
        EXPECT_TRUE(Login()->HeldPassword().empty());
        EXPECT_TRUE(Login()->HeldAccount().empty());
        EXPECT_EQ(Login()->IsRequestSent(), row.staysConnected);
        // After a mismatch the player may try again: the new attempt replaces the
        // connection that stayed open.
        Dismiss();
    }
    Frames(5);
    EXPECT_FALSE(Got(2066)) << "nothing follows a refusal or a mismatch";
    EXPECT_TRUE(Running(1));
    const std::vector<uint8_t> raw = server.RawInput();
    // Looks for both as plain bytes in the raw input, taken after all seven attempts.
    for (const std::string secret : {"step1234", "dancer1"}) {
        EXPECT_EQ(std::search(raw.begin(), raw.end(), secret.begin(), secret.end()), raw.end())
            << secret << " crossed the wire readable";
    }
}

// An accepted login: 2066 goes out, the scene byte of 2067 is kept, the account flag and
// the remembered account are written as asked, and state 2 follows the fade.
struct AcceptedRow {
    // With 1 config.dat is expected to be written again, with 0 it must stay away.
    uint16_t flag;
    bool saveId;
};

// Each row runs as a test of its own, with a new fixture.
class AcceptedLogin : public LoginState, public ::testing::WithParamInterface<AcceptedRow> {};

TEST_P(AcceptedLogin, SwitchesToTheServerListAfterTheSceneByte) {
    const AcceptedRow row = GetParam();
    // Has to exist before the login screen runs, which checks SaveID because of it. The content
    // "old" must be replaced by the end, or the file must be gone.
    std::ofstream("login.dat", std::ios::binary) << "old";
    ASSERT_TRUE(RunningState(1));
    ASSERT_TRUE(Find<Ctl2D::CCtl3StateButton>("SaveID")->IsChecked()) << "from login.dat";
    if (!row.saveId) {
        Click("SaveID");
    }
    ASSERT_EQ(Find<Ctl2D::CCtl3StateButton>("SaveID")->IsChecked(), row.saveId);
    std::filesystem::remove("config.dat"); // written again only for a changed flag
    server.SetReply(1000, [row](ConnId, CMsg&) {
        // The last argument says that no character exists yet, which is why characterCreated is
        // expected to be 0 below.
        return std::vector<CMsg>{LoginReply(0, 6, row.flag, 0)};
    });
    server.SetReply(2066, [](ConnId, CMsg&) {
        CMsg scene;
        scene.ID(2067) << uint8_t{3};
        return std::vector<CMsg>{scene};
    });
    TypeLogin("dancer1", "step1234");
    Click("OK");
    ASSERT_TRUE(RunningState(2));
    const std::vector<uint16_t> ids = Received();
    // Keeps the two index reads below within the list.
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], 1000);
    EXPECT_EQ(ids[1], 2066);
    EXPECT_EQ(g_pRoomMgr->stageVariantByte, 3);
    EXPECT_EQ(g_loginAccountName, "dancer1");
    EXPECT_STREQ(g_pClientConfig->GetAccountName(), "dancer1");
    EXPECT_STREQ(g_pClientConfig->playerName, "Mira");
    EXPECT_EQ(g_pClientConfig->characterCreated, 0);
    EXPECT_EQ(std::filesystem::exists("config.dat"), row.flag == 1);
    if (row.flag == 1) {
        // The length is given because the text starts with a zero byte; without it the string
        // would be empty.
        EXPECT_EQ(ReadFileBytes("config.dat"), std::string("\0\1\1", 3));
    }
    // With SaveID off, the file written at the start must be removed, not merely left alone.
    EXPECT_EQ(std::filesystem::exists("login.dat"), row.saveId);
    if (row.saveId) {
        EXPECT_EQ(ReadFileBytes("login.dat"), "dancer1");
    }
}

// The two rows pair flag 1 with SaveID on and flag 0 with SaveID off; the mixed pairs are not run.
INSTANTIATE_TEST_SUITE_P(FlagAndSaveId, AcceptedLogin,
                         ::testing::Values(AcceptedRow{1, true}, AcceptedRow{0, false}));

TEST_F(LoginState, EmptyFieldsAndARefusedConnectionNeverSendAnything) {
    ASSERT_TRUE(RunningState(1));
    for (const auto& [account, password] :
         {std::pair{"", "step1234"}, std::pair{"dancer1", ""}, std::pair{"", ""}}) {
        TypeLogin(account, password);
        Click("OK");
        EXPECT_EQ(BoxText(), plat::Gbk("帐号密码为空,请重新输入"));
        // With a field empty not even a connection is begun, so nothing can follow later.
        EXPECT_FALSE(net->IsConnectPending());
        EXPECT_TRUE(Login()->HeldPassword().empty());
        Dismiss();
    }
    g_pClientConfig->loginPort = 0; // refused at once
    TypeLogin("a", "b"); // one character each is enough
    Click("OK");
    EXPECT_EQ(BoxText(), plat::Gbk("无法连接服务器"));
    EXPECT_TRUE(Login()->HeldPassword().empty());
    Frames(3);
    // Covers the four attempts above together, after three more frames in which a late message
    // could have gone out.
    EXPECT_TRUE(Received().empty());
}

TEST_F(LoginState, APendingConnectionTimesOutOnTheFrameClockAfterMoreThanThirtySeconds) {
    // A listener that never answers: the connection stays pending.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    // The port stays 0 from the braces, so bind picks a free one. getsockname then reads it back
    // in network byte order, hence the ntohs.
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    // Listening is enough: the system takes the connection into the backlog although accept is
    // never called, so it is neither refused nor answered.
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);
    g_pClientConfig->loginPort = ntohs(at.sin_port);

    ASSERT_TRUE(RunningState(1));
    // The frame clock stands still from here on, so only the assignments to clock->time below move
    // it.
    clock->step = 0;
    TypeLogin("dancer1", "step1234");
    Click("OK");
    EXPECT_EQ(BoxText(), plat::Gbk("登录中……"));
    Frame(); // the first frame that sees it pending starts the count
    const uint32_t start = clock->time;
    ASSERT_EQ(Login()->GetConnectStart(), static_cast<int32_t>(start));
    // Exactly 30000 ms after the start the login still waits; one more millisecond ends it. The
    // limit itself is thus not yet a timeout.
    clock->time = start + 30000;
    Frames(2);
    EXPECT_EQ(BoxText(), plat::Gbk("登录中……"));
    clock->time = start + 30001;
    Frame();
    EXPECT_EQ(BoxText(), plat::Gbk("连接超时……"));
    EXPECT_FALSE(net->IsConnectPending());
    // 0 means that no connection is being timed, so the next attempt starts its own count.
    EXPECT_EQ(Login()->GetConnectStart(), 0);
    EXPECT_TRUE(Login()->HeldPassword().empty());
    ::close(silent);
}

TEST_F(LoginState, ADropAfterTheRequestOrAfterTheAcceptedReplyShowsItsBox) {
    ASSERT_TRUE(RunningState(1));
    // The server takes the request and closes the connection without an answer, so the client sees
    // only the drop.
    server.SetReply(1000, [this](ConnId conn, CMsg&) {
        server.Disconnect(conn);
        return std::vector<CMsg>{};
    });
    TypeLogin("dancer1", "step1234");
    Click("OK");
    ASSERT_TRUE(BoxSays("无法登录服务器"));
    EXPECT_FALSE(Login()->IsRequestSent());
    EXPECT_TRUE(Login()->HeldPassword().empty());

    // Accepted, then dropped on 2066 while the screen fades out: the fade turns back in,
    // so the box is seen, and no switch waits.
    server.SetReply(1000, [](ConnId, CMsg&) { return std::vector<CMsg>{LoginReply(0)}; });
    server.SetReply(2066, [this](ConnId conn, CMsg&) {
        server.Disconnect(conn);
        return std::vector<CMsg>{};
    });
    Dismiss();
    TypeLogin("dancer1", "step1234");
    Click("OK");
    // The fade shows that the login was accepted, so the box that follows comes from the drop on
    // 2066 and not from the login request.
    ASSERT_TRUE(FrameUntil([] { return g_pZorUIMgr->IsFading(); }));
    ASSERT_TRUE(BoxSays("无法登录服务器"));
    ASSERT_TRUE(FrameUntil([] { return !g_pZorUIMgr->IsFading(); }));
    EXPECT_LT(g_pZorUIMgr->GetFadeAlpha(), 8) << "faded back in";
    // Frames in which a switch left waiting would have time to happen.
    Frames(70);
    EXPECT_TRUE(Running(1));
    EXPECT_EQ(g_pStateMgr->GetRequestedStateId(), 0u);
}

TEST_F(LoginState, TheRememberedAccountIsReadUpToTwentyBytes) {
    struct Row {
        std::string file;
        std::string shown;
        bool checked;
    };
    // An empty file shows nothing and leaves SaveID off. Twenty letters are shown whole,
    // twenty-five are cut to the first twenty, and a zero byte ends the text early, so five bytes
    // with one in third place show "ab".
    const Row rows[] = {{"", "", false},
                        {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", true},
                        {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrst", true},
                        {std::string("ab\0cd", 5), "ab", true}};
    ASSERT_TRUE(RunningState(1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        g_pStateMgr->ChangeState(16); // and back: a new login screen reads the file
        ASSERT_TRUE(RunningState(16));
        // Written while state 16 runs, so the file is there before the new login screen is built.
        std::ofstream("login.dat", std::ios::binary | std::ios::trunc) << row.file;
        g_pStateMgr->ChangeState(1);
        ASSERT_TRUE(RunningState(1));
        EXPECT_EQ(Find<Ctl2D::CCtlEdit>("UserName")->GetText(), row.shown);
        EXPECT_EQ(Find<Ctl2D::CCtl3StateButton>("SaveID")->IsChecked(), row.checked);
    }
}

TEST_F(LoginState, EscOpensTheQuitBoxAndClosesItAndTypingKeepsItsEdit) {
    ASSERT_TRUE(RunningState(1));
    Frames(200);
    // GetFocusedEdit returns the edit's buffer, not the control, so the buffers are compared.
    EXPECT_EQ(Ctl2D::GetFocusedEdit(), Find<Ctl2D::CCtlEdit>("UserName")->GetBuffer())
        << "the frames never take the keyboard from the account edit";
    test::PressKey(*g_pZorUIMgr, test::Key::Escape);
    EXPECT_TRUE(Login()->HasQuitDialog());
    Frames(20);
    Click("Dialog-Cancel"); // the box blocks every other screen's keys
    ASSERT_TRUE(FrameUntil([this] { return !Login()->HasQuitDialog(); }));
}

TEST_F(LoginState, NoLogOutputOrFileHoldsThePassword) {
    // Tracing is on so that its output is searched too. It is set before the client's first state
    // change, which the check further down looks for.
    setenv("ZOR_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ZOR_LOG(LOG_ERROR, "LoginState", "%s", "an error, so the log is written");
    ASSERT_TRUE(RunningState(1));
    server.SetReply(1000, [](ConnId, CMsg&) { return std::vector<CMsg>{LoginReply(-2)}; });
    // A string found nowhere else in the test, so a match can only be the password.
    TypeLogin("dancer1", "pw-7q3x9");
    Click("OK");
    // Kept in a variable and asserted only after the captures have ended. An ASSERT here would
    // leave the test with the output still captured and ZOR_TRACE still set.
    const bool refused = BoxSays("帐号密码错误 请重新输入!");
    server.SetReply(1000, [](ConnId, CMsg&) { return std::vector<CMsg>{LoginReply(0)}; });
    Dismiss();
    TypeLogin("dancer1", "pw-7q3x9");
    Click("OK");
    const bool faded = FrameUntil([] { return g_pZorUIMgr->IsFading(); });
    std::string output = testing::internal::GetCapturedStderr();
    output += testing::internal::GetCapturedStdout();
    unsetenv("ZOR_TRACE");
    ASSERT_TRUE(refused);
    ASSERT_TRUE(faded);
    // Shows that tracing was on and was captured; with empty output the search for the password
    // would pass without proving anything.
    EXPECT_NE(output.find("state 0 -> 1"), std::string::npos) << output;
    EXPECT_EQ(output.find("pw-7q3x9"), std::string::npos);
    EXPECT_EQ(Find<Ctl2D::CCtlEdit>("Password")->GetText(), "") << "emptied once accepted";
    // Searches every regular file under the working directory, once a refused and an accepted
    // login have both had their chance to write one.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadFileBytes(entry.path().c_str()).find("pw-7q3x9"), std::string::npos)
                << entry.path();
        }
    }
}

} // namespace
