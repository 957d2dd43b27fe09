// The effect viewer (state 22): the 3-D effect system on test scene 1, stepped every 10 ms
// of the frame clock, with E starting the default effect and the arrow keys playing
// sounds 0 to 2. It has no way out of its own.
#pragma once

#include <cstdint>

#include "state/StateBase.h"

class CFreeCamera;
class CModel;
class CModelNode;
class CSkeleton;

class CStateSceneView : public IState {
public:
    static constexpr uint32_t kStepMs = 10;
    static constexpr const char* kSceneArc = "Datas\\Scene\\scn0001.bin";
    // DirectInput codes.
    static constexpr uint32_t kKeyE = 0x12;
    static constexpr uint32_t kKeyUp = 0xC8;
    static constexpr uint32_t kKeyDown = 0xD0;
    static constexpr uint32_t kKeyLeft = 0xCB;
    static constexpr uint32_t kKeyRight = 0xCD;

    ~CStateSceneView() override;

    void Initialize() override;
    void Leave() override {}
    void MainStep() override;
    void Render() override;

    // What tests look at.
    CModelNode* GetSceneNode() const { return m_scene; }
    CFreeCamera* GetCamera() const { return m_camera; }
    uint32_t GetSteps() const { return m_steps; }

private:
    CModelNode* m_scene = nullptr; // built, never drawn
    CFreeCamera* m_camera = nullptr;
    uint32_t m_lastStep = 0;
    uint32_t m_steps = 0;
};
