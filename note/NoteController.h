// The handle through which a playing state owns and drives one player's chart engine:
// it picks the room's skin and effect list, turns the frame's key events into lane presses,
// runs the engine each frame and switches ShowTime and item effects.
#pragma once

#include <cstdint>

class CNewNote;

class CNoteController {
public:
    CNoteController() = default;
    // Destroys an engine that Destroy did not.
    ~CNoteController();
    CNoteController(const CNoteController&) = delete;
    CNoteController& operator=(const CNoteController&) = delete;

    // Makes the engine and loads the room's skin (drawing one when the room has none) and
    // hit-effect list. The caller then sets speed and difficulty and loads the chart.
    CNoteController* Create();
    // Forgets a skin drawn for this song, unloads and deletes the engine.
    void Destroy();

    void Update(bool judge);
    void HandleInput(bool judge);
    void OnKeyDown(int lane);
    void OnKeyUp(int lane);

    void BeginShowTime();
    void EndShowTime();
    void ShowTimeEnding();
    void StartNoteBlink();
    void StopNoteBlink();
    void ApplyItemEffect(int kind);
    void ClearItemEffect(int kind);
    // The 2-D projection of the screen, then the board.
    void SetOrtho();
    void Render(bool drawEffects);

    // The lane of a key code, -1 for other keys.
    static int LaneOfKey(uint32_t keyCode);
    // The skin and effect-list files of a skin number in a play sub-mode.
    static const char* SkinFile(int32_t skin, uint8_t subMode);
    static const char* EffectListFile(int32_t skin, uint8_t subMode);

    CNewNote* GetNote() const { return m_note; }

private:
    CNewNote* m_note = nullptr;
};
