/*
 * Shows the player's dressed avatar beside a grid of owned items, six to a page. OnInitDialog
 * loads the pictures, creates the textures and then has BuildPreview dress the avatar from the
 * core's player record and picture the owned items on mannequins. RenderAvatarInto serves both: it
 * draws into a render target, reads the pixels back and makes a canvas image that OnPaint can
 * draw. The timer keeps redrawing the avatar, and double-clicking an item sends its bag slot. The
 * avatar changes clothes only when message 2001 makes RedressPreview read the record again.
 */
#include "companion/WardRobeDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "companion/CompanionConfig.h"
#include "companion/DancerCore.h"
#include "companion/DataPack.h"
#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3d9.h"
#include "platform/net/Netvio.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/Model.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/ZorException.h"

namespace wardrobe {

namespace {

// Cells run left to right, then down: 0 to 2 on the upper row, 3 to 5 on the lower. DrawItemCells
// keeps its own copy of these corners, and the two must stay equal or clicks will miss the drawn
// cells.
constexpr int kCellLeft[kCells] = {185, 256, 327, 185, 256, 327};
constexpr int kCellTop[kCells] = {60, 60, 60, 146, 146, 146};
// Rows 0-10 for male kinds; female kinds (100-110) have their own.
constexpr Placement kMalePlacement[11] = {{9.0f, -550}, {9.0f, -550}, {5.5f, -240},
                                          {5.5f, -150}, {10.0f, -400}, {5.8f, -50},
                                          {10.0f, -600}, {10.0f, -600}, {4.0f, -220},
                                          {15.0f, -820}, {1.0f, 0}};
// Each row is a magnification and a vertical shift. The mannequin camera looks level at height 0,
// so a negative shift lowers the figure until the wanted part of the body is in view.
constexpr Placement kFemalePlacement[11] = {{9.0f, -500}, {9.0f, -500}, {5.5f, -220},
                                            {5.5f, -150}, {10.0f, -360}, {6.5f, -60},
                                            {10.0f, -550}, {10.0f, -550}, {4.0f, -220},
                                            {15.0f, -770}, {1.0f, 0}};

} // namespace

// Tests the cells in order and takes the first hit, with both edges of a cell counted as inside.
// The point (184, 60) lies left of every cell and gives -1. A hit says nothing about whether the
// cell holds an item; the caller has to check that.
int CellAt(int x, int y) {
    for (int c = 0; c < kCells; ++c) {
        if (x >= kCellLeft[c] && x <= kCellLeft[c] + kCellWidth && y >= kCellTop[c] &&
            y <= kCellTop[c] + kCellHeight) {
            return c;
        }
    }
    return -1;
}

// Both ends belong to the range. Callers subtract kFirstFlat to index m_flat, so this test must
// come before the subtraction.
bool IsFlatItem(int32_t itemId) {
    return itemId >= kFirstFlat && itemId <= kLastFlat;
}

// Kinds 4 and 104 have skeletons of their own; the rest are split at 100 into the m and w sets.
const char* MannequinSkeleton(uint32_t kind) {
    if (kind == 4) {
        return "mshop0002.hrc";
    }
    if (kind == 104) {
        return "wshop0002.hrc";
    }
    return kind < 100 ? "mshop0001.hrc" : "wshop0001.hrc";
}

// Drops the hundreds, so both sets share the slots 0 to 7. Kind 157 becomes 57 and then slot 7,
// while kind 109 becomes 9, which is over 7 and falls back to slot 0.
int MannequinSlot(uint32_t kind) {
    const uint32_t slot = kind % 100;
    switch (slot) {
    case 50:
        return 2;
    case 51:
        return 0;
    case 57:
        return 7;
    default:
        return slot <= 7 ? static_cast<int>(slot) : 0;
    }
}

// Picks a row that is always within 0 to 10. Kind 104 takes female row 4, scale 10 and shift -360;
// kind 35 has no row and takes male row 2. The named cases are tested before the fallback, so 251
// still gets row 0 although it is over 200. Kinds 8 to 10 keep their own rows here even though
// MannequinSlot puts them in slot 0.
Placement MannequinPlacement(uint32_t kind) {
    const bool female = kind >= 100;
    uint32_t row = kind % 100;
    if (row == 50) {
        row = 2;
    } else if (row == 57) {
        row = 7;
    } else if (row == 51) {
        row = 0;
    } else if (row > 10 || kind >= 200) {
        row = 2;
    }
    return (female ? kFemalePlacement : kMalePlacement)[row];
}

float PreviewScale(uint8_t sex, uint8_t bodySize) {
    if (bodySize > 4) {
        return 1.0f;
    }
    static constexpr float kFemale[5] = {80, 90, 100, 110, 120};
    static constexpr float kMale[5] = {100, 110, 120, 130, 140};
    const float height = (sex == 0 ? kFemale : kMale)[bodySize];
    return height / (sex == 1 ? 110.0f : 90.0f);
}

// Cuts the path at the first ".an" and puts ".png" there, so "cap.ani" becomes
// "UI/Item2D_Pack/cap.png". A name without ".an" gives an empty string, which OnInitDialog takes
// to mean there is no picture.
std::string FlatPictureName(const std::string& secondName) {
    std::string path = "UI/Item2D_Pack/" + secondName;
    const std::size_t at = path.find(".an");
    if (at == std::string::npos) {
        return {};
    }
    return path.substr(0, at) + ".png";
}

} // namespace wardrobe

namespace {

constexpr const char* kWardrobeFolder = "UI_Mini/WardRobeDlg/";
constexpr float kWardrobeNear = 5.0f;
constexpr float kWardrobeFar = 750000.0f;

std::unique_ptr<plat::canvas::Image> WardrobePicture(const char* name) {
    return LoadPackImage((std::string(kWardrobeFolder) + name).c_str());
}

// The handle becomes 0 even when the texture manager is already gone, so a second call does
// nothing.
void ReleaseTextureHandle(uint32_t& handle) {
    if (handle != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(handle);
    }
    handle = 0;
}

void ReleaseSurfaceRef(IDirect3DSurface9*& surface) {
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

// GetSurfaceLevel adds a reference, so the caller must release the surface. Null means there is no
// handle, manager or texture.
IDirect3DSurface9* SurfaceOf(uint32_t handle) {
    IDirect3DSurface9* surface = nullptr;
    if (handle != 0 && g_pTextureMgr != nullptr) {
        if (IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(handle)) {
            texture->GetSurfaceLevel(0, &surface);
        }
    }
    return surface;
}

// The flag chooses between the item's two model names; the avatar wears the first, the mannequins
// the second. Null covers an unknown item as well as an empty name. A model that is returned must
// be released by the caller.
CModel* DressModel(int32_t item, bool second) {
    DressEntry entry;
    if (g_pResourceMgr == nullptr || !GetDressTable().Find(item, &entry)) {
        return nullptr;
    }
    const std::string& name = second ? entry.displayModelName : entry.modelName;
    return name.empty() ? nullptr : g_pResourceMgr->GetModel(name.c_str());
}

// SetPart is called even when no model was found, so the slot is then given null. The reference
// from DressModel is dropped only after SetPart has had the model.
void PutOn(CAvatar* avatar, int slot, int32_t item, bool second) {
    CModel* model = DressModel(item, second);
    avatar->SetPart(slot, model, IsGlowItem(item) ? 1 : 0);
    if (model != nullptr) {
        model->Release();
    }
}

plat::canvas::TextStyle BlackText12() {
    plat::canvas::TextStyle style;
    style.points = 12.0;
    style.colour = 0xFF000000u;
    return style;
}

} // namespace

CWardRobeDlg::CWardRobeDlg() : CModelessDialog(kWidth, kHeight) {}

CWardRobeDlg::~CWardRobeDlg() {
    // The core is told first, so that it no longer points at a dialog that is being taken apart.
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->SetWardrobe(nullptr);
    }
    ReleasePreview(false);
    delete m_preview;
    m_preview = nullptr;
    // Only a receiver that was added is removed. Left in the list, it would call into a destroyed
    // dialog on the next message.
    if (m_handlerAdded && g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->m_receivers.Remove(
            MakeMemberDelegate(this, &CWardRobeDlg::OnNetDelivery));
    }
}

// Frees the textures and the avatar while the dialog itself lives on. Handles and pointers are
// cleared, so the destructor can repeat the same steps, and RenderPreview finds no avatar and
// drops its picture.
void CWardRobeDlg::Teardown() {
    ReleasePreview(false);
    delete m_preview;
    m_preview = nullptr;
}

// The range test has to stay on the left: it keeps an id outside the flat range from indexing
// m_flat.
bool CWardRobeDlg::HasFlatPicture(int32_t itemId) const {
    return wardrobe::IsFlatItem(itemId) && m_flat[itemId - wardrobe::kFirstFlat] != nullptr;
}

// Null means either an index out of range or an item with no rendered picture, such as a flat one.
const plat::canvas::Image* CWardRobeDlg::Icon(int index) const {
    return index >= 0 && index < wardrobe::kIconCount ? m_icons[index].get() : nullptr;
}

bool CWardRobeDlg::OnInitDialog() {
    m_mainBg = WardrobePicture("WardRobe_MainBg.png");
    m_avatarBg = WardrobePicture("WardRobe_AvtBg.png");
    m_cellsBg = WardrobePicture("WardRobe_WardRobeBg.png");
    m_pageBg = WardrobePicture("WardRobe_PageBg.png");
    m_dialogBg = WardrobePicture("WardRobe_Bg.png");
    m_cellBack = WardrobePicture("WardRobe_Back_Normal.png");
    m_cellFrame = WardrobePicture("WardRobe_Fore_Normal.png");
    m_cellHover = WardrobePicture("WardRobe_Back_Select.png");
    // An item missing from the dress table, or one without a usable name, leaves its entry null;
    // its cell is then drawn with just the background and frame.
    for (int i = 0; i < 12; ++i) {
        DressEntry entry;
        if (GetDressTable().Find(wardrobe::kFirstFlat + i, &entry)) {
            const std::string name = wardrobe::FlatPictureName(entry.displayModelName);
            if (!name.empty()) {
                m_flat[i] = LoadPackImage(name.c_str());
            }
        }
    }
    const struct {
        COwnerDrawButton* button;
        int id;
        const char* skin;
        int x, y;
    } buttons[] = {{&m_prev, IDC_PREV, "WardRobe_Pre", 306, 242},
                   {&m_next, IDC_NEXT, "WardRobe_Next", 373, 242},
                   {&m_close, IDC_CLOSE, "WardRobe_Close", 373, 15},
                   {&m_ok, IDC_OK, "WardRobe_OK", 245, 239}};
    for (const auto& b : buttons) {
        AddControl(b.button, b.id);
        // Images come before the size query, because each button's window takes its width and
        // height from its picture.
        b.button->LoadImages((std::string(kWardrobeFolder) + b.skin).c_str(), "png",
                             COwnerDrawButton::Push);
        int w = 0, h = 0;
        b.button->GetImageSize(&w, &h);
        b.button->MoveWindow(b.x, b.y, w, h);
    }
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->m_receivers.Append(
            MakeMemberDelegate(this, &CWardRobeDlg::OnNetDelivery));
        m_handlerAdded = true;
    }
    // Building the preview switches render targets, so the current one is kept here and put back
    // afterwards. It comes with a reference, which the Release below returns.
    IDirect3DSurface9* saved = nullptr;
    if (g_pRenderSysD3D != nullptr) {
        g_pRenderSysD3D->GetRenderTarget(0, &saved);
    }
    // The targets must exist before BuildPreview, which renders at once; RenderAvatarInto refuses
    // a null target, and every picture would be missing.
    CreatePreviewTargets(false);
    BuildPreview();
    if (saved != nullptr) {
        g_pRenderSysD3D->SetRenderTarget(0, saved);
        saved->Release();
    }
    plat::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs);
    plat::SetWindowTitle(GetSafeHwnd(), "Zazevav_WardRobe");
    // The core gets its pointer last, once the pictures, textures and avatar have been set up.
    if (CDancerCore* core = CDancerCore::GetInstance()) {
        core->SetWardrobe(this);
    }
    return true;
}

// With targetsOnly, makes just the two render targets. Direct3D 9 keeps such textures in the
// default pool and loses them on a device reset, so they can be made again without the rest.
// ReleasePreview takes the same flag.
void CWardRobeDlg::CreatePreviewTargets(bool targetsOnly) {
    if (g_pTextureMgr == nullptr || g_pRenderSysD3D == nullptr) {
        return;
    }
    g_pTextureMgr->CreateTexture(&m_target1Handle, "WardRobeTarget1", 142, 191,
                                 TEXKIND_RENDERTARGET, D3DFMT_A8R8G8B8);
    g_pTextureMgr->CreateTexture(&m_target2Handle, "WardRobeTarget2", wardrobe::kCellWidth,
                                 wardrobe::kCellHeight, TEXKIND_RENDERTARGET, D3DFMT_A8R8G8B8);
    m_target1 = SurfaceOf(m_target1Handle);
    m_target2 = SurfaceOf(m_target2Handle);
    if (targetsOnly) {
        return;
    }
    // Has the size and format of the first target, because GetRenderTargetData copies only between
    // surfaces that match in both. The icon textures match the second target for the same reason.
    g_pTextureMgr->CreateTexture(&m_avatarTexture, "WardRobeAvatar", 142, 191, TEXKIND_DYNAMIC,
                                 D3DFMT_A8R8G8B8);
    for (int i = 0; i < wardrobe::kIconCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "WardRobeNo%d", i);
        g_pTextureMgr->CreateTexture(&m_iconTextures[i], name, wardrobe::kCellWidth,
                                     wardrobe::kCellHeight, TEXKIND_DYNAMIC, D3DFMT_A8R8G8B8);
    }
}

void CWardRobeDlg::ReleasePreview(bool targetsOnly) {
    if (m_savedTarget != nullptr) {
        if (g_pRenderSysD3D != nullptr) {
            g_pRenderSysD3D->SetRenderTarget(0, m_savedTarget);
        }
        ReleaseSurfaceRef(m_savedTarget);
    }
    // Surfaces go before their textures: in Direct3D 9 a reference to a texture's surface keeps
    // the whole texture alive.
    ReleaseSurfaceRef(m_target1);
    ReleaseSurfaceRef(m_target2);
    ReleaseTextureHandle(m_target1Handle);
    ReleaseTextureHandle(m_target2Handle);
    if (targetsOnly) {
        return;
    }
    ReleaseTextureHandle(m_avatarTexture);
    for (uint32_t& handle : m_iconTextures) {
        ReleaseTextureHandle(handle);
    }
}

// Draws the avatar into the target, copies the result into the texture behind readHandle and turns
// it into a canvas image. The width and height must be those of both surfaces. The kind matters
// only for a mannequin. On failure it returns false and leaves out as it was, so a caller that
// wants the old picture gone must clear it. Direct3D 9 does not nest scenes, so call it outside
// one.
bool CWardRobeDlg::RenderAvatarInto(IDirect3DSurface9* target, CAvatar* avatar, bool mannequin,
                                    uint32_t kind, uint32_t readHandle, int width, int height,
                                    std::unique_ptr<plat::canvas::Image>& out) {
    // A target or texture that could not be made (handle 0) is never used.
    if (g_pRenderSysD3D == nullptr || target == nullptr || avatar == nullptr || readHandle == 0) {
        return false;
    }
    IDirect3DSurface9* saved = nullptr;
    g_pRenderSysD3D->GetRenderTarget(0, &saved);
    g_pRenderSysD3D->SetRenderTarget(0, target);
    bool drawn = false;
    if (g_pRenderSysD3D->BeginScene()) {
        // Clearing to 0 leaves alpha 0 wherever the figure does not cover, so the picture has no
        // backdrop of its own.
        g_pRenderSysD3D->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 up(0, 1, 0);
        if (mannequin) {
            // From 220 units away, the 45-degree view spans about 182 units at the origin. At
            // scale 10 that is some 18 units of the body, which is how one garment fills a cell.
            const D3DXVECTOR3 eye(0, 0, -220), at(0, 0, 0);
            D3DXMatrixLookAtLH(&view, &eye, &at, &up);
            // The whole figure magnified as a node, its body left as built.
            const wardrobe::Placement place = wardrobe::MannequinPlacement(kind);
            avatar->SetScaleXYZ(place.scale, place.scale, place.scale);
            avatar->SetPositionXYZ(0, place.y, 0);
            avatar->UpdateTransform(true);
        } else {
            // Eye and aim are both at height 31, 85 units away. The view there spans about 70
            // units, roughly from -4 to 66, which takes in the whole figure.
            const D3DXVECTOR3 eye(0, 31, -85), at(0, 31, 0);
            D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        }
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4,
                                   static_cast<float>(width) / static_cast<float>(height), kWardrobeNear,
                                   kWardrobeFar);
        // At the end only the render target is put back. The matrices and lighting stay as set
        // here, so later drawing has to set its own.
        g_pRenderSysD3D->SetViewMatrix(&view);
        g_pRenderSysD3D->SetProjectionMatrix(&projection);
        g_pRenderSysD3D->EnableLighting();
        avatar->Render();
        g_pRenderSysD3D->EndScene();
        drawn = true;
    }
    IDirect3DSurface9* read = drawn ? SurfaceOf(readHandle) : nullptr;
    D3DLOCKED_RECT locked;
    // Each step runs only if the one before succeeded, so pixels are read only from a locked
    // surface. A failed copy, as with a lost device, ends in the else branch.
    if (read != nullptr &&
        SUCCEEDED(g_pRenderSysD3D->GetDevice()->GetRenderTargetData(target, read)) &&
        SUCCEEDED(read->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
        // Copied row by row because the surface's pitch may be wider than the picture. A row of
        // 142 pixels takes 568 bytes; with a pitch of 576, row 2 would start at byte 1152 in the
        // surface but at 1136 in the packed buffer.
        for (int y = 0; y < height; ++y) {
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width,
                        static_cast<const uint8_t*>(locked.pBits) +
                            static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                        static_cast<std::size_t>(width) * 4);
        }
        read->UnlockRect();
        out = plat::canvas::ImageFromArgb(width, height, pixels.data());
    } else {
        drawn = false;
    }
    ReleaseSurfaceRef(read);
    if (saved != nullptr) {
        g_pRenderSysD3D->SetRenderTarget(0, saved);
        saved->Release();
    }
    return drawn;
}

// Starts afresh from the core's player record: a new avatar, new icons and the first page. Without
// a core, nothing changes. The avatar and the icons do not depend on each other, so the icons are
// still made when the avatar fails to load.
void CWardRobeDlg::BuildPreview() {
    CDancerCore* core = CDancerCore::GetInstance();
    if (core == nullptr) {
        return;
    }
    const zaz::CPlayerInfo& record = core->GetPlayerInfo();
    m_previewScale = wardrobe::PreviewScale(record.sex, record.bodySize);
    delete m_preview;
    m_preview = nullptr;
    if (g_pResourceMgr != nullptr) {
        SetCurrentArc("Datas\\Avatar.bin");
        try {
            CSkeleton* skeleton =
                g_pResourceMgr->GetSkeleton(record.sex == 1 ? "male.hrc" : "female.hrc");
            m_preview = CAvatar::Create(skeleton);
            // The skeleton's reference is given back once the avatar has been created from it.
            if (skeleton != nullptr) {
                skeleton->Release();
            }
            if (m_preview != nullptr) {
                for (int slot = 0; slot < zaz::kPartSlots; ++slot) {
                    // Empty slots can be skipped because this avatar is new; RedressPreview works
                    // on a dressed one and has to clear them.
                    if (record.equippedItems[slot] != kEmptyItem) {
                        PutOn(m_preview, slot, record.equippedItems[slot], false);
                    }
                }
                m_preview->SetBodySize(1.0f, m_previewScale);
                m_preview->SetSkinTone(record.skinTone, record.sex);
                // Takes a first picture now, so there is something to paint before the timer's
                // first tick.
                RenderAvatarInto(m_target1, m_preview, false, 0, m_avatarTexture, 142, 191,
                                 m_avatarPicture);
                m_preview->GetAnimPlayer()->SetSpeed(0.03f);
                if (zaz::CMotionLibrary* motions = zaz::CMotionLibrary::GetInstance()) {
                    if (CMotion* motion = motions->GetRandomMotion(0, record.sex == 1)) {
                        m_preview->PlayMotion(motion, 1, true, 0, 0);
                    }
                }
            }
        } catch (const CZorException&) {
            // A model that fails to load drops the whole avatar, not just one garment; later
            // drawing then leaves the background bare.
            delete m_preview;
            m_preview = nullptr;
        }
    }
    // Icons are stored by position in the owned list, not by item id, so old ones could show the
    // wrong item.
    for (auto& icon : m_icons) {
        icon.reset();
    }
    const int owned = core->GetOwnedItemCount();
    // Pictures exist for the first 192 owned items only.
    for (int i = 0; i < std::min(owned, wardrobe::kIconCount); ++i) {
        const zaz::OwnedItem* item = core->GetOwnedItem(i);
        const auto id = static_cast<int32_t>(item->itemId);
        if (!wardrobe::IsFlatItem(id)) {
            RenderIcon(i, id);
        }
    }
    // The start counts items from 0 and the number counts pages from 1, so the number is always
    // start / 6 + 1.
    m_pageStart = 0;
    m_pageNumber = 1;
    UpdatePages();
}

// Puts the item on a temporary mannequin and pictures it. All icons share the second target, which
// works because each is read into its own texture before the next is drawn. If the item, texture
// or target is missing, the icon stays null.
void CWardRobeDlg::RenderIcon(int index, int32_t itemId) {
    DressEntry entry;
    if (g_pResourceMgr == nullptr || !GetDressTable().Find(itemId, &entry) ||
        m_iconTextures[index] == 0 || m_target2 == nullptr) {
        return;
    }
    const uint32_t kind = entry.partKind;
    SetCurrentArc("Datas\\Avatar.bin");
    try {
        CSkeleton* skeleton = g_pResourceMgr->GetSkeleton(wardrobe::MannequinSkeleton(kind));
        CAvatar* mannequin = CAvatar::Create(skeleton);
        if (skeleton != nullptr) {
            skeleton->Release();
        }
        if (mannequin == nullptr) {
            return;
        }
        PutOn(mannequin, wardrobe::MannequinSlot(kind), itemId, true);
        RenderAvatarInto(m_target2, mannequin, true, kind, m_iconTextures[index],
                         wardrobe::kCellWidth, wardrobe::kCellHeight, m_icons[index]);
        // The picture is a copy of the pixels by now, so the mannequin is no longer needed.
        delete mannequin;
    } catch (const CZorException&) {
        // A failed load costs only this icon; the loop in BuildPreview carries on with the next
        // item.
        m_icons[index].reset();
    }
}

// Changes the clothes and skin tone of the existing avatar, leaving its body size and motion
// alone. An avatar that was dropped after a failed load is not rebuilt here.
void CWardRobeDlg::RedressPreview() {
    CDancerCore* core = CDancerCore::GetInstance();
    if (core == nullptr || m_preview == nullptr) {
        return;
    }
    const zaz::CPlayerInfo& record = core->GetPlayerInfo();
    SetCurrentArc("Datas\\Avatar.bin");
    try {
        for (int slot = 0; slot < zaz::kPartSlots; ++slot) {
            const int32_t item = record.equippedItems[slot];
            if (item != kEmptyItem) {
                PutOn(m_preview, slot, item, false);
            } else {
                // Clears the slot, or a garment that was taken off would stay on the avatar.
                m_preview->WearItem(slot, 0, 0);
            }
        }
        m_preview->SetSkinTone(record.skinTone, record.sex);
    } catch (const CZorException&) {
        delete m_preview;
        m_preview = nullptr;
    }
    Invalidate();
}

void CWardRobeDlg::UpdatePages() {
    CDancerCore* core = CDancerCore::GetInstance();
    const int owned = core != nullptr ? core->GetOwnedItemCount() : 0;
    // Rounds up: 6 items give 11 / 6 = 1 page, 7 give 12 / 6 = 2. With none, max keeps the counter
    // at 1.
    m_pageCount = std::max(1, (owned + 5) / 6);
}

void CWardRobeDlg::OnNetDelivery(CMsg* msg) {
    if (msg != nullptr) {
        OnNetMessage(*msg);
    }
}

// On 2001 the page count and clothes are read from the core, not from the message, so the core
// must have updated its record by then.
void CWardRobeDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 2001) {
        UpdatePages();
        RedressPreview();
    } else if (msg.GetID() == 7003) {
        // A copy is sent under the new id, so the received message stays unchanged for its other
        // readers.
        CMsg again = msg;
        again.ID(7000);
        if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
            g_pKernel->GetNetHandler()->SendMsg(again, 1, 0);
        }
    }
}

// The item is the page's start plus the cell: cell 4 on the second page is 6 + 4 = item 10. An
// empty cell gives null and sends nothing. The avatar is not touched here; it changes when 2001
// arrives.
void CWardRobeDlg::OnDoubleClick(int x, int y) {
    const int cell = wardrobe::CellAt(x, y);
    CDancerCore* core = CDancerCore::GetInstance();
    if (cell < 0 || core == nullptr) {
        return;
    }
    const zaz::OwnedItem* item = core->GetOwnedItem(m_pageStart + cell);
    if (item == nullptr) {
        return;
    }
    CMsg msg;
    msg.ID(7002) << item->bagSlot;
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, 1, 0);
    }
}

int64_t CWardRobeDlg::WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) {
    // Each half is cast to a signed 16-bit number, so a position left of or above the window stays
    // negative: 0xFFFF becomes -1, not 65535.
    const int x = static_cast<int16_t>(lParam & 0xFFFF);
    const int y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    if (msg == plat::WM_MOUSEMOVE) {
        // Only remembers the cell; the highlight appears with the next repaint. The base class
        // still gets every message.
        m_hoverCell = wardrobe::CellAt(x, y);
    } else if (msg == plat::WM_MOUSELEAVE) {
        m_hoverCell = -1;
    } else if (msg == plat::WM_LBUTTONDBLCLK && wardrobe::CellAt(x, y) >= 0) {
        OnDoubleClick(x, y);
    }
    return CModelessDialog::WindowProc(msg, wParam, lParam);
}

void CWardRobeDlg::OnCommand(int id) {
    CDancerCore* core = CDancerCore::GetInstance();
    const int owned = core != nullptr ? core->GetOwnedItemCount() : 0;
    switch (id) {
    case IDC_CLOSE:
    case IDC_OK:
        // Hides the dialog without destroying it, so its page and pictures are still there when it
        // is shown again.
        ShowWindow(false);
        break;
    case IDC_PREV:
        if (m_pageStart >= 6) {
            --m_pageNumber;
            m_pageStart -= 6;
            Invalidate();
        }
        break;
    case IDC_NEXT:
        // Moves on only if an item lies beyond this page. With 12 items, the second page starts at
        // 6 and 6 + 6 < 12 fails, so it is the last; a 13th item would allow a third.
        if (m_pageStart + 6 < owned) {
            ++m_pageNumber;
            m_pageStart += 6;
            Invalidate();
        }
        break;
    default:
        break;
    }
}

void CWardRobeDlg::OnTimer(uint32_t id) {
    // A hidden wardrobe draws nothing; showing it repaints.
    if (id != kTimerId || !IsWindowVisible()) {
        return;
    }
    RenderPreview();
    Invalidate();
}

// Timer ticks are skipped while the dialog is hidden, so the picture is out of date; this renews
// it without waiting for the next tick.
void CWardRobeDlg::OnShown() {
    RenderPreview();
    Invalidate();
}

void CWardRobeDlg::RenderPreview() {
    if (m_preview == nullptr) {
        m_avatarPicture.reset();
        return;
    }
    // Brings the figure's transforms up to date before it is drawn.
    m_preview->UpdateTransform(false);
    std::unique_ptr<plat::canvas::Image> picture;
    // A lost device leaves the background alone.
    if (RenderAvatarInto(m_target1, m_preview, false, 0, m_avatarTexture, 142, 191, picture)) {
        m_avatarPicture = std::move(picture);
    } else {
        m_avatarPicture.reset();
    }
}

// Cells count as client area, so mouse moves and double-clicks there reach WindowProc as client
// messages. Elsewhere the window acts as its own caption and can be dragged.
int64_t CWardRobeDlg::OnHitTest(int x, int y) {
    return wardrobe::CellAt(x, y) >= 0 ? plat::HTCLIENT : HTCAPTION;
}

void CWardRobeDlg::DrawItemCells(plat::canvas::ICanvas& canvas) {
    CDancerCore* core = CDancerCore::GetInstance();
    if (core == nullptr) {
        return;
    }
    // Goes negative when the list has shrunk to before this page, for instance 5 items with a
    // start of 6 give -1; the loop then draws nothing and asks for no item.
    const int cells = std::min(wardrobe::kCells, core->GetOwnedItemCount() - m_pageStart);
    static constexpr int kLeft[wardrobe::kCells] = {185, 256, 327, 185, 256, 327};
    static constexpr int kTop[wardrobe::kCells] = {60, 60, 60, 146, 146, 146};
    const zaz::CPlayerInfo& record = core->GetPlayerInfo();
    for (int c = 0; c < cells; ++c) {
        const int index = m_pageStart + c;
        const zaz::OwnedItem* item = core->GetOwnedItem(index);
        const auto id = static_cast<int32_t>(item->itemId);
        const int x = kLeft[c], y = kTop[c];
        canvas.DrawImage(m_cellBack.get(), x, y);
        if (wardrobe::IsFlatItem(id)) {
            const plat::canvas::Image* flat = m_flat[id - wardrobe::kFirstFlat].get();
            if (flat != nullptr) {
                // Flat pictures are scaled to the cell, whatever their size. Rendered icons
                // already have the cell's size and are drawn as they are.
                canvas.DrawImage(flat, {x, y, wardrobe::kCellWidth, wardrobe::kCellHeight},
                                 {0, 0, flat->Width(), flat->Height()});
            }
        } else if (index < wardrobe::kIconCount && m_icons[index] != nullptr) {
            canvas.DrawImage(m_icons[index].get(), x, y);
        }
        // Compares item ids, so two owned copies of an equipped item both count as worn.
        const bool worn = std::find(std::begin(record.equippedItems),
                                    std::end(record.equippedItems), id) !=
                          std::end(record.equippedItems);
        // The cell under the mouse comes before a worn one, and a worn one before the plain frame.
        // This layer is drawn last, over the item.
        const plat::canvas::Image* frame =
            c == m_hoverCell ? m_cellHover.get() : worn ? m_cellBack.get() : m_cellFrame.get();
        canvas.DrawImage(frame, x, y);
    }
}

// The current page and the page count are drawn as two separate texts at fixed places, x 338 and x
// 359, so a longer page number does not push the count along.
void CWardRobeDlg::DrawPageCounter(plat::canvas::ICanvas& canvas) {
    char text[16];
    const plat::canvas::TextStyle style = BlackText12();
    std::snprintf(text, sizeof text, "%d", m_pageNumber);
    canvas.DrawTextAt(text, 335 + 3, 239 + 4, style);
    std::snprintf(text, sizeof text, "%d", m_pageCount);
    canvas.DrawTextAt(text, 335 + 24, 239 + 4, style);
}

// Paints from back to front. Without an avatar picture, that part of the background stays bare.
void CWardRobeDlg::OnPaint(plat::canvas::ICanvas& canvas) {
    canvas.DrawImage(m_dialogBg.get(), {0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight});
    if (m_avatarPicture != nullptr) {
        canvas.DrawImage(m_avatarPicture.get(), 12, 52);
    }
    DrawItemCells(canvas);
    DrawPageCounter(canvas);
}
