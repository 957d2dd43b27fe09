// The view of the 3-D world: once a frame the current camera (or the default one) gives
// eye, target and up, from which the manager derives view, projection, their product, the
// inverse view, the frustum planes and the view direction. Two playlists of path cameras,
// loaded from camera lists (".cdt": u32 count, then that many zero-terminated entries) in
// "Datas\Camera.bin", advance on each camera's end of path. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/d3dx/D3dxMath.h"
#include "system/Camera.h"

// While set the view is lowered: eye z - 5, target y - 15 (the playing and replay states).
extern uint8_t CameraLowerView;

class CCameraMgr {
public:
    static constexpr float kDefaultFov = 0.7853982f; // pi / 4
    static constexpr uint32_t kSceneListCount = 54;
    static constexpr uint32_t kItemListCount = 50;
    static constexpr const char* kCameraArc = "Datas\\Camera.bin";
    static constexpr const char* kItemOpening = "ItemOP.cdt";

    // The lists' file names by row.
    static const char* const kSceneCameraLists[kSceneListCount];
    static const char* const kItemCameraLists[kItemListCount];

    CCameraMgr();
    virtual ~CCameraMgr();
    CCameraMgr(const CCameraMgr&) = delete;
    CCameraMgr& operator=(const CCameraMgr&) = delete;

    void Init();
    // Once a frame, after the clocks.
    void Update();
    // Hands the view and the perspective projection to the render system.
    void ApplyViewProjection();

    const D3DXMATRIX& GetViewMatrix() const { return m_view; }
    const D3DXMATRIX& GetInverseView() const { return m_inverseView; }
    const D3DXMATRIX& GetViewProjection() const { return m_viewProjection; }
    const D3DXVECTOR3& GetViewDirection() const { return m_viewDirection; }
    const D3DXPLANE& GetFrustumPlane(int i) const { return m_planes[i]; }
    const D3DXMATRIX& GetProjectionMatrix();
    // The alternative projection of the 2-D previews: one matrix, rebuilt when marked or
    // when another kind than the one held is asked for.
    const D3DXMATRIX& GetOrthoMatrix();
    const D3DXMATRIX& GetNarrowPerspective();
    const D3DXMATRIX& GetWidePerspective();
    // Fixed views built on first use and kept for the process.
    static const D3DXMATRIX& GetPresetCamera1();
    static const D3DXMATRIX& GetPresetCamera2();
    static const D3DXMATRIX& GetPresetCamera3();

    // 0 when the box lies wholly behind one frustum plane.
    int IsBoxVisible(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) const;

    // Raises "ChangeCamera error!" for none.
    void ChangeCamera(CCamera* camera);
    void UseDefaultCamera();
    CCamera* GetCamera() { return currentCamera ? currentCamera : &m_defaultCamera; }

    void StartMainList();
    void NextMainCamera(CCamera* ignored);
    void StartAlternateList();
    void NextAlternateCamera(CCamera* ignored);
    void SetAutoSwitch(bool on);
    void ResetAlternateList();
    // Back to the main list's camera when the alternate list was in use.
    void EndAlternateList();
    void ClearCameraLists();
    // Rows past the table load nothing (logged).
    void LoadSceneCameras(uint32_t index);
    // Rows past the table load "ItemOP.cdt" only.
    void LoadItemCameras(uint32_t index);

    // The entries of a camera list held in memory; its stated count in *declared.
    static std::vector<std::string> ParseCameraList(const uint8_t* data, std::size_t size,
                                                    uint32_t* declared);

    uint32_t GetMainIndex() const { return m_mainIndex; }
    uint32_t GetMainCount() const { return m_mainCount; }
    bool IsMainListActive() const { return m_mainActive != 0; }
    bool IsAlternateListActive() const { return m_altActive != 0; }
    const std::vector<CCamera*>& GetMainCameras() const { return m_main; }
    uint32_t GetAlternateIndex() const { return m_altIndex; }
    uint32_t GetAlternateCount() const { return m_altCount; }
    const std::vector<CCamera*>& GetAlternateCameras() const { return m_alt; }

    // Written directly by the game states.
    CCamera* currentCamera = nullptr; // none: the default camera
    float fieldOfView = kDefaultFov;
    float aspect = 4.0f / 3.0f;
    float nearPlane = 5.0f;
    float viewportWidth = 800.0f;
    float viewportHeight = 600.0f;
    uint32_t projectionDirty = 1;
    uint32_t altProjectionDirty = 1;
    D3DXVECTOR3 stageOffset{0, 0, 0};
    // The point the playing state follows (its own or the watched dancer), written every
    // frame, and what it belongs to; leaving the state clears the object.
    void SetFollow(const D3DXVECTOR3& point, const void* object) {
        followPoint = point;
        followObject = object;
    }
    void ClearFollow() { followObject = nullptr; }
    D3DXVECTOR3 followPoint{0, 0, 0};
    const void* followObject = nullptr;
    // Fired with the index of the main-list camera being left.
    CDelegateList listeners;

private:
    // Kind 0 orthographic, 1 narrow, 2 wide perspective.
    const D3DXMATRIX& AltProjection(int kind);
    enum class ListKind { Main, Alternate };
    // Appends a camera per entry of the list file; false when it does not open. skipFirst
    // builds the first camera and drops it. The entries present, in *loaded.
    bool AppendList(const char* name, ListKind kind, bool skipFirst, uint32_t* loaded);
    void StepBackMain();
    void StartAt(std::vector<CCamera*>& list, uint32_t index);

    CCamera m_defaultCamera;
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_altProjection;
    int m_altKind = -1; // 0 orthographic, 1 narrow, 2 wide
    D3DXMATRIX m_viewProjection;
    D3DXMATRIX m_inverseView;
    D3DXPLANE m_planes[6];
    D3DXVECTOR3 m_viewDirection{0, 0, 1};
    std::vector<CCamera*> m_main;
    uint32_t m_mainCount = 0;
    uint32_t m_mainIndex = 0;
    uint8_t m_mainActive = 0;
    std::vector<CCamera*> m_alt;
    uint32_t m_altCount = 0;
    uint32_t m_altIndex = 0;
    uint8_t m_altActive = 0;
    uint8_t m_pendingOffset = 1;
};

extern CCameraMgr* g_pCameraMgr;
