/*
 * Keeps a button's hover, pressed and checked state and picks the picture that shows it.
 * LoadImages sets the mode and the pictures, and the size, the region and SetCheck depend on it
 * having run. OnMouse changes the state and asks for a repaint, after which Draw takes the picture
 * index from CurrentPicture. A click is reported on release, but a check box already changes on
 * the press.
 */
#include "companion/OwnerDrawButton.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "companion/DataPack.h"
#include "sound/SoundMgr.h"

namespace {

// The sound table's entry 0 ("SE\SE_0001.wav").
constexpr int kClickSound = 0;

int PictureCount(uint32_t mode) {
    switch (mode) {
    case COwnerDrawButton::Push: return 3;
    case COwnerDrawButton::PushWithDisabled: return 4;
    case COwnerDrawButton::Check: return 2;
    default: return 3;
    }
}

} // namespace

void COwnerDrawButton::LoadImages(const char* basePath, const char* extension, uint32_t mode) {
    m_mode = mode;
    // Clears all four slots, so that a mode with fewer pictures keeps none from an earlier load.
    for (auto& p : m_pictures) {
        p.reset();
    }
    const int count = PictureCount(mode);
    for (int i = 0; i < count; ++i) {
        char name[260];
        std::snprintf(name, sizeof name, "%s_%d.%s", basePath, i, extension);
        m_pictures[i] = LoadPackImage(name);
    }
    // The region came from the previous picture 0, so SetRegionFromImage has to be called again
    // after each load.
    m_region = false;
}

void COwnerDrawButton::GetImageSize(int* width, int* height) const {
    const plat::canvas::Image* p = m_pictures[0].get();
    if (width != nullptr) {
        *width = p != nullptr ? p->Width() : 0;
    }
    if (height != nullptr) {
        *height = p != nullptr ? p->Height() : 0;
    }
}

void COwnerDrawButton::SetRegionFromImage() {
    const plat::canvas::Image* shape = m_pictures[0].get();
    if (shape == nullptr) {
        return;
    }
    // From here on HitTest reads picture 0 without a null test, which the return above makes
    // possible.
    m_region = true;
    // The other states are drawn only where picture 0 is not transparent.
    for (int i = 1; i < 4; ++i) {
        const plat::canvas::Image* p = m_pictures[i].get();
        if (p == nullptr) {
            continue;
        }
        std::vector<uint32_t> pixels = p->Pixels();
        for (int y = 0; y < p->Height(); ++y) {
            for (int x = 0; x < p->Width(); ++x) {
                if (shape->AlphaAt(x, y) == 0) {
                    pixels[static_cast<std::size_t>(y) * p->Width() + x] = 0;
                }
            }
        }
        // The new picture is built before the assignment frees the old one, so p may still be read
        // in the arguments.
        m_pictures[i] = std::make_unique<plat::canvas::Image>(p->Width(), p->Height(), std::move(pixels));
    }
    Invalidate();
}

void COwnerDrawButton::SetCheck(int check) {
    if (m_mode != Check) {
        return;
    }
    // Set from code, the check ignores the SetCanUncheck rule and reports no click.
    m_checked = check != 0;
    Repaint();
}

int COwnerDrawButton::CurrentPicture() const {
    int index = 0;
    switch (m_mode) {
    case Push:
        // Without a picture for the disabled state, a disabled button looks like an idle one.
        // Pressed wins over hover.
        index = !IsEnabled() ? 0 : m_pressed ? 2 : m_hover ? 1 : 0;
        break;
    case PushWithDisabled:
        index = !IsEnabled() ? 3 : m_pressed ? 2 : m_hover ? 1 : 0;
        break;
    case Check:
        index = m_checked ? 1 : 0;
        break;
    default:
        index = 0;
        break;
    }
    return m_pictures[index] != nullptr ? index : -1;
}

bool COwnerDrawButton::HitTest(int x, int y) const {
    if (!CSkinControl::HitTest(x, y)) {
        return false;
    }
    // Outside picture 0 counts as transparent, as a region cut from it would.
    return !m_region || m_pictures[0]->AlphaAt(x, y) != 0;
}

void COwnerDrawButton::Draw(plat::canvas::ICanvas& canvas) {
    const int index = CurrentPicture();
    if (index < 0) {
        return;
    }
    const plat::canvas::Image* p = m_pictures[index].get();
    const plat::canvas::Rect& r = GetRect();
    // At its own size, clipped to the button.
    const int w = std::min(p->Width(), r.w);
    const int h = std::min(p->Height(), r.h);
    canvas.DrawImage(p, plat::canvas::Rect{r.x, r.y, w, h}, plat::canvas::Rect{0, 0, w, h});
}

void COwnerDrawButton::Repaint() {
    ++m_repaints;
    Invalidate();
}

void COwnerDrawButton::OnMouse(uint32_t msg, int x, int y) {
    (void)x;
    (void)y;
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
    // Windows sends the second press of a fast pair as a double click; without this case that
    // press would be lost.
    case plat::WM_LBUTTONDBLCLK:
        m_pressed = true;
        if (m_mode == Check) {
            if (m_checked && !m_mayUncheck) {
                // stays checked, not repainted
            } else {
                m_checked = !m_checked;
                Repaint();
            }
        } else {
            Repaint();
        }
        if (m_mode == Push && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(kClickSound, false, 0);
        }
        break;
    case plat::WM_LBUTTONUP: {
        const bool wasPressed = m_pressed;
        // Cleared before the click is reported, so the handler already finds the button released.
        m_pressed = false;
        Repaint();
        // The click: released over the button it went down on.
        if (wasPressed && HitTest(x, y)) {
            NotifyClicked();
        }
        break;
    }
    case plat::WM_MOUSELEAVE:
        // Leaving drops the press: coming back with the mouse button still down and releasing it
        // is no click.
        m_pressed = false;
        m_hover = false;
        Repaint();
        break;
    case plat::WM_MOUSEMOVE:
        if (!m_hover) {
            m_hover = true;
            Repaint();
        }
        break;
    default:
        break;
    }
}
