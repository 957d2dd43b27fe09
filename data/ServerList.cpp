#include "data/ServerList.h"

CServerList* g_pServerList = nullptr;

CServerList::CServerList() {
    g_pServerList = this;
}

CServerList::~CServerList() {
    if (g_pServerList == this) {
        g_pServerList = nullptr;
    }
}
