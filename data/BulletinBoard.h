// The scrolling notice line at the top of the screen. Temporary: keeps the text only; the
// full notice line replaces this file.
#pragma once

#include <string>

class CBulletinBoard {
public:
    CBulletinBoard();
    ~CBulletinBoard();
    CBulletinBoard(const CBulletinBoard&) = delete;
    CBulletinBoard& operator=(const CBulletinBoard&) = delete;

    void Initialize() {}
    void SetText(const char* text) { m_text = text ? text : ""; }
    const std::string& Text() const { return m_text; }
    void Render() {}

private:
    std::string m_text;
};

extern CBulletinBoard* g_pBulletinBoard;
