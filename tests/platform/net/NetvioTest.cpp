/*
 * Drives a client made by CreateNetvio over real loopback sockets and checks what it delivers,
 * sends, reports and refuses. CLoopbackServer plays the ordinary server; CWirePeer and
 * SilentServer replace it where a test must replay frames or hold back the answer. The client is
 * stepped from the test's own thread through PollOnce, and waiting means polling until a condition
 * holds. Deliveries gather in Receiver and error reports in a global list. The error hook, server
 * key, id table and clock are process-wide settings, so the fixture resets them after each test.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "2DControl/Delegate.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetLog.h"
#include "platform/net/NetServer.h"
#include "platform/net/Netvio.h"
#include "tests/platform/net/WirePeer.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"

namespace {

using plat::net::kMaxFramePayload;
using plat::net::kMaxMsgBody;

// The error hook is a plain function that gets nothing but the text, so its list has to be global.
// The lock covers a report made from another thread.
std::mutex g_errorMutex;
std::vector<std::string> g_errors;

void CaptureError(const char* text) {
    std::lock_guard lock(g_errorMutex);
    g_errors.emplace_back(text);
}

// Returns a copy taken under the lock, so a test can look through it while further reports come
// in.
std::vector<std::string> Errors() {
    std::lock_guard lock(g_errorMutex);
    return g_errors;
}

bool Contains(const std::vector<uint8_t>& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// Low byte first, the form of a frame's length prefix: 34 becomes 22 00 00 00 in hex.
std::vector<uint8_t> Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Takes the first part by value, so the caller's vector stays unchanged and can be used again.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Records deliveries and whether each came inside Poll on the test's thread.
struct Receiver {
    // Points at the fixture's flag. It has to be set before the first delivery, because
    // OnNetMessage reads through it unchecked.
    const bool* inPoll = nullptr;
    // Taken when the fixture is built, which is the thread that later runs the test body.
    std::thread::id thread = std::this_thread::get_id();
    std::vector<CMsg> got;
    int outsidePoll = 0;
    // Optional extra step for a test, run within the delivery itself.
    std::function<void(CMsg&)> also;

    void OnNetMessage(CMsg& msg) {
        if (!*inPoll || std::this_thread::get_id() != thread) {
            ++outsidePoll;
        }
        // Recorded before the extra step runs, so a message whose handler closes the connection
        // still counts as delivered.
        got.push_back(msg);
        if (also) {
            also(msg);
        }
    }
};

class NetvioTest : public ::testing::Test {
protected:
    // The error list outlives a test, so it is emptied before the hook can add to it. The delegate
    // is attached before any Connect, so no message can arrive without a receiver.
    void SetUp() override {
        {
            std::lock_guard lock(g_errorMutex);
            g_errors.clear();
        }
        SetNetErrorHook(&CaptureError);
        ASSERT_TRUE(server.Start()) << server.LastError();
        net.reset(CreateNetvio());
        receiver.inPoll = &inPoll;
        net->m_receivers.Append(MakeMemberDelegate(&receiver, &Receiver::OnNetMessage));
    }

    // The client goes first: it must not report or deliver while the server stops and the settings
    // it uses are reset. Without the resets, a key or fake clock from one test would govern the
    // next.
    void TearDown() override {
        net.reset();
        server.Stop();
        SetNetErrorHook(nullptr);
        SetServerPublicKey("");
        SetEncMsgId(nullptr, 0);
        SetNetClock(nullptr);
    }

    // The flag is up just for the length of Poll, which lets Receiver count a delivery made at any
    // other moment.
    void PollOnce() {
        inPoll = true;
        net->Poll();
        inPoll = false;
    }

    // Polls the client until cond holds, up to the tests' deadline.
    bool PollUntil(const std::function<bool()>& cond) {
        return test::StepUntil(cond, [this] { PollOnce(); });
    }

    // Connects and waits until the server has the new client; returns its id.
    CLoopbackServer::ConnId ConnectAndWait() {
        const auto before = server.Clients();
        // The server may still list clients of earlier connections, so only an id above the
        // highest one known before counts as new. With 1 and 2 listed, last is 2 and the wait goes
        // on until 3 or higher appears. 0 means that no new client was found.
        const CLoopbackServer::ConnId last =
            before.empty() ? 0 : *std::max_element(before.begin(), before.end());
        CLoopbackServer::ConnId conn = 0;
        EXPECT_TRUE(net->Connect("127.0.0.1", server.Port()));
        EXPECT_TRUE(PollUntil([&] { return net->IsConnected(); }));
        EXPECT_TRUE(PollUntil([&] {
            for (auto id : server.Clients()) {
                conn = std::max(conn, id > last ? id : 0);
            }
            return conn != 0;
        }));
        return conn;
    }

    // Waits for at least count messages. Tests that care about extra ones compare the exact number
    // afterwards.
    bool WaitForServerMessages(std::size_t count) {
        return PollUntil([&] { return server.ReceivedMessages().size() >= count; });
    }

    CLoopbackServer server;
    std::unique_ptr<INetHandler> net;
    // Declared after net and therefore destroyed before it. This works because TearDown has
    // already reset net, so the delegate does not outlive its target.
    Receiver receiver;
    bool inPoll = false;
};

CMsg Text(uint16_t id, const std::string& text) {
    CMsg msg;
    msg.ID(id) << text;
    return msg;
}

// The body is n in four bytes, then padding bytes that repeat the low byte of n: n = 5 with
// padding 5 gives 05 00 00 00 and five times 05. The id is not part of the body, so Numbered(0, i,
// i).Body() serves as the expected body for any id.
CMsg Numbered(uint16_t id, uint32_t n, std::size_t padding) {
    CMsg msg;
    msg.ID(id) << n;
    const std::vector<uint8_t> pad(padding, static_cast<uint8_t>(n));
    msg.WriteData(pad.data(), pad.size());
    return msg;
}

TEST_F(NetvioTest, ConnectIsUnderWayThenConnected) {
    ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
    // The key exchange needs Poll, so the connection cannot be up yet.
    EXPECT_FALSE(net->IsConnected());
    EXPECT_TRUE(PollUntil([&] { return net->IsConnected(); }));
    EXPECT_TRUE(PollUntil([&] { return server.Clients().size() == 1; }));
    EXPECT_TRUE(Errors().empty());
}

// These hosts and ports have to fail inside Connect itself, without a Poll. 70000 is above 65535,
// the highest port number. A refused attempt must not leave a queue behind that would accept a
// message.
TEST_F(NetvioTest, ConnectRefusesWhatCannotStart) {
    struct Case {
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"nothing.invalid", server.Port()},
        {"", server.Port()},
        {nullptr, server.Port()},
        {"127.0.0.1", 0},
        {"127.0.0.1", 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host ? c.host : "(null)");
        EXPECT_FALSE(net->Connect(c.host, c.port));
        EXPECT_FALSE(net->IsConnected());
        CMsg msg = Text(1234, "x");
        EXPECT_FALSE(net->SendMsg(msg, 0, 0));
    }
    // Five cases and five reports in total, so the failed SendMsg calls must not add reports of
    // their own.
    EXPECT_EQ(Errors().size(), std::size(cases));
}

TEST_F(NetvioTest, NobodyListeningNeverConnects) {
    // Starting and stopping a listener yields a port number that was free a moment ago and has
    // nobody behind it now.
    plat::net::CNetServer closed;
    ASSERT_TRUE(closed.Start(0));
    const int port = closed.Port();
    closed.Stop();
    // The refusal may show up at once in Connect or later in Poll. Both are accepted, as long as
    // it is reported and the client is not connected.
    if (net->Connect("127.0.0.1", port)) {
        EXPECT_TRUE(PollUntil([&] { return !Errors().empty(); }));
    }
    EXPECT_FALSE(net->IsConnected());
    EXPECT_FALSE(Errors().empty());
}

// Neither connecting, losing the connection nor Close may change the flag; it keeps the value last
// given to SetConnectPending. Both values are tried, so a reset in either direction would show.
TEST_F(NetvioTest, PendingFlagIsOnlyStored) {
    net->SetConnectPending(true);
    const auto conn = ConnectAndWait();
    EXPECT_TRUE(net->IsConnectPending());
    server.Disconnect(conn);
    ASSERT_TRUE(PollUntil([&] { return !net->IsConnected(); }));
    EXPECT_TRUE(net->IsConnectPending());

    net->SetConnectPending(false);
    ConnectAndWait();
    EXPECT_FALSE(net->IsConnectPending());
    net->Close();
    EXPECT_FALSE(net->IsConnectPending());
}

TEST_F(NetvioTest, PushedMessagesArriveInOrderOnlyInsidePoll) {
    const auto conn = ConnectAndWait();
    constexpr uint32_t kCount = 300;
    for (uint32_t i = 0; i < kCount; ++i) {
        // A few large bodies make frames span several reads.
        server.Push(conn, Numbered(4100, i, i % 50 == 0 ? 100000 : i));
    }
    ASSERT_TRUE(PollUntil([&] { return receiver.got.size() >= kCount; }));
    ASSERT_EQ(receiver.got.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        CMsg& msg = receiver.got[i];
        uint32_t n = 0;
        msg >> n;
        ASSERT_EQ(n, i);
        ASSERT_EQ(msg.GetID(), 4100);
        // Four bytes for the number plus the padding: 54 would be wrong for i = 50, which is one
        // of the six large ones and has 100004.
        ASSERT_EQ(msg.Body().size(), 4 + (i % 50 == 0 ? 100000 : i));
    }
    EXPECT_EQ(receiver.outsidePoll, 0);
}

TEST_F(NetvioTest, SentMessagesArriveInOrder) {
    const uint32_t encIds[] = {1000, 2029};
    SetEncMsgId(encIds, 2);
    // Sends the request's body back under id 1235. Only 1234 has this handler, so the messages
    // with id 1000 bring no reply.
    server.SetReply(1234, [](CLoopbackServer::ConnId, CMsg& request) {
        CMsg reply = request;
        reply.ID(1235);
        return std::vector<CMsg>{reply};
    });
    ConnectAndWait();

    constexpr uint32_t kCount = 200;
    for (uint32_t i = 0; i < kCount; ++i) {
        // Mixes an id from the table with one outside it, so that order is checked across both
        // kinds and not just within one.
        CMsg msg = Numbered(i % 3 == 0 ? 1000 : 1234, i, i);
        ASSERT_TRUE(net->SendMsg(msg, 0, 0));
    }
    ASSERT_TRUE(WaitForServerMessages(kCount));
    const auto received = server.ReceivedMessages();
    ASSERT_EQ(received.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(received[i].id, i % 3 == 0 ? 1000 : 1234);
        EXPECT_EQ(received[i].body, Numbered(0, i, i).Body());
    }
    // Replies to the plain ones come back in order.
    const std::size_t replies = kCount - (kCount + 2) / 3;
    ASSERT_TRUE(PollUntil([&] { return receiver.got.size() >= replies; }));
    uint32_t expected = 1;
    for (CMsg& reply : receiver.got) {
        uint32_t n = 0;
        reply >> n;
        EXPECT_EQ(reply.GetID(), 1235);
        EXPECT_EQ(n, expected);
        // Steps over the multiples of three: from 1 to 2, from 2 to 4, then 5, 7 and so on.
        expected += expected % 3 == 1 ? 1 : 2;
    }
}

TEST_F(NetvioTest, ClockRequestIsAnsweredWithTheEchoedValue) {
    const uint32_t encIds[] = {2029};
    SetEncMsgId(encIds, 1);
    ConnectAndWait();
    CMsg msg;
    msg.ID(2029) << uint32_t{123456};
    ASSERT_TRUE(net->SendMsg(msg, 0, 0));
    ASSERT_TRUE(PollUntil([&] { return !receiver.got.empty(); }));
    CMsg& reply = receiver.got[0];
    uint32_t echoed = 0;
    uint32_t serverTime = 0;
    // The server's time is read but not compared, since its value is not predictable. IsShort
    // below shows that the field was there.
    reply >> echoed >> serverTime;
    EXPECT_EQ(reply.GetID(), 2030);
    EXPECT_EQ(echoed, 123456u);
    EXPECT_FALSE(reply.IsShort());
}

// SendMsg already accepts messages while the key exchange is under way. No wait for IsConnected is
// needed: polling for the server's messages also completes the exchange and lets the queue go out.
// The ids alternate between the table and the rest, so a separate queue for either kind would
// break the order.
TEST_F(NetvioTest, MessagesSentWhileConnectingAreQueuedInOrder) {
    const uint32_t encIds[] = {1000};
    SetEncMsgId(encIds, 1);
    ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
    const uint16_t ids[] = {1000, 1234, 1000, 2066};
    for (uint32_t i = 0; i < 4; ++i) {
        CMsg msg = Numbered(ids[i], i, 3);
        EXPECT_TRUE(net->SendMsg(msg, 0, 0));
    }
    ASSERT_TRUE(WaitForServerMessages(4));
    const auto received = server.ReceivedMessages();
    ASSERT_EQ(received.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(received[i].id, ids[i]);
        EXPECT_EQ(received[i].body, Numbered(0, i, 3).Body());
    }
}

TEST_F(NetvioTest, SendFailsWithoutAConnection) {
    CMsg msg = Text(1234, "hello");
    EXPECT_FALSE(net->SendMsg(msg, 0, 0));
    ConnectAndWait();
    EXPECT_TRUE(net->SendMsg(msg, 0, 0));
    net->Close();
    EXPECT_FALSE(net->IsConnected());
    EXPECT_FALSE(net->SendMsg(msg, 0, 0));
}

// The limit is inclusive: a body of exactly kMaxMsgBody bytes goes through, one byte more is
// refused. The refusal concerns that message alone and must not cost the connection or disturb the
// large body already on its way.
TEST_F(NetvioTest, BodySizeLimit) {
    ConnectAndWait();
    CMsg largest;
    largest.ID(1234);
    const std::vector<uint8_t> body(kMaxMsgBody, 0x5A);
    largest.WriteData(body.data(), body.size());
    EXPECT_TRUE(net->SendMsg(largest, 0, 0));

    CMsg tooLarge = largest;
    const uint8_t one = 1;
    tooLarge.WriteData(&one, 1);
    EXPECT_FALSE(net->SendMsg(tooLarge, 0, 0));
    EXPECT_TRUE(net->IsConnected());

    ASSERT_TRUE(WaitForServerMessages(1));
    EXPECT_EQ(server.ReceivedMessages()[0].body, body);
    EXPECT_TRUE(net->IsConnected());
}

// Whatever the send flag and the table of enciphered ids say.
TEST_F(NetvioTest, NoBodyIsReadableOnTheWire) {
    const uint32_t encIds[] = {1000};
    SetEncMsgId(encIds, 1);
    ConnectAndWait();
    const std::string secret = "password-Secret-4711";
    const std::string other = "other-Text-0815";
    CMsg login = Text(1000, secret);
    CMsg chat = Text(1234, other);
    ASSERT_TRUE(net->SendMsg(login, 0, 0));
    // The login has its id in the table and flag 0; this one has an id outside the table and flag
    // 1. Neither setting may lead to a readable body.
    ASSERT_TRUE(net->SendMsg(chat, 1, 0));
    ASSERT_TRUE(WaitForServerMessages(2));

    const auto received = server.ReceivedMessages();
    EXPECT_EQ(received[0].body, login.Body());
    EXPECT_EQ(received[1].body, chat.Body());
    const std::vector<uint8_t> wire = server.RawInput();
    for (const std::string& text : {secret, other}) {
        // Eight characters are enough, so a body that is readable only in part is found too.
        EXPECT_FALSE(Contains(wire, text.substr(0, 8))) << text;
    }
}

TEST_F(NetvioTest, ServerGoneTurnsConnectionOffForGood) {
    const auto conn = ConnectAndWait();
    server.Push(conn, Text(4000, "last words"));
    server.Disconnect(conn);
    ASSERT_TRUE(PollUntil([&] { return !net->IsConnected(); }));
    // What arrived before the close is still delivered.
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0].GetID(), 4000);

    server.Stop();
    // Keeps polling with the server gone, to show that the client does not come back to life or
    // deliver anything twice.
    for (int i = 0; i < 50; ++i) {
        PollOnce();
        EXPECT_FALSE(net->IsConnected());
    }
    CMsg msg = Text(1234, "late");
    EXPECT_FALSE(net->SendMsg(msg, 0, 0));
    EXPECT_EQ(receiver.got.size(), 1u);
}

TEST_F(NetvioTest, ReceiverThatClosesStopsFurtherDelivery) {
    const auto conn = ConnectAndWait();
    // Close is called from inside a delivery, and so from inside Poll. Of the four messages
    // pushed, those behind the first must be dropped even if they have already been read from the
    // socket.
    receiver.also = [&](CMsg&) { net->Close(); };
    for (uint32_t i = 0; i < 3; ++i) {
        server.Push(conn, Numbered(4100, i, 0));
    }
    server.Push(conn, Text(4101, "end"));
    ASSERT_TRUE(PollUntil([&] { return !receiver.got.empty(); }));
    // Gives the remaining messages time to arrive, so that the count of one below means something.
    for (int i = 0; i < 20; ++i) {
        PollOnce();
    }
    EXPECT_EQ(receiver.got.size(), 1u);
    EXPECT_FALSE(net->IsConnected());
}

struct FaultCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // For frames that are merely incomplete. The client would rightly go on waiting for the rest,
    // so the fault exists only once the server closes.
    bool dropAfter;
};

// A login acceptance (result 0, protocol 6) and a configuration chunk (the last, of the
// whole file) that would replace serverconfig.dat, as a forger on the path sends them.
std::vector<uint8_t> PlainLoginAcceptance() {
    CMsg msg;
    msg.ID(1001) << int32_t{0} << uint32_t{6};
    return nettest::CWirePeer::Plain(msg);
}

std::vector<uint8_t> PlainConfigChunk() {
    CMsg msg;
    msg.ID(2072) << uint32_t{1} << uint32_t{8} << uint32_t{8};
    // Seven characters and the terminating zero make eight bytes, matching the two eights written
    // before them.
    msg.WriteData("forged!", 8);
    return nettest::CWirePeer::Plain(msg);
}

std::vector<FaultCase> FaultCases() {
    // 27 bytes: the kind, then 26 filler bytes for id, tag and body. The length is right, so the
    // fault can be found only by checking the seal.
    std::vector<uint8_t> forged = Le32(1 + 2 + 16 + 8);
    forged.push_back(4);
    for (int i = 0; i < 26; ++i) {
        // The cast keeps the low byte: i = 7 gives 259, stored as 3.
        forged.push_back(static_cast<uint8_t>(i * 37));
    }
    // The first three cases are a bare length, which must be refused without waiting for a
    // payload. The next ones carry a correct length, so the content is at fault: 34 is kind, one
    // byte and 32 more, 49 is kind and 48, and 2 leaves a single byte where an id needs two. In
    // the cut-off frame, ten bytes and the small message pushed next stay below the announced 100.
    return {
        {"zero length", Le32(0), false},
        {"length just over the limit", Le32(kMaxFramePayload + 1), false},
        {"largest length", Le32(0xFFFFFFFF), false},
        {"unknown kind", Concat(Le32(3), {0x7F, 1, 2}), false},
        {"key exchange request from the server",
         Concat(Le32(34), Concat({1, 1}, std::vector<uint8_t>(32, 9))), false},
        {"second key exchange reply", Concat(Le32(49), Concat({2}, std::vector<uint8_t>(48, 7))),
         false},
        {"plain frame without an id", Concat(Le32(2), {3, 0x01}), false},
        {"plain login acceptance", PlainLoginAcceptance(), false},
        {"plain configuration chunk", PlainConfigChunk(), false},
        {"sealed frame shorter than its tag", Concat(Le32(5), {4, 1, 2, 3, 4}), false},
        {"forged sealed frame", forged, false},
        {"frame cut off by the close", Concat(Le32(100), std::vector<uint8_t>(10, 3)), true},
        {"header cut off by the close", {5, 0}, true},
    };
}

TEST_F(NetvioTest, FaultyFramesCloseTheConnection) {
    for (const FaultCase& c : FaultCases()) {
        SCOPED_TRACE(c.name);
        {
            // The same client runs through the cases one after another, so reports and deliveries
            // are emptied for each. That also shows that Connect works again after a fault.
            std::lock_guard lock(g_errorMutex);
            g_errors.clear();
        }
        receiver.got.clear();
        const auto conn = ConnectAndWait();
        ASSERT_NE(conn, 0u);
        server.Push(conn, Text(4000, "before"));
        server.SendRaw(conn, c.bytes);
        // Well-formed, but behind the fault in the stream. Delivering it would mean that the
        // client had found its way back into step after a broken frame.
        server.Push(conn, Text(4001, "next-Body"));
        if (c.dropAfter) {
            server.Disconnect(conn);
        }
        ASSERT_TRUE(PollUntil([&] { return !net->IsConnected(); }));
        // Frames before the fault are delivered; nothing after it, and one report.
        ASSERT_EQ(receiver.got.size(), 1u);
        EXPECT_EQ(receiver.got[0].GetID(), 4000);
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        for (const char* body : {"next-Body", "forged"}) {
            EXPECT_EQ(errors[0].find(body), std::string::npos) << "never a body: " << errors[0];
        }
    }
}

// The session's counter: a sealed frame taken off the wire and sent again, or two sent in
// the other order, do not open.
TEST_F(NetvioTest, ReplayedOrReorderedSealedFramesAreRefused) {
    for (const bool reorder : {false, true}) {
        SCOPED_TRACE(reorder ? "reordered" : "replayed");
        {
            std::lock_guard lock(g_errorMutex);
            g_errors.clear();
        }
        receiver.got.clear();
        // Peer and client share this thread. Without the callback the client would stand still
        // while the peer waits for it.
        nettest::CWirePeer peer([&] { PollOnce(); });
        ASSERT_TRUE(peer.Listen());
        ASSERT_TRUE(net->Connect("127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.AcceptClient());
        ASSERT_TRUE(PollUntil([&] { return net->IsConnected(); }));

        // Sealing uses up a counter, whether or not the frame is sent. The welcome took 0, so
        // first has 1, second has 2 and the message sealed further down has 3.
        const std::vector<uint8_t> first = peer.Sealed(Text(1001, "first"));
        const std::vector<uint8_t> second = peer.Sealed(Text(1001, "second"));
        // At once: the client ends the connection at the first frame it refuses.
        std::vector<uint8_t> bytes = Concat(reorder ? second : first, first);
        ASSERT_TRUE(peer.Send(Concat(bytes, peer.Sealed(Text(4001, "next-Body")))));
        ASSERT_TRUE(PollUntil([&] { return !net->IsConnected(); }));
        ASSERT_EQ(receiver.got.size(), reorder ? 0u : 1u);
        if (!reorder) {
            EXPECT_EQ(receiver.got[0].Body(), Text(1001, "first").Body());
        }
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("failed to authenticate"), std::string::npos) << errors[0];
        EXPECT_TRUE(peer.WaitClosed());
    }
}

// Each direction has its own key. The server's welcome proof takes its counter 0, so the
// client's second frame and the server's first message share counter 1: under one key for
// both ways the same message would be the same bytes, and a frame sent back to the client
// would open as the server's.
TEST_F(NetvioTest, EachDirectionSealsUnderItsOwnKey) {
    nettest::CWirePeer peer([&] { PollOnce(); });
    ASSERT_TRUE(peer.Listen());
    ASSERT_TRUE(net->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.AcceptClient());
    ASSERT_TRUE(PollUntil([&] { return net->IsConnected(); }));

    // Uses up the client's counter 0, so that the next message is sealed under 1.
    CMsg before = Text(2029, "first");
    CMsg same = Text(2029, "the same words both ways");
    ASSERT_TRUE(net->SendMsg(before, 0, 0));
    ASSERT_TRUE(net->SendMsg(same, 0, 0));
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(peer.NextPayload(first));
    ASSERT_TRUE(peer.NextPayload(second));
    CMsg opened;
    // Opened in the order sent, because the peer's own counter has to advance from 0 to 1 before
    // the second frame can open.
    ASSERT_TRUE(peer.Open(first, opened));
    ASSERT_TRUE(peer.Open(second, opened));
    EXPECT_EQ(opened.Body(), same.Body());

    // Sealed for comparison and not sent. The client therefore still expects counter 1 when its
    // own frame comes back, and the key is all that can make it fail.
    const std::vector<uint8_t> fromServer = peer.Sealed(same);
    // Sealed returns the frame with its length prefix, NextPayload returns it without, hence the
    // offset here and in the comparison below.
    ASSERT_EQ(fromServer.size(), plat::net::kFrameHeaderBytes + second.size());
    EXPECT_FALSE(std::equal(second.begin(), second.end(),
                            fromServer.begin() + plat::net::kFrameHeaderBytes))
        << "the same message sealed alike both ways";

    // The client's own frame sent back to it, under the counter it expects next.
    ASSERT_TRUE(peer.Send(Concat(Le32(static_cast<uint32_t>(second.size())), second)));
    ASSERT_TRUE(PollUntil([&] { return !net->IsConnected(); }));
    EXPECT_TRUE(receiver.got.empty());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("failed to authenticate"), std::string::npos) << errors[0];
}

// The setting may be in upper case and have white space around it, and still has to match the
// server's key.
TEST_F(NetvioTest, MatchingServerKeyIsAccepted) {
    std::string hex = server.PublicKeyHex();
    std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
    SetServerPublicKey(" " + hex + "\n");
    ConnectAndWait();
    EXPECT_TRUE(net->IsConnected());
}

TEST_F(NetvioTest, UnexpectedServerKeyIsRefused) {
    plat::net::NetKeyPair other;
    ASSERT_TRUE(plat::net::GenerateKeyPair(other));
    const std::string otherHex = plat::net::ToHex(other.publicKey.data(), other.publicKey.size());
    // A well-formed key of somebody else, one that is a byte too short, and one of the right
    // length that is not hex. A malformed setting must refuse the server just as a wrong key does,
    // and not count as no key being set.
    const std::string settings[] = {otherHex, otherHex.substr(2), "zz" + otherHex.substr(2)};
    const std::string secret = "password-Secret-4711";
    const uint32_t encIds[] = {1000};
    SetEncMsgId(encIds, 1);

    for (const std::string& setting : settings) {
        SCOPED_TRACE(setting);
        {
            std::lock_guard lock(g_errorMutex);
            g_errors.clear();
        }
        SetServerPublicKey(setting);
        // Connect still succeeds, because the server's key is not known until its answer is read
        // in Poll.
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        // Queued before the key check: it must never leave the client.
        CMsg login = Text(1000, secret);
        CMsg other = Text(1234, secret);
        EXPECT_TRUE(net->SendMsg(login, 0, 0));
        EXPECT_TRUE(net->SendMsg(other, 0, 0));
        ASSERT_TRUE(PollUntil([&] { return !Errors().empty(); }));
        for (int i = 0; i < 20; ++i) {
            PollOnce();
            EXPECT_FALSE(net->IsConnected());
        }
    }
    // Looked at once after the three attempts: neither an opened message nor the raw bytes may
    // hold what was queued.
    EXPECT_TRUE(server.ReceivedMessages().empty());
    EXPECT_FALSE(Contains(server.RawInput(), secret));
    for (const std::string& error : Errors()) {
        EXPECT_EQ(error.find("Secret"), std::string::npos) << error;
    }
}

// A listener that accepts connections and never says anything unless told to.
class SilentServer {
public:
    // Binds to port 0, so the system picks a free port, which getsockname then reads back. If any
    // step fails, m_port stays 0, and the test checks for that.
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(addr);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
            m_port = ntohs(addr.sin_port);
        }
    }
    ~SilentServer() {
        if (m_peer >= 0) {
            ::close(m_peer);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int Port() const { return m_port; }
    // Takes the waiting connection (the client's connect has already reached the queue).
    bool Accept() {
        // A blocking call, so it must come after the client's Connect; otherwise it would hold up
        // the thread that is to connect.
        m_peer = ::accept(m_fd, nullptr, nullptr);
        return m_peer >= 0;
    }
    // A failed ASSERT leaves just this function. The caller goes on, with the failure recorded.
    void Send(uint8_t byte) { ASSERT_EQ(::write(m_peer, &byte, 1), 1); }

private:
    int m_fd = -1;
    int m_peer = -1;
    int m_port = 0;
};

// Milliseconds, moved by hand. SetNetClock takes a plain function, so the value has to be global.
uint64_t g_fakeNow = 0;
uint64_t FakeNow() {
    return g_fakeNow;
}

TEST_F(NetvioTest, ConnectionNotUpWithinTheDeadlineFails) {
    struct Case {
        const char* name;
        bool trickle; // one byte of a key exchange reply per fake second
    };
    const Case cases[] = {{"silent after accept", false}, {"trickling bytes", true}};
    SetNetClock(&FakeNow);
    // Bytes that trickle in must not extend the deadline, so both cases have to fail at the same
    // moment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(g_errorMutex);
            g_errors.clear();
        }
        SilentServer silent;
        ASSERT_NE(silent.Port(), 0);
        // Set before Connect, since the deadline counts from the time the attempt starts.
        g_fakeNow = 5000000;
        ASSERT_TRUE(net->Connect("127.0.0.1", silent.Port()));
        CMsg login = Text(1000, "queued");
        EXPECT_TRUE(net->SendMsg(login, 0, 0));
        ASSERT_TRUE(silent.Accept());
        const std::vector<uint8_t> header = Le32(plat::net::kWelcomePayload);
        for (uint64_t second = 0; second < 10; ++second) {
            g_fakeNow = 5000000 + second * 1000;
            if (c.trickle) {
                // Seconds 0 to 3 send a correct length prefix. Seconds 4 to 9 repeat its bytes as
                // the start of a payload, which stays incomplete, so nothing but the clock can end
                // the attempt.
                silent.Send(header[second % header.size()]);
            }
            for (int i = 0; i < 5; ++i) {
                PollOnce();
            }
            EXPECT_TRUE(Errors().empty()) << "at " << second << " s";
        }
        // One millisecond before the deadline the attempt must still be alive; at exactly
        // kConnectDeadlineMs it is over.
        g_fakeNow = 5000000 + kConnectDeadlineMs - 1;
        PollOnce();
        EXPECT_TRUE(Errors().empty());
        g_fakeNow = 5000000 + kConnectDeadlineMs;
        PollOnce();
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("no connection within 10 s"), std::string::npos) << errors[0];
        EXPECT_FALSE(net->IsConnected());
        CMsg late = Text(1234, "late");
        EXPECT_FALSE(net->SendMsg(late, 0, 0)) << "the attempt is over";
    }
}

} // namespace
