/*
 * Runs CSysRoot through building and tearing down its managers on the null window backend, inside
 * a temporary folder. The first test listens through the singleton observer and compares both
 * orders with fixed lists. The second leaves teardown to the root's destructor and uses a probe
 * control to see whether the resource manager still existed at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "platform/window/Window.h"
#include "system/ResourceMgr.h"
#include "system/SysRoot.h"
#include "tests/support/TempDir.h"

namespace {

const std::vector<std::string> kCreationOrder = {
    "CLogMgr",        "CWindowWnd",      "CGlobalState",  "CRenderSysD3D", "CKernel",
    "CCameraMgr",     "CInputMgrDInput", "CUIPicMgr",     "CFontMgr",      "CZorUIMgr",
    "CResourceMgr",   "CTextObjectMap",  "CItemBag",      "CUserMgr",      "CFamilyInfo",
    "CSysMusic",      "CSoundMgr",       "CSongMgr",      "CEft3DMgr",     "CRoomMgr",
    "CHiResTimer",    "CChatMgr",        "CServerList",   "CNoticeQueue",  "CMailBox",
    "CBulletinBoard", "CBanner",         "CBoneEftTable", "CCharClass"};

// The same 29 names as above, but not simply reversed: CLogMgr is created first, yet seven
// managers go after it.
const std::vector<std::string> kDeletionOrder = {
    "CCharClass",   "CBulletinBoard", "CBanner",        "CMailBox",        "CRoomMgr",
    "CItemBag",     "CFamilyInfo",    "CTextObjectMap", "CEft3DMgr",       "CResourceMgr",
    "CZorUIMgr",    "CFontMgr",       "CUIPicMgr",      "CInputMgrDInput", "CKernel",
    "CCameraMgr",   "CRenderSysD3D",  "CWindowWnd",     "CSoundMgr",       "CSongMgr",
    "CGlobalState", "CLogMgr",        "CHiResTimer",    "CChatMgr",        "CServerList",
    "CSysMusic",    "CNoticeQueue",   "CBoneEftTable",  "CUserMgr"};

TEST(SysRoot, CreatesAndDeletesTheManagersInTheirOrders) {
    test::ScopedTempDir dir;
    plat::UseNullWindowBackend();
    std::vector<std::string> created, deleted;
    // The observer holds references to the two local vectors, so it has to be removed before they
    // go out of scope.
    CSysRoot::SetSingletonObserver(
        [&](const char* name, bool isCreated) { (isCreated ? created : deleted).push_back(name); });
    {
        CSysRoot root;
        root.CreateSingletons();
        EXPECT_EQ(created, kCreationOrder);
        root.DestroySingletons();
        EXPECT_EQ(deleted, kDeletionOrder);
        // Emptied so that the check after the block sees just what the destructor itself reports.
        deleted.clear();
    }
    EXPECT_TRUE(deleted.empty()) << "the destructor found managers left";
    CSysRoot::SetSingletonObserver(nullptr);
}

// A control that notes whether the resources were still there when it went.
class ResourceProbe : public Ctl2D::CCtlStatic {
public:
    explicit ResourceProbe(int* seen) : m_seen(seen) {}
    ~ResourceProbe() override { *m_seen = g_pResourceMgr != nullptr ? 1 : 0; }

private:
    int* m_seen;
};

// A fatal error skips the shutdown pass: the controls (and the avatars they show) must
// still go before the resources they hold.
TEST(SysRoot, AfterAFatalErrorTheControlsGoBeforeTheResources) {
    test::ScopedTempDir dir;
    plat::UseNullWindowBackend();
    // Stays -1 if the probe is never destroyed, so a leaked control fails the test as surely as a
    // late one, which gives 0.
    int seen = -1;
    {
        CSysRoot root;
        root.CreateSingletons();
        g_pZorUIMgr->Initialize();
        RECT rect{0, 0, 10, 10};
        // Nothing here deletes the probe: the teardown of root has to, through the screen it is
        // attached to.
        auto* probe = new ResourceProbe(&seen);
        probe->Create(nullptr, &rect, g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_STATE), -1);
    }
    EXPECT_EQ(seen, 1);
}

} // namespace
