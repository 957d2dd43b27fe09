#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/Window.h"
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
    CSysRoot::SetSingletonObserver(
        [&](const char* name, bool isCreated) { (isCreated ? created : deleted).push_back(name); });
    {
        CSysRoot root;
        root.CreateSingletons();
        EXPECT_EQ(created, kCreationOrder);
        root.DestroySingletons();
        EXPECT_EQ(deleted, kDeletionOrder);
        deleted.clear();
    }
    EXPECT_TRUE(deleted.empty()) << "the destructor found managers left";
    CSysRoot::SetSingletonObserver(nullptr);
}

} // namespace
