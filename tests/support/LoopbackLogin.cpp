/*
 * Sends login request 1000 on a connected handler and polls it until reply 1001 brings a result,
 * which becomes the assertion's outcome. A receiver on the stack listens for that reply while the
 * wait runs.
 */
#include "tests/support/LoopbackLogin.h"

#include "platform/net/Netvio.h"
#include "tests/support/WaitFor.h"

namespace test {

namespace {

struct LoginWatch {
    // Nonzero until a reply is read, so an unread result cannot pass for the 0 of an accepted
    // login.
    int32_t result = 1;
    bool answered = false;
    void OnNetMessage(CMsg& msg) {
        if (msg.GetID() == 1001) {
            msg.Clear();
            msg >> result;
            answered = true;
        }
    }
};

} // namespace

::testing::AssertionResult LogInLoopback(INetHandler& net, const char* account,
                                         const char* password) {
    LoginWatch watch;
    net.m_receivers.Append(MakeMemberDelegate(&watch, &LoginWatch::OnNetMessage));
    CMsg request;
    request.ID(1000) << account << password << uint16_t{6} << uint16_t{0} << uint8_t{0};
    const bool sent = net.SendMsg(request, 1, 0);
    const bool answered = sent && WaitFor([&] {
                              net.Poll();
                              return watch.answered;
                          });
    // The delegate points at a local, so it has to leave the list on the failing paths too; that
    // is why the removal precedes every return.
    net.m_receivers.Remove(MakeMemberDelegate(&watch, &LoginWatch::OnNetMessage));
    if (!answered) {
        return ::testing::AssertionFailure() << "no answer to the login request";
    }
    if (watch.result != 0) {
        return ::testing::AssertionFailure() << "login refused with " << watch.result;
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
