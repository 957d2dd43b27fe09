#include "data/BulletinBoard.h"

#include <climits>
#include <cstdint>

#include "data/BannerDraw.h"
#include "data/MsgReader.h"
#include "system/FontMgr.h"

CBulletinBoard* g_pBulletinBoard = nullptr;

CBulletinBoard::CBulletinBoard() {
    g_pBulletinBoard = this;
}

CBulletinBoard::~CBulletinBoard() {
    if (g_pBulletinBoard == this) {
        g_pBulletinBoard = nullptr;
    }
}

void CBulletinBoard::Initialize() {
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&m_font, "SimSun", 0, 14, 400, false);
    }
}

bool CBulletinBoard::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 2016) {
        return true;
    }
    CMsgReader r(msg);
    char text[1024];
    r.Text(text);
    if (!r.Ok()) {
        return r.Drop("CBulletinBoard");
    }
    SetText(text);
    return true;
}

void CBulletinBoard::SetText(const char* text) {
    if (text == nullptr) {
        return;
    }
    m_text = text;
    const uint32_t width = banner::LineWidth(m_font, m_text.c_str(), -1);
    if (width == 0) {
        return; // an old pass keeps scrolling until its own width has passed
    }
    m_width = width;
    m_startTime = banner::Now();
    m_offset = 0;
    m_active = true;
}

void CBulletinBoard::Render() {
    if (!m_active) {
        return;
    }
    banner::DrawQuad({0, 0, static_cast<float>(kScreenWidth), 20}, kStripColour, 0, 0, 0);
    m_offset = (banner::Now() - m_startTime) / kMsPerPixel;
    if (g_pFontMgr != nullptr) {
        const int64_t left = int64_t{kScreenWidth} - m_offset;
        RECT rect{static_cast<int32_t>(left < INT32_MIN / 2 ? INT32_MIN / 2 : left), 1,
                  kScreenWidth, 20};
        g_pFontMgr->DrawTextFlat(m_font, m_text.c_str(), -1, &rect, FONT_SINGLELINE | FONT_VCENTER,
                                 0xFFFFFFFF);
    }
    if (m_offset > m_width + kScreenWidth) {
        m_active = false;
    }
}
