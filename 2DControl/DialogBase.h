// Base of the in-game dialogs. Temporary: the open/update cycle and the closed flag only;
// the full dialog base replaces this file.
#pragma once

class CDialogBase {
public:
    virtual ~CDialogBase() = default;

    // The first call initialises and opens the dialog, later calls update it.
    void Show() {
        if (!m_initialized) {
            m_initialized = true;
            Initialize();
        }
        Update();
    }
    bool IsClosed() const { return m_closed; }
    void Close() { m_closed = true; }

protected:
    virtual void Initialize() {}
    virtual void Update() {}

private:
    bool m_initialized = false;
    bool m_closed = false;
};
