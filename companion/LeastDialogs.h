// TEMPORARY: the least options, jukebox and wardrobe dialogs. They have no window of their
// own yet; they record being opened, placed and hidden by the main dialog until the real
// dialogs replace this file.
#pragma once

class CLeastDialog {
public:
    CLeastDialog(int width, int height) : m_width(width), m_height(height) {}
    virtual ~CLeastDialog() = default;

    bool Create() {
        m_created = true;
        return true;
    }
    bool HasWindow() const { return m_created; }
    void ShowWindow(bool show) { m_visible = show && m_created; }
    bool IsWindowVisible() const { return m_visible; }
    void MoveWindow(int x, int y) {
        m_x = x;
        m_y = y;
    }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Set when the user drags the dialog.
    bool userMoved = false;
    int order = -1;

private:
    int m_width;
    int m_height;
    int m_x = 0;
    int m_y = 0;
    bool m_created = false;
    bool m_visible = false;
};

class COptionDialog : public CLeastDialog {
public:
    COptionDialog() : CLeastDialog(279, 168) {}
};

class CSongListDlg : public CLeastDialog {
public:
    CSongListDlg() : CLeastDialog(377, 310) {}
};

class CWardRobeDlg : public CLeastDialog {
public:
    CWardRobeDlg() : CLeastDialog(410, 277) {}
};
