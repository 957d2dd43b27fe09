#include "data/Banner.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include "data/BannerDraw.h"
#include "data/BannerPictures.h"
#include "data/MsgReader.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"

CBanner* g_pBanner = nullptr;

namespace {

struct KindLook {
    uint32_t text;
    uint32_t outline;
    banner::QuadCorners emblem;
    float emblemU;
};

constexpr KindLook kLooks[CBanner::kKinds] = {
    {0xFFFFFFFF, 0xFF8E0072, {302, 9, 370, 69}, 0.53125f},
    {0xFFFFFFFF, 0xFF900000, {302, 9, 370, 69}, 0.53125f},
    {0xFFFFFFFF, 0xFF000000, {302, 9, 370, 69}, 0.53125f},
    {0xFFFFFC0A, 0xFFFF0042, {302, 9, 370, 69}, 0.53125f},
    {0xFFFFFFFF, 0xFF43004D, {302, 9, 370, 69}, 0.53125f},
    {0xFFFFFFFF, 0xFF900000, {302, 9, 362, 106}, 1.0f},
    {0xFFFFFFFF, 0xFF900000, {282, 4, 400, 109}, 0.53125f},
};

static_assert(std::size(driven::kBannerBacks) == CBanner::kKinds &&
              std::size(driven::kBannerEmblems) == CBanner::kKinds);

constexpr float kEmblemV = 0.9375f;
constexpr banner::QuadCorners kBack{0, 20, 336, 58};
constexpr float kBackU = 0.65625f;
constexpr float kBackV = 0.59375f;

// The playing states: the banner keeps counting there but draws nothing.
bool InPlay() {
    const uint32_t id = g_pStateMgr != nullptr ? g_pStateMgr->GetCurrentStateId() : 0;
    return id >= 10 && id <= 12;
}

} // namespace

CBanner::CBanner() {
    g_pBanner = this;
}

CBanner::~CBanner() {
    if (g_pBanner == this) {
        g_pBanner = nullptr;
    }
}

void CBanner::Initialize() {
    if (g_pFontMgr != nullptr) {
        g_pFontMgr->GetFont(&m_font, "SimSun", 0, 14, 400, false);
    }
    m_backKind = 0;
    m_scrollKind = 0;
}

void CBanner::Shutdown() {
    ReleasePictures();
}

void CBanner::ReleasePictures() {
    // The picture manager holds the only reference to each frame: the lists just forget.
    for (auto& list : m_backFrames) {
        list.clear();
    }
    for (auto& list : m_scrollFrames) {
        list.clear();
    }
}

bool CBanner::OnNetMessage(CMsg& msg) {
    return msg.GetID() == 2055 ? OnBannerAck(msg) : true;
}

bool CBanner::OnBannerAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        return r.Drop("CBanner");
    }
    if (result != 0) {
        return true;
    }
    const int32_t kind = r.Get<int32_t>();
    char sender[20];
    char target[20];
    char text[260];
    r.Text(sender).Text(target).Text(text);
    if (!r.Ok()) {
        return r.Drop("CBanner");
    }
    if (kind < 1 || kind > kKinds) {
        r.Warn("CBanner", "banner kind out of range");
        return true;
    }
    m_backKind = kind - 1;
    m_scrollKind = kind - 1;
    const std::string line = Compose(kind, sender, target, text);
    SetText(line.c_str());
    return true;
}

std::string CBanner::Compose(int32_t kind, const char* sender, const char* target,
                             const char* text) {
    // The phrase between the two names and the one before the text, by kind.
    static const char* const kPhrases[kKinds][2] = {
        {"对玩家", "告白说："}, {"和玩家", "喜结连理："}, {"对玩家", "说："},
        {"对玩家", "说："},     {"召唤玩家", "："},       {"对玩家", "告白说："},
        {"对玩家", "告白说："},
    };
    if (kind < 1 || kind > kKinds) {
        return {};
    }
    std::string out = plat::Utf8ToGbk("玩家");
    out += sender;
    out += plat::Utf8ToGbk(kPhrases[kind - 1][0]);
    out += target;
    out += plat::Utf8ToGbk(kPhrases[kind - 1][1]);
    out += text;
    return out;
}

uint32_t CBanner::TextColour(int32_t kind) {
    return kind >= 1 && kind <= kKinds ? kLooks[kind - 1].text : 0xFFFFFFFF;
}

uint32_t CBanner::OutlineColour(int32_t kind) {
    return kind >= 1 && kind <= kKinds ? kLooks[kind - 1].outline : 0xFF000000;
}

void CBanner::SetText(const char* text) {
    if (text == nullptr) {
        return;
    }
    m_text = text;
    const uint32_t width = banner::LineWidth(m_font, m_text.c_str(), -1);
    if (width == 0) {
        return;
    }
    const uint32_t now = banner::Now();
    m_width = width;
    m_passStart = now;
    m_frameStep = now;
    m_offset = 0;
    m_passes = 0;
    m_backFrame = 0;
    m_scrollFrame = 0;
    m_active = true;
}

void CBanner::LoadPictures() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (std::size_t k = 0; k < std::size(driven::kBannerBacks); ++k) {
        m_backFrames[k].clear();
        g_pUIPicMgr->GetPicture(driven::kBannerBacks[k].name, &m_backFrames[k]);
    }
    for (std::size_t k = 0; k < std::size(driven::kBannerEmblems); ++k) {
        m_scrollFrames[k].clear();
        g_pUIPicMgr->GetPicture(driven::kBannerEmblems[k].name, &m_scrollFrames[k]);
    }
}

void CBanner::Render() {
    if (!m_active) {
        return;
    }
    const uint32_t now = banner::Now();
    m_offset = (now - m_passStart) / kMsPerPixel;
    if (!InPlay()) {
        const auto& backs = m_backFrames[static_cast<std::size_t>(m_backKind)];
        const auto& scrolls = m_scrollFrames[static_cast<std::size_t>(m_scrollKind)];
        if (!backs.empty() && !scrolls.empty() && now - m_frameStep >= kFrameStepMs) {
            m_backFrame = static_cast<uint32_t>((m_backFrame + 1) % backs.size());
            m_scrollFrame = static_cast<uint32_t>((m_scrollFrame + 1) % scrolls.size());
            m_frameStep = now;
        }
        LoadPictures();
        const auto& back = m_backFrames[static_cast<std::size_t>(m_backKind)];
        if (!back.empty()) {
            banner::DrawQuad(kBack, 0xFFFFFFFF, back[m_backFrame % back.size()], kBackU, kBackV);
        }
        DrawText();
        LoadPictures();
        const auto& scroll = m_scrollFrames[static_cast<std::size_t>(m_scrollKind)];
        if (!scroll.empty()) {
            const KindLook& look = kLooks[m_scrollKind];
            banner::DrawQuad(look.emblem, 0xFFFFFFFF, scroll[m_scrollFrame % scroll.size()],
                             look.emblemU, kEmblemV);
        }
    }
    EndOfPass(now);
}

void CBanner::DrawText() {
    if (g_pFontMgr == nullptr) {
        return;
    }
    // The longest prefix of whole characters that fits left of the entry edge.
    std::vector<std::size_t> ends{0};
    for (std::size_t i = 0; i < m_text.size();) {
        const bool pair =
            plat::IsGbkLeadByte(static_cast<unsigned char>(m_text[i])) && i + 1 < m_text.size();
        i += pair ? 2 : 1;
        ends.push_back(i);
    }
    std::size_t lo = 0;
    std::size_t hi = ends.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        const uint32_t w =
            banner::LineWidth(m_font, m_text.c_str(), static_cast<int32_t>(ends[mid]));
        if (w <= m_offset) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    if (ends[lo] == 0) {
        return;
    }
    const int64_t left = int64_t{kVisibleRight} - m_offset;
    RECT rect{static_cast<int32_t>(left), 21, kVisibleRight, 57};
    g_pFontMgr->DrawTextFlat(m_font, m_text.c_str(), static_cast<int32_t>(ends[lo]), &rect,
                             FONT_SINGLELINE | FONT_VCENTER, kLooks[m_backKind].text,
                             kLooks[m_backKind].outline, FONT_OUTLINE_SHADOW);
}

void CBanner::EndOfPass(uint32_t now) {
    if (m_offset <= m_width + kVisibleRight) {
        return;
    }
    ++m_passes;
    m_offset = 0;
    m_passStart = now;
    if (m_passes < kPasses) {
        return;
    }
    m_active = false;
    m_backFrame = 0;
    m_scrollFrame = 0;
    m_passes = 0;
    if (m_ownFlag) {
        m_ownFlag = false;
        if (INetHandler* net = g_pKernel != nullptr ? g_pKernel->GetNetHandler() : nullptr) {
            CMsg done;
            done.ID(2056);
            net->SendMsg(done, 1, 0);
        }
    }
}
