/*
 * Builds the companion's pictures pixel by pixel and its tray menu as a tree of items, and hands
 * both out by numeric id. A picture is computed anew for each call and belongs to the caller. The
 * menu is built once, on the first request, and afterwards shared by pointer.
 */
#include "companion/Resources.h"

#include <cmath>

#include "platform/text/Gbk.h"

namespace companion {
namespace {

// Blends the four bytes one by one, alpha included, and rounds by adding 0.5. Halfway from 0x3A
// (58) to 0x2A (42) gives 50, which is 0x32. t must stay within 0 to 1: beyond that a byte could
// overflow into its neighbour.
uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x = static_cast<float>((a >> shift) & 0xFF);
        const float y = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(x + (y - x) * t + 0.5f) << shift;
    }
    return out;
}

// The menu's background: 130 x 218, opaque, a dark gradient with a lighter band where
// the information lines sit and a thin frame.
ResourcePicture MenuBack() {
    ResourcePicture p{130, 218, std::vector<uint32_t>(130 * 218)};
    for (int y = 0; y < p.height; ++y) {
        // The first gradient ends at row 59 and a second, darker one starts afresh at row 60,
        // where its t is 0.
        const uint32_t row = y < 60 ? Lerp(0xFF3A2A5Au, 0xFF2A1E44u, y / 60.0f)
                                    : Lerp(0xFF241A3Au, 0xFF120C20u, (y - 60) / 158.0f);
        for (int x = 0; x < p.width; ++x) {
            const bool frame = x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
            p.argb[static_cast<std::size_t>(y) * p.width + x] = frame ? 0xFF6A5A9Au : row;
        }
    }
    return p;
}

// An icon: a disc with a quaver, on a transparent ground.
ResourcePicture Icon(int size, uint32_t colour) {
    ResourcePicture p{size, size, std::vector<uint32_t>(static_cast<std::size_t>(size) * size, 0)};
    const float c = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's centre. At size 32 the corner lies about 21.9 from the
            // middle, beyond the radius of 15.5, and so stays transparent.
            const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            uint32_t& px = p.argb[static_cast<std::size_t>(y) * size + x];
            if (d <= c - 0.5f) {
                px = colour;
            }
            // The note scales with the icon. At size 32 the stem is column 18 from row 8 to 22,
            // the head has radius 4 around (14.8, 22), and the flag covers columns 18 to 23 of
            // rows 8 and 9.
            const int stemX = size * 9 / 16;
            const bool stem = x == stemX && y >= size / 4 && y <= size * 11 / 16;
            const bool head = std::hypot(x + 0.5f - (stemX - size / 10.0f), y + 0.5f - size * 11 / 16.0f) <= size / 8.0f;
            const bool flag = y >= size / 4 && y <= size / 4 + 1 && x >= stemX && x <= stemX + size / 6;
            if (stem || head || flag) {
                px = 0xFFFFFFFFu;
            }
        }
    }
    return p;
}

std::vector<MenuResourceItem> TrayMenu() {
    using Item = MenuResourceItem;
    std::vector<Item> items;
    items.push_back({Item::Command, 32798, plat::Gbk("在线时间 "), true, {}});
    items.push_back({Item::Command, 32796, plat::Gbk("ID "), true, {}});
    items.push_back({Item::Command, 32797, plat::Gbk("欢乐券 "), true, {}});
    for (int i = 0; i < 8; ++i) {
        items.push_back({Item::Separator, 0, {}, false, {}});
    }
    const std::pair<uint32_t, const char*> commands[] = {
        {32776, "暂停/播放"}, {32785, "衣柜"},           {32782, "点唱机"},      {32780, "选项"},
        {32800, "刷新"},      {32804, "切换至Korvalin"}, {32807, "最小化/还原"}, {32778, "退出"},
    };
    for (const auto& [id, text] : commands) {
        items.push_back({Item::Command, id, plat::Gbk(text), false, {}});
    }
    for (int i = 0; i < 13; ++i) {
        items.push_back({Item::Separator, 0, {}, false, {}});
    }
    // The top level holds a single popup; the items proper are its children.
    return {Item{Item::Popup, 0, "Menu", false, std::move(items)}};
}

} // namespace

ResourcePicture LoadResourcePicture(int id) {
    switch (id) {
    case IDB_MENU_BACK: return MenuBack();
    case IDI_MAIN: return Icon(32, 0xFFD04080u);
    case IDI_SMALL: return Icon(16, 0xFFD04080u);
    default: return {};
    }
}

const std::vector<MenuResourceItem>* LoadMenuResource(int id) {
    // Lives until the program ends, so the pointer handed out stays valid.
    static const std::vector<MenuResourceItem> tray = TrayMenu();
    return id == IDR_TRAY_MENU ? &tray : nullptr;
}

} // namespace companion
