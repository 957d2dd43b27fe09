#include "data/Banner.h"

CBanner* g_pBanner = nullptr;

CBanner::CBanner() {
    g_pBanner = this;
}

CBanner::~CBanner() {
    if (g_pBanner == this) {
        g_pBanner = nullptr;
    }
}

void CBanner::Initialize() {}

void CBanner::Shutdown() {}

void CBanner::OnNetMessage(CMsg& msg) {
    (void)msg;
}

void CBanner::Render() {}
