// The desktop companion's core against any server bytes. The input is what the socket
// delivers: the real frame reader cuts it into frames and each plain frame becomes a
// message that the core handles in one pass of its state machine. The input's first byte
// chooses the state the core has reached first: waiting for the login reply (4), choosing
// a channel (6), loading the account (8) or dancing (9, with the wardrobe open). The core runs on fakes in a
// scratch folder of the fuzzer's own (it writes its settings and the server configuration).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "companion/DancerCore.h"
#include "companion/WardRobeDlg.h"
#include "platform/window/Window.h"
#include "system/Kernel.h"
#include "tests/fuzz/common/FuzzFeed.h"
#include "tests/support/FakeServices.h"
#include "tools/loopback/WorldCompanion.h"
#include "tools/loopback/WorldEntry.h"

namespace {

class QuietFrame : public ICompanionFrame {
public:
    int MessageBox(const char*, uint32_t style, BoxOwner) override { return style == 1 ? 0 : 1; }
    void PostQuit() override {}
    void ShowDancer(bool) override {}
    bool GetDancerRect(plat::WinRect& out) override {
        out = plat::WinRect{10, 10, 266, 266};
        return true;
    }
    void PresentDancer(const uint32_t*, int, int) override {}
    void HideDialogs() override {}
    void BroadcastSwitch() override {}
    bool CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) override {
        width = 32;
        height = 32;
        pixels.assign(32 * 32, 0xFF102030u);
        return true;
    }
    bool ScreenSize(int& width, int& height) override {
        width = 32;
        height = 32;
        return true;
    }
};

struct Companion {
    test::FakeNetHandler* net = new test::FakeNetHandler;
    test::FakeLocalTime* clock = new test::FakeLocalTime;
    CKernel kernel{new test::FakeNormalTimer, clock, net};
    QuietFrame frame;
    CDancerCore core{&frame};
    // In state 9 the wardrobe takes its answers (7003, 2001) too.
    std::unique_ptr<CWardRobeDlg> wardrobe;

    Companion() { core.StartCore(); }
    ~Companion() { core.Shutdown(); }
    void Pass(const CMsg* msg = nullptr) {
        if (msg != nullptr) {
            net->incoming.push_back(*msg);
        }
        core.Tick();
        net->sent.clear();
    }
    // The road up to the chosen state, with the loopback world's own messages.
    void Reach(int state) {
        Pass();
        core.SetAccount("dancer1", "step1234");
        core.SetLoggedIn();
        Pass();
        Pass();
        if (state == 4) {
            return;
        }
        world::Account a;
        a.name = "dancer1";
        const CMsg login = world::CompanionLoginReply(0, 6, a);
        Pass(&login);
        if (state == 6) {
            return;
        }
        world::Channel c;
        c.server = 9;
        const CMsg list = world::CompanionChannelParts({c}, 0)[0];
        const CMsg enter = world::EnterReply(0, 0);
        net->incoming.push_back(list);
        Pass(&enter);
        if (state == 8) {
            return;
        }
        world::OwnPlayer p;
        const CMsg bag = world::Bag({});
        const CMsg info = world::CompanionAccountInfo(p, "dancer1");
        const CMsg none = world::ServerConfigChunks(world::CompanionOffer{}, 0)[0];
        net->incoming.push_back(bag);
        net->incoming.push_back(info);
        Pass(&none);
        wardrobe = std::make_unique<CWardRobeDlg>();
        wardrobe->Create();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::UseNullWindowBackend(); // the bulletin strip's and the wardrobe's windows
    char pattern[] = "/tmp/fuzz-companion-XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
        if (chdir(made) != 0) {
            std::abort();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static constexpr int kStates[] = {4, 6, 8, 9};
    auto companion = std::make_unique<Companion>();
    companion->Reach(size > 0 ? kStates[data[0] % 4] : 4);
    const std::size_t first = size > 0 ? 1 : 0;
    fuzz::FeedFrames(data + first, size - first, [&companion](CMsg& msg) {
        companion->clock->time += 1000;
        companion->Pass(&msg);
    });
    return 0;
}
