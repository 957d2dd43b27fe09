/*
 * Turns the camera in use into the frame's matrices and frustum planes, and decides which camera
 * that is. Loading builds the cameras of a list and binds their end-of-path signal to the Next
 * method of their playlist; starting a list makes one current, and Update then drives it, its
 * signal moving the playlist on from inside that call. The main and alternate lists keep separate
 * indices, so the main one can resume where it left off. The manager owns the listed cameras, and
 * ClearCameraLists should run before a new set is loaded, since loading appends.
 */
#include "system/CameraMgr.h"

#include <algorithm>
#include <cstring>

#include "system/File.h"
#include "system/LogMgr.h"
#include "system/RenderSysD3D.h"
#include "system/ZorException.h"

CCameraMgr* g_pCameraMgr = nullptr;
uint8_t CameraLowerView = 0;

// Rows are addressed by number, so order matters: kShowtimeRow (9) and kItemEndingRow (52) point
// at showtime.cdt and ItemED.cdt and must move with them.
const char* const CCameraMgr::kSceneCameraLists[kSceneListCount] = {
    "6.cdt",
    "3.cdt",
    "2v2v2.cdt",
    "3Pk3.cdt",
    "lovers.cdt",
    "lovers2.cdt",
    "1.cdt",
    "3pk3_elw.cdt",
    "3pk3_erw.cdt",
    "showtime.cdt",
    "Garage_1.cdt",
    "Garage.cdt",
    "sea_1.cdt",
    "sea.cdt",
    "Christmas_.cdt",
    "Christmas.cdt",
    "playground_.cdt",
    "playground.cdt",
    "sky_1.cdt",
    "sky.cdt",
    "egypt_1.cdt",
    "egypt.cdt",
    "palace_1.cdt",
    "palace.cdt",
    "huache_1.cdt",
    "huache.cdt",
    "football_1.cdt",
    "football.cdt",
    "ocean_1.cdt",
    "ocean.cdt",
    "Ghosthill_1.cdt",
    "Ghosthill.cdt",
    "street_1.cdt",
    "street.cdt",
    "railway_1.cdt",
    "railway.cdt",
    "houseboat_1.cdt",
    "houseboat.cdt",
    "luoma_3.cdt",
    "luoma_6.cdt",
    "underground_3.cdt",
    "underground_shan.cdt",
    "zhanwei_3.cdt",
    "zhanwei_6.cdt",
    "3ren.cdt",
    "6ren.cdt",
    "jiaoshi_3.cdt",
    "jiaoshi_6.cdt",
    "xuejing_3ren.cdt",
    "xuejing_6ren.cdt",
    "spring_3g.cdt",
    "spring_6g.cdt",
    "ItemED.cdt",
    "zhu_6.cdt",
};

// Same order as the scene table up to row 39, then it differs: row 40 is 3ren.cdt here and
// underground_3.cdt there, so row numbers are not interchangeable from there on.
const char* const CCameraMgr::kItemCameraLists[kItemListCount] = {
    "6.cdt",
    "3.cdt",
    "2v2v2.cdt",
    "3Pk3.cdt",
    "lovers.cdt",
    "lovers2.cdt",
    "1.cdt",
    "3pk3_elw.cdt",
    "3pk3_erw.cdt",
    "showtime.cdt",
    "Garage_1.cdt",
    "Garage.cdt",
    "sea_1.cdt",
    "sea.cdt",
    "Christmas_.cdt",
    "Christmas.cdt",
    "playground_.cdt",
    "playground.cdt",
    "sky_1.cdt",
    "sky.cdt",
    "egypt_1.cdt",
    "egypt.cdt",
    "palace_1.cdt",
    "palace.cdt",
    "huache_1.cdt",
    "huache.cdt",
    "football_1.cdt",
    "football.cdt",
    "ocean_1.cdt",
    "ocean.cdt",
    "Ghosthill_1.cdt",
    "Ghosthill.cdt",
    "street_1.cdt",
    "street.cdt",
    "railway_1.cdt",
    "railway.cdt",
    "houseboat_1.cdt",
    "houseboat.cdt",
    "luoma_3.cdt",
    "luoma_6.cdt",
    "3ren.cdt",
    "6ren.cdt",
    "jiaoshi_3.cdt",
    "jiaoshi_6.cdt",
    "xuejing_3ren.cdt",
    "xuejing_6ren.cdt",
    "underground_3.cdt",
    "underground_shan.cdt",
    "zhanwei_3.cdt",
    "zhanwei_6.cdt",
};

namespace {

constexpr float kFarPlane = 75000.0f;
constexpr float kAltFarPlane = 1000.0f;
constexpr uint32_t kShowtimeRow = 9;
constexpr uint32_t kItemEndingRow = 52;

bool IsAlternateSceneRow(uint32_t row) {
    return row == kShowtimeRow || row == kItemEndingRow;
}

// The constructor already computes the view, so no Update is needed; the cameras are not freed,
// which keeps returned references valid.
const D3DXMATRIX& PresetView(int which) {
    static CCamera* presets[3] = {};
    static const D3DXVECTOR3 eyes[3] = {{0, 0, -110}, {0, 0, -110}, {0, -25, -30}};
    static const D3DXVECTOR3 targets[3] = {{0, 0, 0}, {0, 0, 0}, {0, -25, 0}};
    if (presets[which] == nullptr) {
        presets[which] = new CCamera(eyes[which], targets[which]);
    }
    return presets[which]->view;
}

} // namespace

CCameraMgr::CCameraMgr() : m_defaultCamera(D3DXVECTOR3(-3, 46, -181), D3DXVECTOR3(-2, 38, 21)) {
    g_pCameraMgr = this;
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_projection);
    D3DXMatrixIdentity(&m_viewProjection);
    D3DXMatrixIdentity(&m_inverseView);
    m_altProjection = D3DXMATRIX();
    std::memset(m_altProjection.m, 0, sizeof(m_altProjection.m));
    // Zero planes make IsBoxVisible return 0 for any box until the first Update.
    for (D3DXPLANE& plane : m_planes) {
        plane = D3DXPLANE(0, 0, 0, 0);
    }
}

CCameraMgr::~CCameraMgr() {
    ClearCameraLists();
    // A manager created later may have taken the global over; its pointer must survive.
    if (g_pCameraMgr == this) {
        g_pCameraMgr = nullptr;
    }
}

void CCameraMgr::Init() {
    m_mainActive = 0;
}

void CCameraMgr::Update() {
    CCamera* camera = GetCamera();
    // Copied once after the flag is set, so a later write to stageOffset does not shift the camera
    // already playing.
    if (m_pendingOffset) {
        camera->offset = stageOffset;
        m_pendingOffset = 0;
    }
    // This call can switch currentCamera through the end-of-path signal. The local pointer still
    // finishes the frame with the old camera, and the new one gets its offset next frame, so a
    // handler must not delete the old one.
    camera->Update();
    const D3DXVECTOR3 up = camera->GetUp();
    D3DXVECTOR3 eye = camera->GetEye();
    D3DXVECTOR3 target = camera->GetTarget();
    if (CameraLowerView) {
        eye.z -= 5.0f;
        target.y -= 15.0f;
    }
    D3DXMatrixLookAtLH(&m_view, &eye, &target, &up);
    const D3DXVECTOR3 towards = target - eye;
    D3DXVec3Normalize(&m_viewDirection, &towards);
    D3DXMatrixInverse(&m_inverseView, nullptr, &m_view);
    // With the translation cleared the matrix holds the camera's rotation alone: it turns view
    // directions into world space but does not give the eye position.
    m_inverseView.m[3][0] = m_inverseView.m[3][1] = m_inverseView.m[3][2] = 0.0f;
    D3DXMatrixPerspectiveFovLH(&m_projection, fieldOfView, aspect, nearPlane, kFarPlane);
    projectionDirty = 0;
    D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_projection);
    const D3DXMATRIX& m = m_viewProjection;
    // Clip coordinates are a point's dot products with the matrix columns, so x <= w becomes the
    // plane of column 3 minus column 0. The order is right, left, bottom, top, then w - z and w +
    // z, positive meaning inside: with w = 5, x = 3 gives 2 and x = 6 gives -1 for the first
    // plane.
    const D3DXPLANE raw[6] = {
        {m.m[0][3] - m.m[0][0], m.m[1][3] - m.m[1][0], m.m[2][3] - m.m[2][0],
         m.m[3][3] - m.m[3][0]},
        {m.m[0][3] + m.m[0][0], m.m[1][3] + m.m[1][0], m.m[2][3] + m.m[2][0],
         m.m[3][3] + m.m[3][0]},
        {m.m[0][3] + m.m[0][1], m.m[1][3] + m.m[1][1], m.m[2][3] + m.m[2][1],
         m.m[3][3] + m.m[3][1]},
        {m.m[0][3] - m.m[0][1], m.m[1][3] - m.m[1][1], m.m[2][3] - m.m[2][1],
         m.m[3][3] - m.m[3][1]},
        {m.m[0][3] - m.m[0][2], m.m[1][3] - m.m[1][2], m.m[2][3] - m.m[2][2],
         m.m[3][3] - m.m[3][2]},
        {m.m[0][3] + m.m[0][2], m.m[1][3] + m.m[1][2], m.m[2][3] + m.m[2][2],
         m.m[3][3] + m.m[3][2]},
    };
    for (int i = 0; i < 6; ++i) {
        D3DXPlaneNormalize(&m_planes[i], &raw[i]);
    }
}

void CCameraMgr::ApplyViewProjection() {
    if (g_pRenderSysD3D == nullptr) {
        return;
    }
    g_pRenderSysD3D->SetViewMatrix(&m_view);
    // Fetched through the getter so that a field of view changed and marked dirty since Update
    // still takes effect.
    g_pRenderSysD3D->SetProjectionMatrix(&GetProjectionMatrix());
}

const D3DXMATRIX& CCameraMgr::GetProjectionMatrix() {
    if (projectionDirty) {
        D3DXMatrixPerspectiveFovLH(&m_projection, fieldOfView, aspect, nearPlane, kFarPlane);
        projectionDirty = 0;
    }
    return m_projection;
}

// The three kinds share one matrix, so a returned reference changes when another kind is
// requested. After a change of viewport size or nearPlane, altProjectionDirty must be set, or the
// held matrix is returned.
const D3DXMATRIX& CCameraMgr::AltProjection(int kind) {
    if (altProjectionDirty || m_altKind != kind) {
        if (kind == 0) {
            D3DXMatrixOrthoLH(&m_altProjection, viewportWidth, viewportHeight, nearPlane,
                              kAltFarPlane);
        } else {
            // The narrow view's eye sits 115 units away, the wide one's 42.
            const float distance = kind == 1 ? 115.0f : 42.0f;
            // Scaling the viewport by near / distance makes one world unit cover one viewport unit
            // at that distance: 800 * 5 / 115 = 34.8 wide at the near plane opens to 800 at 115.
            D3DXMatrixPerspectiveLH(&m_altProjection, viewportWidth * nearPlane / distance,
                                    viewportHeight * nearPlane / distance, nearPlane, kAltFarPlane);
        }
        altProjectionDirty = 0;
        m_altKind = kind;
    }
    return m_altProjection;
}

const D3DXMATRIX& CCameraMgr::GetOrthoMatrix() {
    return AltProjection(0);
}

const D3DXMATRIX& CCameraMgr::GetNarrowPerspective() {
    return AltProjection(1);
}

const D3DXMATRIX& CCameraMgr::GetWidePerspective() {
    return AltProjection(2);
}

const D3DXMATRIX& CCameraMgr::GetPresetCamera1() {
    return PresetView(0);
}

const D3DXMATRIX& CCameraMgr::GetPresetCamera2() {
    return PresetView(1);
}

const D3DXMATRIX& CCameraMgr::GetPresetCamera3() {
    return PresetView(2);
}

// A plane rejects the box when no corner lies strictly in front of it. The test errs towards
// visible: a box just outside an edge of the frustum can still have a corner in front of each
// plane.
int CCameraMgr::IsBoxVisible(float minX, float minY, float minZ, float maxX, float maxY,
                             float maxZ) const {
    for (const D3DXPLANE& p : m_planes) {
        bool inside = false;
        for (int corner = 0; corner < 8 && !inside; ++corner) {
            // The bits of corner choose the ends: 5 is binary 101, giving maxX, minY, maxZ.
            const float x = (corner & 1) ? maxX : minX;
            const float y = (corner & 2) ? maxY : minY;
            const float z = (corner & 4) ? maxZ : minZ;
            inside = p.a * x + p.b * y + p.c * z + p.d > 0.0f;
        }
        if (!inside) {
            return 0;
        }
    }
    return 1;
}

void CCameraMgr::ChangeCamera(CCamera* camera) {
    if (camera == nullptr) {
        ZOR_RAISE("CCameraMgr::ChangeCamera", "ChangeCamera error!");
    }
    currentCamera = camera;
}

void CCameraMgr::UseDefaultCamera() {
    stageOffset = D3DXVECTOR3(0, 0, 0);
    m_mainActive = 0;
    currentCamera = nullptr;
}

// An index past the list becomes null and makes ChangeCamera raise, so the Start and End methods
// check the index first. Restart begins the path at key 0 with a fresh clock.
void CCameraMgr::StartAt(std::vector<CCamera*>& list, uint32_t index) {
    CCamera* camera = index < list.size() ? list[index] : nullptr;
    if (camera != nullptr) {
        camera->Restart();
    }
    ChangeCamera(camera);
}

void CCameraMgr::StartMainList() {
    m_mainActive = 1;
    if (m_mainIndex < m_main.size()) {
        StartAt(m_main, m_mainIndex);
    }
}

// End-of-path handler of the main cameras, also called by StepBackMain. Listeners get the index
// before it moves: with 3 cameras, leaving index 2 reports 2, then 3 wraps to 0. A list of one
// restarts its camera.
void CCameraMgr::NextMainCamera(CCamera* ignored) {
    (void)ignored;
    listeners.Fire1(m_mainIndex);
    ++m_mainIndex;
    if (m_mainIndex >= m_mainCount) {
        m_mainIndex = 0;
    }
    // The camera coming up may hold an old offset; the flag has the next Update hand it the
    // present one.
    m_pendingOffset = 1;
    StartAt(m_main, m_mainIndex);
}

void CCameraMgr::StartAlternateList() {
    m_altActive = 1;
    if (m_altIndex < m_alt.size()) {
        StartAt(m_alt, m_altIndex);
    }
}

void CCameraMgr::NextAlternateCamera(CCamera* ignored) {
    (void)ignored;
    ++m_altIndex;
    if (m_altIndex >= m_altCount) {
        m_altIndex = 0;
    }
    m_pendingOffset = 1;
    StartAt(m_alt, m_altIndex);
}

// NextMainCamera adds one again, so this restarts the current camera: index 2 drops to 1,
// listeners hear 1, and 2 starts anew. From index 0 playback goes on to index 1 if there is one.
void CCameraMgr::StepBackMain() {
    if (m_mainIndex > 0) {
        --m_mainIndex;
    }
    NextMainCamera(nullptr);
}

void CCameraMgr::SetAutoSwitch(bool on) {
    if (!on && m_mainActive) {
        StepBackMain();
    }
}

void CCameraMgr::ResetAlternateList() {
    m_altIndex = 0;
    if (m_mainActive) {
        StepBackMain();
    }
}

void CCameraMgr::EndAlternateList() {
    m_altIndex = 0;
    // Read before the flag is cleared. The alternate list does not touch m_mainIndex, so the main
    // camera it points to starts again from its first key.
    const bool wasActive = m_altActive != 0;
    m_altActive = 0;
    if (wasActive && m_mainIndex < m_main.size()) {
        StartAt(m_main, m_mainIndex);
    }
}

void CCameraMgr::ClearCameraLists() {
    const auto clear = [this](std::vector<CCamera*>& list, auto method) {
        for (CCamera* camera : list) {
            // The current camera must not outlive its list.
            if (camera == currentCamera) {
                currentCamera = nullptr;
            }
            // Built from the same object, method and argument as in AppendList, so the method
            // passed in must be that list's own.
            camera->endOfPath.Remove(MakeMemberDelegateEx(this, method, 0));
            delete camera;
        }
        list.clear();
    };
    clear(m_main, &CCameraMgr::NextMainCamera);
    m_mainIndex = 0;
    clear(m_alt, &CCameraMgr::NextAlternateCamera);
    m_altIndex = 0;
}

// For count 2 with "a.cv" and "b.cv:0:1", the first name fills bytes 4 to 7, its zero is byte 8
// and the next starts at 9. With under 4 bytes the count stays 0 and nothing is read.
std::vector<std::string> CCameraMgr::ParseCameraList(const uint8_t* data, std::size_t size,
                                                     uint32_t* declared) {
    std::vector<std::string> entries;
    uint32_t count = 0;
    if (size >= 4) {
        std::memcpy(&count, data, 4);
    }
    // A count above the entries present loads those present; an unterminated tail is none.
    std::size_t at = 4;
    while (entries.size() < count && at < size) {
        const auto* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
        if (end == nullptr) {
            break;
        }
        entries.emplace_back(reinterpret_cast<const char*>(data + at),
                             static_cast<std::size_t>(end - (data + at)));
        at = static_cast<std::size_t>(end - data) + 1;
    }
    if (declared != nullptr) {
        *declared = count;
    }
    return entries;
}

// *loaded counts the entries, a dropped first one included, and is untouched when false is
// returned. The CCamera constructor raises on a bad file; cameras already appended then stay in
// the list for ClearCameraLists to delete.
bool CCameraMgr::AppendList(const char* name, ListKind kind, bool skipFirst, uint32_t* loaded) {
    CArcEntryFile file;
    if (!file.Open(name)) {
        return false;
    }
    std::vector<char> bytes(file.GetSize());
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file.Close();
    uint32_t count = 0;
    const std::vector<std::string> entries =
        ParseCameraList(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &count);
    if (entries.size() < count) {
        ZOR_LOG(LOG_ERROR, "CCameraMgr::LoadCameraList",
                "Camera list %s names %u cameras and holds %zu", name, count, entries.size());
    }
    std::vector<CCamera*>& list = kind == ListKind::Main ? m_main : m_alt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* camera = new CCamera(entries[i].c_str());
        if (i == 0 && skipFirst) {
            delete camera;
            continue;
        }
        if (kind == ListKind::Main) {
            camera->endOfPath.Append(MakeMemberDelegateEx(this, &CCameraMgr::NextMainCamera, 0));
        } else {
            camera->endOfPath.Append(
                MakeMemberDelegateEx(this, &CCameraMgr::NextAlternateCamera, 0));
        }
        list.push_back(camera);
    }
    *loaded = static_cast<uint32_t>(entries.size());
    return true;
}

// Fills a list without starting it. The count is replaced while cameras are appended, so the list
// should be empty beforehand: with 3 old and 4 new cameras, a count of 4 plays the 3 old ones and
// one new.
void CCameraMgr::LoadSceneCameras(uint32_t index) {
    if (index >= kSceneListCount) {
        ZOR_LOG(LOG_ERROR, "CCameraMgr::LoadSceneCameras", "No camera list for scene %u", index);
        return;
    }
    SetCurrentArc(kCameraArc);
    const bool alternate = IsAlternateSceneRow(index);
    uint32_t loaded = 0;
    if (!AppendList(kSceneCameraLists[index], alternate ? ListKind::Alternate : ListKind::Main,
                    false, &loaded)) {
        return;
    }
    if (alternate) {
        m_altCount = loaded;
        m_altIndex = 0;
    } else {
        m_mainCount = loaded;
        m_mainIndex = 0;
    }
}

void CCameraMgr::LoadItemCameras(uint32_t index) {
    SetCurrentArc(kCameraArc);
    uint32_t loaded = 0;
    if (AppendList(kItemOpening, ListKind::Main, false, &loaded)) {
        // Assigned here and added to below: an opening of 1 camera and a row list of 5 give 1 + (5
        // - 1) = 5.
        m_mainCount = loaded;
    }
    if (index >= kItemListCount) {
        return;
    }
    // The showtime row feeds the alternate list, so its cameras do not follow the opening in the
    // main one.
    const bool alternate = index == kShowtimeRow;
    if (!AppendList(kItemCameraLists[index], alternate ? ListKind::Alternate : ListKind::Main, true,
                    &loaded)) {
        return;
    }
    // The list's first camera is dropped: the opening stands in for it.
    const uint32_t added = loaded > 0 ? loaded - 1 : 0;
    if (alternate) {
        m_altCount += added;
        m_altIndex = 0;
    } else {
        m_mainCount += added;
        m_mainIndex = 0;
    }
}
