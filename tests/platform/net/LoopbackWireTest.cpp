// The loopback server speaks as the client does: its replies are sealed, and after the key
// exchange a plain frame or a sealed one sent again from a client ends that connection
// before it reaches the world.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/NetFrame.h"
#include "tests/platform/net/WirePeer.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackServer.h"

namespace {

using nettest::CWirePeer;
using Frames = std::vector<std::vector<uint8_t>>;

TEST(LoopbackWire, RepliesAreSealed) {
    CLoopbackServer server;
    // The handler echoes the request under a new id, so the body must come back unchanged once it
    // is opened.
    server.SetReply(1234, [](CLoopbackServer::ConnId, CMsg& request) {
        CMsg reply = request;
        reply.ID(1235);
        return std::vector<CMsg>{reply};
    });
    ASSERT_TRUE(server.Start()) << server.LastError();
    CWirePeer peer;
    ASSERT_TRUE(peer.ConnectTo(server.Port()));
    const std::string text = "chat-Line-0815";
    CMsg chat;
    chat.ID(1234) << text;
    ASSERT_TRUE(peer.Send(peer.Sealed(chat)));

    std::vector<uint8_t> payload;
    ASSERT_TRUE(peer.NextPayload(payload));
    EXPECT_EQ(payload[0], static_cast<uint8_t>(plat::net::FrameKind::Sealed));
    // std::search returns the end when nothing matches, so equality means the chat text cannot be
    // read in the raw payload.
    EXPECT_EQ(std::search(payload.begin(), payload.end(), text.begin(), text.end()), payload.end());
    CMsg reply;
    ASSERT_TRUE(peer.Open(payload, reply));
    EXPECT_EQ(reply.GetID(), 1235);
    EXPECT_EQ(reply.Body(), chat.Body());
}

// frames builds its bytes from the connected peer, because sealing belongs to that peer's
// connection.
struct RefusedCase {
    const char* name;
    std::function<Frames(CWirePeer&)> frames;
    std::size_t taken;  // messages the server takes before the fault
    const char* reason; // why it closes
};

TEST(LoopbackWire, PlainOrReplayedFramesEndTheConnectionAndChangeNothing) {
    // 2039 would replace the stored options block; 2041 asks for it (answer 2042).
    CMsg store;
    const std::vector<uint8_t> block(CLoopbackServer::kOptionsSize, 0x77);
    store.ID(2039).WriteData(block.data(), block.size());
    CMsg ask;
    ask.ID(2041);
    // In the first case the plain frame comes first, so even the properly sealed request after it
    // gets no answer. In the second, the request is answered once, its copy ends the connection,
    // and the sealed store behind it must have no effect.
    const RefusedCase cases[] = {
        {"plain options",
         [&](CWirePeer& peer) {
             return Frames{CWirePeer::Plain(store), peer.Sealed(ask)};
         },
         0, "plain frame after the key exchange (message 2039)"},
        {"replayed request",
         [&](CWirePeer& peer) {
             const std::vector<uint8_t> once = peer.Sealed(ask);
             return Frames{once, once, peer.Sealed(store)};
         },
         1, "sealed frame failed to authenticate"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopbackServer server;
        ASSERT_TRUE(server.Start()) << server.LastError();
        CWirePeer peer;
        ASSERT_TRUE(peer.ConnectTo(server.Port()));
        std::vector<uint8_t> bytes;
        // The frames go out as one block, so those after the fault are already sent when the
        // server closes. That shows it drops them instead of just never getting them.
        for (const std::vector<uint8_t>& frame : c.frames(peer)) {
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        ASSERT_TRUE(peer.Send(bytes));

        std::size_t answers = 0;
        std::vector<uint8_t> payload;
        // Counts replies until no more come. A request that is taken gets one answer, so the count
        // must equal c.taken.
        while (peer.NextPayload(payload)) {
            ++answers;
        }
        EXPECT_TRUE(peer.WaitClosed());
        EXPECT_EQ(answers, c.taken);
        // The peer seeing the close does not prove that the server has recorded its reason yet, so
        // the test waits for it.
        ASSERT_TRUE(test::WaitFor([&] { return !server.CloseReasons().empty(); }));
        EXPECT_EQ(server.CloseReasons(), std::vector<std::string>{c.reason});
        EXPECT_EQ(server.ReceivedMessages().size(), c.taken);
        // Unchanged defaults show that the 0x77 block was never stored, in either case.
        EXPECT_EQ(server.Options(), CLoopbackServer::DefaultOptions());
    }
}

} // namespace
