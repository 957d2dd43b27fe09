// The game manager: the application object. Frame() is one frame of the whole client:
// the update half (clocks, camera, background, states, UI, effects) and the draw half.
#pragma once

#include <cstdint>

class CBGMgr;
class CGlowFilter;
class CRenderQueue;
class CStateMgr;

class IGameMgr {
public:
    IGameMgr();
    virtual ~IGameMgr();
    IGameMgr(const IGameMgr&) = delete;
    IGameMgr& operator=(const IGameMgr&) = delete;

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual void Frame() = 0;
    virtual void SaveScreenshot(const char* folder, const char* extension) = 0;
};

class CGameMgr : public IGameMgr {
public:
    // The Print Screen key's code in the input layer.
    static constexpr uint32_t kKeyPrintScreen = 0xB7;
    static constexpr uint32_t kRecordFrameMs = 50;

    CGameMgr() = default;
    ~CGameMgr() override;

    void Init() override;
    void Shutdown() override;
    void Frame() override;
    void SaveScreenshot(const char* folder, const char* extension) override;
    virtual void SetRecordMode(bool on) { m_recordMode = on ? 1 : 0; }

    // The lost-connection box's handler: back to the login state.
    void OnLostConnectionOk(int result);

    CBGMgr* GetBGMgr() const { return m_bgMgr; }
    bool IsLostConnectionBoxShown() const { return m_boxShown != 0; }

private:
    void Update();
    void Draw();
    void CheckLostConnection();

    CBGMgr* m_bgMgr = nullptr;
    CStateMgr* m_stateMgr = nullptr;
    CRenderQueue* m_renderQueue = nullptr;
    CGlowFilter* m_glowFilter = nullptr;
    uint8_t m_boxShown = 0;
    uint8_t m_recordMode = 0;
};

extern IGameMgr* g_pGameMgr;

// A screenshot into the folder "screensave", made when missing (Print Screen and the couple
// photo); false, logged, when a plain file holds that name.
bool SaveToScreensave();
