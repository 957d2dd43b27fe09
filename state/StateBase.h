// Base of every game state. IState::Update drives a state through loading (on a loader
// thread), running and leaving; the state manager owns and switches states.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class CMsg;

enum StatePhase : uint32_t {
    STATE_LOADING = 0,
    STATE_RUNNING = 1,
    STATE_LEAVING = 2,
    STATE_LEFT = 3,
};

class IState {
public:
    IState() = default;
    IState(const IState&) = delete;
    IState& operator=(const IState&) = delete;

    virtual void PreLoad() {}
    // Runs on the loader thread: builds the state's screens and loads its resources.
    virtual void Load2DInterface() {}
    virtual void Initialize() = 0;
    virtual void Leave() = 0;
    virtual void MainStep() = 0;
    virtual void OnEscape() {}
    virtual ~IState();
    virtual void OnNetMessage(CMsg& msg) { (void)msg; }
    virtual void Render() = 0;
    virtual bool IsLoading() { return IsLoaderRunning(); }
    // Called every frame while loading; draws and presents by itself.
    virtual void RenderLoading() {}

    void Update();
    bool IsLoaderRunning() const { return m_loaderStarted; }
    // Started and not finished yet.
    bool IsLoaderWorking() const {
        return m_loaderStarted && !m_loaderDone.load(std::memory_order_acquire);
    }
    // Blocks until the loader thread has ended (before a state is left and deleted).
    void WaitForLoader();
    uint32_t GetPhase() const { return m_phase; }
    void SetPhase(uint32_t phase) { m_phase = phase; }

    // Draws loading picture index unscaled; alignment 0 = left/top, 2 = right,
    // 8 = bottom, anything else centred.
    void DrawLoadingImage(uint32_t index, int hAlign, int vAlign);
    // One of the four small loading pictures (LoadingS_1 to LoadingS_4, by the C library's
    // rand) as loading picture 0, drawn at once at the right and bottom edges.
    void ShowSmallLoadingPicture();
    // Releases the loading pictures (a state's destructor).
    void ReleaseLoadingPictures();

    // Enter gives the chat edit the focus only while this is set; an Enter in an empty
    // edit clears it, so the edit is left, and the next Enter comes back.
    int32_t m_chatFocusArmed = 0;

protected:
    std::vector<uint32_t> m_loadingPictures; // texture handles, released by each state

private:
    static void LoaderThread(IState* state);

    std::thread m_loader;
    bool m_loaderStarted = false; // the loader "handle" is set
    std::atomic<bool> m_loaderDone{false};
    uint32_t m_phase = STATE_LOADING;
};

// The loader error buffer shared by all loaders: at most 127 characters.
constexpr int kLoadErrorSize = 128;
void SetLoadError(const char* text);
void ClearLoadError();
// Copies the pending error text into out (kLoadErrorSize bytes); false when none.
bool TakeLoadError(char* out);

// Where a loading picture lands on the 800 by 600 screen.
struct LoadingImageRect {
    int x, y, w, h;
};
LoadingImageRect PlaceLoadingImage(int w, int h, int hAlign, int vAlign);
