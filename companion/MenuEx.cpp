/*
 * Turns a menu resource into a tree of owner-drawn menus and runs one of them as a modal popup.
 * Loading builds records and submenus that belong to the top menu, while items hold plain pointers
 * to them, so the top menu must outlive a submenu taken from it. Layout is the one source of item
 * rectangles: drawing and hit testing both call it, which keeps what is seen and what is clicked
 * in step. Tracking creates a window, handles its messages in a local function and returns the
 * chosen command id or 0.
 */
#include "companion/MenuEx.h"

#include <algorithm>

#include "platform/desktop/Desktop.h"

namespace {

constexpr uint32_t kFrameColour = 0xFF982C9Cu; // RGB(152, 44, 156)
constexpr int kItemWidth = 133 - 16;
constexpr double kMenuPoints = 9.0;

// A trailing blank in the text marks an item that is taller and gets no selection bar.
bool EndsWithBlank(const std::string& text) {
    return !text.empty() && text.back() == ' ';
}

// The cast to a signed 16-bit value matters: while the mouse is captured, a point just left of the
// popup comes as 0xFFFF and must read as -1, not 65535.
int16_t MenuLowX(int64_t l) {
    return static_cast<int16_t>(l & 0xFFFF);
}

int16_t MenuHighY(int64_t l) {
    return static_cast<int16_t>((l >> 16) & 0xFFFF);
}

} // namespace

CMenuEx::CMenuEx() {
    const companion::ResourcePicture back = companion::LoadResourcePicture(companion::IDB_MENU_BACK);
    m_background = plat::canvas::ImageFromArgb(back.width, back.height, back.argb.data());
}

CMenuEx::~CMenuEx() = default;

bool CMenuEx::LoadMenu(int resourceId, const char*) {
    const auto* resource = companion::LoadMenuResource(resourceId);
    return resource != nullptr && LoadMenu(*resource);
}

bool CMenuEx::LoadMenu(const std::vector<companion::MenuResourceItem>& resource) {
    m_items.clear();
    for (const auto& source : resource) {
        if (source.kind == companion::MenuResourceItem::Popup) {
            auto record = std::make_unique<MenuItemRecord>();
            record->text = source.textGbk;
            record->commandId = -1;
            Item item{record.get(), source.grey, nullptr};
            // The item took its plain pointer before this move; the record itself stays where it
            // is on the heap. The item must be in the list before ConvertPopup runs, which
            // attaches the submenu to the last one.
            m_records.push_back(std::move(record));
            m_items.push_back(item);
            ConvertPopup(source.children, *this);
            continue;
        }
        auto record = std::make_unique<MenuItemRecord>();
        record->text = source.textGbk;
        record->commandId = source.kind == companion::MenuResourceItem::Separator ? 0 : static_cast<int32_t>(source.id);
        m_items.push_back(Item{record.get(), source.grey, nullptr});
        m_records.push_back(std::move(record));
    }
    return true;
}

// The popup's items become a menu object of their own, attached to the popup item just
// added to target; every record is owned by the top menu.
void CMenuEx::ConvertPopup(const std::vector<companion::MenuResourceItem>& source, CMenuEx& target) {
    auto sub = std::make_unique<CMenuEx>();
    sub->m_top = m_top;
    sub->m_info1 = m_top->m_info1;
    sub->m_info2 = m_top->m_info2;
    sub->m_info3 = m_top->m_info3;
    CMenuEx* subMenu = sub.get();
    target.m_items.back().popup = subMenu;
    m_top->m_subMenus.push_back(std::move(sub));
    for (std::size_t pos = 0; pos < source.size(); ++pos) {
        const auto& s = source[pos];
        auto record = std::make_unique<MenuItemRecord>();
        if (s.kind == companion::MenuResourceItem::Separator) {
            record->commandId = 0;
        } else if (s.kind == companion::MenuResourceItem::Popup) {
            record->commandId = -1;
            record->text = s.textGbk;
        } else {
            record->commandId = static_cast<int32_t>(s.id);
            const std::string* info[3] = {&m_top->m_info1, &m_top->m_info2, &m_top->m_info3};
            // pos counts separators and popups too, so they use up an information slot: command,
            // separator, command gives the first and third texts and skips the second. The same
            // replacement happens in nested popups.
            record->text = pos < 3 ? *info[pos] : s.textGbk;
        }
        subMenu->m_items.push_back(Item{record.get(), s.grey, nullptr});
        m_top->m_records.push_back(std::move(record));
        if (s.kind == companion::MenuResourceItem::Popup) {
            ConvertPopup(s.children, *subMenu);
        }
    }
}

CMenuEx* CMenuEx::GetSubMenu(int position) const {
    if (position < 0 || position >= static_cast<int>(m_items.size())) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(position)].popup;
}

// The height is 1 for a separator, 20 for text ending in a blank, otherwise 15 + 2 = 17. Layout
// takes only the height and puts its own width in place of the one given here.
void CMenuEx::MeasureItem(const MenuItemRecord& record, int& width, int& height) {
    if (record.commandId == 0) {
        width = 0;
        height = 1;
        return;
    }
    width = kItemWidth;
    height = EndsWithBlank(record.text) ? 20 : kTextHeight + 2;
}

std::vector<plat::canvas::Rect> CMenuEx::Layout() const {
    std::vector<plat::canvas::Rect> rects;
    const int width = m_background != nullptr ? m_background->Width() : kItemWidth;
    int y = 0;
    for (const Item& item : m_items) {
        int w = 0;
        int h = 0;
        MeasureItem(*item.record, w, h);
        rects.push_back(plat::canvas::Rect{0, y, width, h});
        // With a separator between two ordinary items, the tops come out at 0, 17 and 18, and the
        // last item ends at 35.
        y += h;
    }
    return rects;
}

void CMenuEx::DrawItem(plat::canvas::ICanvas& canvas, const Item& item, const plat::canvas::Rect& r,
                       bool selected) const {
    // The item's own slice of the one picture under the whole menu.
    canvas.DrawImage(m_background.get(), r, r);
    const MenuItemRecord& record = *item.record;
    if (record.commandId == 0) {
        return;
    }
    const int originX = r.x + kTextOffset;
    // An ordinary item of height 17 puts its text (17 - 15) / 2 + 2 = 3 pixels below its top; one
    // of height 20 gets 5 / 2 + 2 = 4, the division rounding down.
    const int originY = (r.h - kTextHeight) / 2 + r.y + 2;
    if (selected && !record.text.empty() && !EndsWithBlank(record.text)) {
        canvas.FillRect(plat::canvas::Rect{r.x + 7, r.y, r.w - 7 - 6, r.h}, kFrameColour);
    }
    plat::canvas::TextStyle style;
    style.familyGbk = "SimSun";
    style.points = kMenuPoints;
    style.colour = selected ? m_selectedColour : m_normalColour;
    style.disabled = item.grey;
    // Cut by the item's rectangle from the origin on.
    canvas.DrawText(record.text, plat::canvas::Rect{originX, originY, r.x + r.w - originX, r.y + r.h - originY},
                    style);
}

void CMenuEx::Render(plat::canvas::ICanvas& canvas, int selected) const {
    canvas.Clear(0xFF000000u);
    const auto rects = Layout();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        DrawItem(canvas, m_items[i], rects[i], static_cast<int>(i) == selected);
    }
}

int CMenuEx::ItemAt(int x, int y) const {
    const auto rects = Layout();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].Contains(x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

uint32_t CMenuEx::TrackPopupMenu(int x, int y) {
    const int width = m_background != nullptr ? m_background->Width() : kItemWidth;
    // The window takes the picture's height, not the sum of the items, so an item below the
    // picture's lower edge could be neither seen nor chosen.
    const int height = m_background != nullptr ? m_background->Height() : 1;
    // Centred on the point horizontally, below it; kept on the screen: moved in from a
    // side edge and opened upwards where it would leave the bottom.
    int screenW = 1024;
    // These sizes stand when there is no real window backend or the desktop cannot be opened.
    int screenH = 768;
    if (!plat::IsNullWindowBackend()) {
        if (auto desktop = plat::desktop::OpenDesktop(nullptr)) {
            desktop->ScreenSize(screenW, screenH);
        }
    }
    // For a menu 120 wide on a 1024 screen, a click at 1000 gives 940, cut to 904; one at 30 gives
    // -30, raised to 0.
    x = std::max(0, std::min(x - width / 2, screenW - width));
    if (y + height > screenH) {
        y = std::max(0, y - height);
    }
    bool done = false;
    uint32_t chosen = 0;
    int selected = -1;
    plat::canvas::Canvas surface(width, height);
    plat::HWND popup = nullptr;
    auto redraw = [&] {
        Render(surface, selected);
        plat::PresentWindow(popup, surface.Pixels(), width, height, width);
    };
    auto proc = [&](plat::HWND, uint32_t msg, uint64_t wParam, int64_t lParam) -> int64_t {
        const int px = MenuLowX(lParam);
        const int py = MenuHighY(lParam);
        const bool inside = px >= 0 && py >= 0 && px < width && py < height;
        switch (msg) {
        case plat::WM_PAINT:
            redraw();
            break;
        case plat::WM_MOUSEMOVE: {
            const int at = inside ? ItemAt(px, py) : -1;
            // A separator counts as nothing under the pointer, while grey and popup items can
            // still be selected. Redrawing only on a change saves painting at every mouse move.
            const int now = at >= 0 && m_items[static_cast<std::size_t>(at)].record->commandId != 0 ? at : -1;
            if (now != selected) {
                selected = now;
                redraw();
            }
            break;
        }
        case plat::WM_MOUSELEAVE:
            if (selected != -1) {
                selected = -1;
                redraw();
            }
            break;
        case plat::WM_LBUTTONDOWN:
        case plat::WM_RBUTTONDOWN:
            if (!inside) {
                done = true;
            }
            break;
        case plat::WM_LBUTTONUP:
        case plat::WM_RBUTTONUP: {
            const int at = inside ? ItemAt(px, py) : -1;
            // A release outside leaves the menu open; a press there is what closes it.
            if (at < 0) {
                break;
            }
            const Item& item = m_items[static_cast<std::size_t>(at)];
            // Grey items, separators and popups choose nothing.
            if (!item.grey && item.record->commandId > 0) {
                chosen = static_cast<uint32_t>(item.record->commandId);
                done = true;
            }
            break;
        }
        case plat::WM_KEYDOWN:
            if (wParam == plat::VK_ESCAPE) {
                done = true;
            }
            break;
        case plat::WM_ACTIVATE:
            if (wParam == 0) {
                done = true;
            }
            break;
        default:
            break;
        }
        return int64_t{0};
    };
    plat::SurfaceWindowDesc desc;
    desc.titleGbk = "Zazevav menu"; // never shown: it names the popup for other programs
    desc.x = x;
    desc.y = y;
    desc.width = width;
    desc.height = height;
    desc.popup = true;
    desc.topMost = true;
    desc.shown = true;
    popup = plat::CreateSurfaceWindow(desc, proc);
    if (popup == nullptr) {
        return 0;
    }
    m_tracking = popup;
    redraw();
    // Presses anywhere reach the popup while it is tracked, so one outside closes it.
    plat::CaptureMouse(popup, true);
    while (!done) {
        plat::MSG msg;
        bool any = false;
        while (!done && plat::PeekMessage(msg)) {
            any = true;
            if (msg.message == plat::WM_QUIT) {
                // The quit message has been taken off the queue here, so it is posted again for
                // the outer loop to find; the menu closes with nothing chosen.
                plat::PostQuitMessage(static_cast<int>(msg.wParam));
                done = true;
                break;
            }
            plat::DispatchMessage(msg);
        }
        if (!any && !done) {
            if (plat::IsNullWindowBackend()) {
                break; // headless: nothing more will come
            }
            plat::WaitMessage(10);
        }
    }
    plat::CaptureMouse(popup, false);
    m_tracking = nullptr;
    // The handler refers to this function's locals, so it is detached before the window goes: a
    // message sent during destruction, or after the return, must not reach it.
    plat::SetWindowProc(popup, plat::WNDPROC{});
    plat::DestroyWindow(popup);
    return chosen;
}
