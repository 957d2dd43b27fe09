// Background screens: the animated backgrounds that outlive a single state (the lobby
// background stays up from the server selection to the room list). One background at a
// time, chosen by a type that is the id of the state asking for it; a request is carried
// out in the next frame's update.
#pragma once

#include <cstdint>

#include "system/Eft3DMgr.h"

// A background screen: built by its constructor into the UI manager's background screen,
// torn down by its destructor.
class CBGScreen {
public:
    CBGScreen() = default;
    virtual ~CBGScreen() = default;
    CBGScreen(const CBGScreen&) = delete;
    CBGScreen& operator=(const CBGScreen&) = delete;

    // Nothing to do per frame or on the second call: the layout animates itself.
    virtual void Update() {}
    virtual void Refresh() {}
};

// A picture folder and a layout of the UI archive, loaded and built on construction,
// cleared and unloaded on destruction. An empty folder builds nothing.
class CBGFolderScreen : public CBGScreen {
public:
    CBGFolderScreen(const char* folder, const char* layout);
    ~CBGFolderScreen() override;

private:
    const char* m_folder = nullptr;
};

// The lobby background (lobby, server selection).
class CBGLobby : public CBGFolderScreen {
public:
    CBGLobby();
};

class CBGLobbySel : public CBGLobby {};

// The lobby background with four 3-D effects over it.
class CBGLogin : public CBGLobby {
public:
    static constexpr int kEffects = 4;
    CBGLogin();
    ~CBGLogin() override;

private:
    CEft3DHandle m_effects[kEffects];
};

// By the room model's server type: the match background on a match server, the lobby's
// on a stage-match server, none otherwise.
class CBGMatchLobby : public CBGFolderScreen {
public:
    CBGMatchLobby();
};

class CBGTeaching : public CBGFolderScreen {
public:
    CBGTeaching();
};

class CBGShop : public CBGFolderScreen {
public:
    CBGShop();
};

class CBGMgr {
public:
    static constexpr int kLogin = 1;
    static constexpr int kWeb = 16;

    CBGMgr();
    ~CBGMgr();
    CBGMgr(const CBGMgr&) = delete;
    CBGMgr& operator=(const CBGMgr&) = delete;

    // Recorded while connected or for the login background; the web page's background
    // request is also taken from the login background. Others are ignored.
    void SetType(int type);
    void ResetToLogin() { m_requested = kLogin; }
    // Once a frame, before the state steps: carries out a pending request.
    void Update();
    void Shutdown();

    int GetType() const { return m_type; }
    int GetRequestedType() const { return m_requested; }
    int GetPreviousType() const { return m_previousType; }
    CBGScreen* GetScreen() const { return m_screen; }

    // The background screen of a type; null for types without one.
    static CBGScreen* CreateScreen(int type);

private:
    CBGScreen* m_screen = nullptr;
    int m_type = 0;
    int m_requested = 0;
    int m_previousType = 0;
    CBGScreen* m_previous = nullptr;
};

extern CBGMgr* g_pBGMgr;
