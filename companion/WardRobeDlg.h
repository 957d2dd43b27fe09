// The wardrobe: the owned items six at a time, each as a picture (rendered once on a
// mannequin, or flat for the items 1421-1432), beside a turning 3-D preview of the
// account's avatar; a double click on a picture puts the item on or takes it off (7002),
// the server's answer asks for the items again (7003 -> 7000).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "companion/ModelessDialog.h"
#include "companion/OwnerDrawButton.h"

class CAvatar;
class CMsg;
class IDirect3DSurface9;

namespace wardrobe {

constexpr int kCellWidth = 65;
constexpr int kCellHeight = 81;
constexpr int kCells = 6;
constexpr int kIconCount = 192;
constexpr int32_t kFirstFlat = 1421;
constexpr int32_t kLastFlat = 1432;

struct Placement {
    float scale;
    float y;
};

// The cell under a point of the dialog (both edges included), or -1.
int CellAt(int x, int y);
bool IsFlatItem(int32_t itemId);
// The mannequin's skeleton by part kind.
const char* MannequinSkeleton(uint32_t kind);
// The slot the item's model takes on the mannequin.
int MannequinSlot(uint32_t kind);
// Scale and height of the mannequin by kind (star face takes the face's row, kinds
// without a row the coat's).
Placement MannequinPlacement(uint32_t kind);
// The preview's body scale: heights by index, per height 110 (male) or 90 (female); an
// index above 4 scales 1.0 as the dancer's does.
float PreviewScale(uint8_t sex, uint8_t bodySize);
// "UI/Item2D_Pack/<stem>_.png" from a second name "<stem>_.an"; "" without ".an".
std::string FlatPictureName(const std::string& secondName);

} // namespace wardrobe

class CWardRobeDlg : public CModelessDialog {
public:
    enum : int { IDC_PREV = 1036, IDC_NEXT = 1038, IDC_CLOSE = 1041, IDC_OK = 1048 };
    static constexpr int kWidth = 410;
    static constexpr int kHeight = 277;
    static constexpr uint32_t kTimerId = 3;
    static constexpr uint32_t kTimerMs = 30;

    CWardRobeDlg();
    ~CWardRobeDlg() override;

    // Lets go of everything of the engine's (before the engine goes).
    void Teardown();
    void CreatePreviewTargets(bool targetsOnly);
    void ReleasePreview(bool targetsOnly);
    void BuildPreview();
    void RedressPreview();
    void OnNetMessage(CMsg& msg);
    void OnCommand(int id) override;
    void OnTimer(uint32_t id) override;
    int64_t WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) override;

    int PageStart() const { return m_pageStart; }
    int PageNumber() const { return m_pageNumber; }
    int PageCount() const { return m_pageCount; }
    int HoverCell() const { return m_hoverCell; }
    CAvatar* GetPreview() const { return m_preview; }
    float PreviewBodyScale() const { return m_previewScale; }
    bool HasFlatPicture(int32_t itemId) const;
    bool HasIcon(int index) const { return Icon(index) != nullptr; }
    // The picture rendered for owned item index (65 x 81), or null.
    const plat::canvas::Image* Icon(int index) const;
    // The avatar picture (142 x 191) of the last preview render.
    const plat::canvas::Image* AvatarPicture() const { return m_avatarPicture.get(); }

protected:
    bool OnInitDialog() override;
    void OnPaint(plat::canvas::ICanvas& canvas) override;
    int64_t OnHitTest(int x, int y) override;
    void OnShown() override;

private:
    void OnNetDelivery(CMsg* msg);
    void RenderPreview();
    void DrawItemCells(plat::canvas::ICanvas& canvas);
    void DrawPageCounter(plat::canvas::ICanvas& canvas);
    void RenderIcon(int index, int32_t itemId);
    bool RenderAvatarInto(IDirect3DSurface9* target, CAvatar* avatar, bool mannequin,
                          uint32_t kind, uint32_t readHandle, int width, int height,
                          std::unique_ptr<plat::canvas::Image>& out);
    void OnDoubleClick(int x, int y);
    void UpdatePages();

    std::unique_ptr<plat::canvas::Image> m_mainBg, m_avatarBg, m_cellsBg, m_pageBg, m_dialogBg,
        m_cellBack, m_cellFrame, m_cellHover;
    std::unique_ptr<plat::canvas::Image> m_flat[12];
    COwnerDrawButton m_prev, m_next, m_close, m_ok;
    CAvatar* m_preview = nullptr;
    float m_previewScale = 1.0f;
    uint32_t m_avatarTexture = 0;
    uint32_t m_iconTextures[wardrobe::kIconCount] = {};
    std::unique_ptr<plat::canvas::Image> m_icons[wardrobe::kIconCount];
    IDirect3DSurface9* m_savedTarget = nullptr;
    IDirect3DSurface9* m_target1 = nullptr;
    IDirect3DSurface9* m_target2 = nullptr;
    uint32_t m_target1Handle = 0;
    uint32_t m_target2Handle = 0;
    std::unique_ptr<plat::canvas::Image> m_avatarPicture;
    int m_pageStart = 0;
    int m_pageNumber = 1;
    int m_pageCount = 1;
    int m_hoverCell = -1;
    bool m_handlerAdded = false;
};
