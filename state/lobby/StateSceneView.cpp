/*
 * Steps and draws the effect manager through a free camera of its own, and turns keys into an
 * effect start or sounds. Initialize loads the scene model and the effects and makes the camera
 * current; MainStep then updates the effects by the frame clock, and Render draws them. The scene
 * node and the camera belong to the state until its destructor.
 */
#include "state/lobby/StateSceneView.h"

#include "platform/clock/Utilix.h"
#include "sound/SoundMgr.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/InputMgrDInput.h"
#include "system/Model.h"
#include "system/ModelNode.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"

namespace {

bool SceneKeyPressed(uint32_t code) {
    return g_pInputMgr != nullptr && g_pInputMgr->IsKeyPressed(code);
}

bool SceneKeyDown(uint32_t code) {
    return g_pInputMgr != nullptr && g_pInputMgr->IsKeyDown(code);
}

} // namespace

CStateSceneView::~CStateSceneView() {
    delete m_scene;
    m_scene = nullptr;
    // The manager would keep drawing through a freed camera.
    if (g_pCameraMgr && g_pCameraMgr->currentCamera == m_camera) {
        g_pCameraMgr->UseDefaultCamera();
    }
    delete m_camera;
    m_camera = nullptr;
}

void CStateSceneView::Initialize() {
    SetCurrentArc(kSceneArc);
    if (g_pResourceMgr) {
        CSkeleton* skeleton = g_pResourceMgr->GetSkeleton("scn0001.hrc");
        CModel* mesh = g_pResourceMgr->GetModel("scn0001.msh");
        m_scene = CModelNode::Create(mesh, skeleton); // null without a mesh
        // The node is made by now, so the references taken for it are given back, each tested
        // alone because either load can yield null.
        if (mesh) {
            mesh->Release();
        }
        if (skeleton) {
            skeleton->Release();
        }
    }
    if (g_pEft3DMgr) {
        g_pEft3DMgr->Load();
    }
    m_camera = new CFreeCamera;
    if (g_pCameraMgr) {
        g_pCameraMgr->ChangeCamera(m_camera);
    }
    m_lastStep = FrameTime();
}

void CStateSceneView::MainStep() {
    const uint32_t now = FrameTime();
    // The unsigned difference stays right when the clock wraps. One call runs at most one update
    // and drops the rest: a 25 ms gap gives one step, not two.
    if (now - m_lastStep >= kStepMs) {
        m_lastStep = now;
        ++m_steps;
        if (g_pEft3DMgr) {
            g_pEft3DMgr->Update();
        }
    }
    if (SceneKeyPressed(kKeyE) && g_pEft3DMgr) {
        g_pEft3DMgr->StartDefaultEffect();
    }
    if (g_pSoundMgr) {
        if (SceneKeyDown(kKeyUp) || SceneKeyDown(kKeyDown)) {
            g_pSoundMgr->PlayEffect(0, true, 0);
        }
        if (SceneKeyDown(kKeyLeft)) {
            g_pSoundMgr->PlayEffect(1, true, 0);
        }
        if (SceneKeyDown(kKeyRight)) {
            g_pSoundMgr->PlayEffect(2, true, 0);
        }
    }
}

void CStateSceneView::Render() {
    if (g_pEft3DMgr) {
        g_pEft3DMgr->Render(0);
    }
}
