// The pictures and the menu built into the companion: the icons 128 and 130, the menu's
// background 147 and the menu resource 132.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace companion {

enum : int { IDI_MAIN = 128, IDI_SMALL = 130, IDB_MENU_BACK = 147, IDR_TRAY_MENU = 132 };

struct ResourcePicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb; // straight 0xAARRGGBB, top row first
};

// Empty for an id that is not built in.
ResourcePicture LoadResourcePicture(int id);

struct MenuResourceItem {
    enum Kind { Command, Separator, Popup } kind = Command;
    uint32_t id = 0;
    std::string textGbk;
    bool grey = false;
    std::vector<MenuResourceItem> children; // a popup's items
};

// The top level of a menu resource (null for an id that is not built in).
const std::vector<MenuResourceItem>* LoadMenuResource(int id);

} // namespace companion
