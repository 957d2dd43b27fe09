// The tray icon's owner-drawn popup menu: every item drawn over one background picture,
// the three grey information lines (online time, account, coupons) at the top and the
// commands below. Built for one showing, tracked centred at the pointer and destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companion/Resources.h"
#include "platform/canvas/Canvas.h"
#include "platform/window/Window.h"

// One owner-drawn item's data.
struct MenuItemRecord {
    std::string text;
    int32_t commandId = 0; // 0 a separator, -1 a popup
    int32_t reserved[3] = {-1, -1, -1};
};

class CMenuEx {
public:
    CMenuEx();
    ~CMenuEx();
    CMenuEx(const CMenuEx&) = delete;
    CMenuEx& operator=(const CMenuEx&) = delete;

    // Replace the texts of the first three items of every popup; set before loading.
    std::string m_info1;
    std::string m_info2;
    std::string m_info3;

    // Builds the menu from the built-in resource; the picture path is not used (the
    // background is always picture 147).
    bool LoadMenu(int resourceId, const char* picturePath = nullptr);
    bool LoadMenu(const std::vector<companion::MenuResourceItem>& resource);

    struct Item {
        MenuItemRecord* record = nullptr;
        bool grey = false;
        CMenuEx* popup = nullptr; // the item's own menu object, for a popup
    };
    const std::vector<Item>& Items() const { return m_items; }
    // The menu of the top level's first popup (the one the tray shows), or null.
    CMenuEx* GetSubMenu(int position) const;

    static void MeasureItem(const MenuItemRecord& record, int& width, int& height);
    // Each item's rectangle, from y = 0 down, the picture's width wide.
    std::vector<plat::canvas::Rect> Layout() const;
    // Draws the whole popup with one item selected (-1: none).
    void Render(plat::canvas::ICanvas& canvas, int selected) const;
    void DrawItem(plat::canvas::ICanvas& canvas, const Item& item, const plat::canvas::Rect& rect,
                  bool selected) const;
    // The item under a point of the popup (-1: none).
    int ItemAt(int x, int y) const;

    // Shows this popup centred below the screen point and runs until a command is chosen
    // (its id) or the menu is dismissed (0): Escape, or a press outside it.
    uint32_t TrackPopupMenu(int x, int y);
    // The popup's window while it is tracked (null otherwise).
    plat::HWND TrackingWindow() const { return m_tracking; }

    static constexpr int kTextOffset = 16;
    static constexpr int kTextHeight = 15;

private:
    void ConvertPopup(const std::vector<companion::MenuResourceItem>& source, CMenuEx& target);

    CMenuEx* m_top = this;
    std::vector<Item> m_items;
    std::vector<std::unique_ptr<CMenuEx>> m_subMenus;
    std::vector<std::unique_ptr<MenuItemRecord>> m_records;
    std::unique_ptr<plat::canvas::Image> m_background;
    uint32_t m_selectedColour = 0xFFFFFFFFu;
    uint32_t m_normalColour = 0xFFFFFFFFu;
    plat::HWND m_tracking = nullptr;
};
