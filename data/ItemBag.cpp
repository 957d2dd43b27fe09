#include "data/ItemBag.h"

CItemBag* g_pItemBag = nullptr;

CItemBag::CItemBag() {
    g_pItemBag = this;
}

CItemBag::~CItemBag() {
    if (g_pItemBag == this) {
        g_pItemBag = nullptr;
    }
}

void CItemBag::OnNetMessage(CMsg& msg) {
    (void)msg;
}
