/*
 * Opens an X connection of its own, takes the tray selection with a plain bar window and tells the
 * root window's listeners; Pump then docks the icons that have asked. Requests wait in the queue
 * until Pump is called, and the bar and the selection end with the connection in Leave.
 */
#include "tests/support/TrayHost.h"

#include <X11/Xatom.h>

namespace test {

TrayHost::TrayHost(int x, int y) : m_left(x), m_top(y) {
    m_x = XOpenDisplay(nullptr);
    if (m_x == nullptr) {
        return;
    }
    const Window root = DefaultRootWindow(m_x);
    m_bar = XCreateSimpleWindow(m_x, root, x, y, 200, 40, 0, 0, 0x404040);
    XSelectInput(m_x, m_bar, SubstructureNotifyMask);
    XMapWindow(m_x, m_bar);
    const Atom selection = XInternAtom(m_x, "_NET_SYSTEM_TRAY_S0", False);
    // Ownership comes before the MANAGER message, since clients answer that message by looking up
    // the owner.
    XSetSelectionOwner(m_x, selection, m_bar, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = root;
    e.xclient.message_type = XInternAtom(m_x, "MANAGER", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = static_cast<long>(selection);
    e.xclient.data.l[2] = static_cast<long>(m_bar);
    XSendEvent(m_x, root, False, StructureNotifyMask, &e);
    XSync(m_x, False);
}

TrayHost::~TrayHost() {
    Leave();
}

void TrayHost::Pump() {
    if (m_x == nullptr) {
        return;
    }
    const Atom opcode = XInternAtom(m_x, "_NET_SYSTEM_TRAY_OPCODE", False);
    while (XPending(m_x) > 0) {
        XEvent e;
        XNextEvent(m_x, &e);
        if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0) {
            const Window icon = static_cast<Window>(e.xclient.data.l[2]);
            const int slot = static_cast<int>(m_icons.size());
            // Without the save-set the icon, by then a child of the bar, would be destroyed with
            // it when the connection closes.
            XAddToSaveSet(m_x, icon);
            XResizeWindow(m_x, icon, 24, 24);
            // Slots are 28 apart: the third icon sits at x = 64, and seven reach the bar's full
            // 200.
            XReparentWindow(m_x, icon, m_bar, 8 + slot * 28, 8);
            XMapWindow(m_x, icon);
            XSync(m_x, False);
            m_icons.push_back(icon);
        }
    }
}

bool TrayHost::IconCentre(int& x, int& y) {
    if (m_x == nullptr || m_icons.empty()) {
        return false;
    }
    x = m_left + 8 + 12;
    y = m_top + 8 + 12;
    return true;
}

void TrayHost::Leave() {
    if (m_x != nullptr) {
        XCloseDisplay(m_x);
        m_x = nullptr;
        m_icons.clear();
    }
}

} // namespace test
