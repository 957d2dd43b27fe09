/*
 * Publishes the newest chat manager through g_pChatMgr and withdraws it on destruction.
 */
#include "data/ChatMgr.h"

CChatMgr* g_pChatMgr = nullptr;

CChatMgr::CChatMgr() {
    g_pChatMgr = this;
}

CChatMgr::~CChatMgr() {
    if (g_pChatMgr == this) {
        g_pChatMgr = nullptr;
    }
}
