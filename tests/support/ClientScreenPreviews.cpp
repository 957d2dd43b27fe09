// Previews and edit fields of a client frame: each preview's model drawn alone into a
// target of the screen's size, to see which pixels of its viewport it fills; each edit
// field's inside against what lies just around it.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "platform/gfx/D3d9.h"
#include "system/RenderSysD3D.h"
#include "tests/support/ClientScreen.h"
#include "tests/support/FieldColours.h"

namespace test::screen {
namespace {

// Every shown control of the interface, screens and layers, each once.
void EachShownControl(const std::function<void(Ctl2D::CCtlBase&)>& visit) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    std::set<Ctl2D::CCtlBase*> seen;
    const std::function<void(Ctl2D::CCtlBase*)> walk = [&](Ctl2D::CCtlBase* c) {
        for (; c != nullptr; c = c->GetNextSibling()) {
            if (!seen.insert(c).second || !c->IsShown()) {
                continue;
            }
            visit(*c);
            walk(c->GetFirstChild());
        }
    };
    for (int i = 0; i < CZorUIMgr::kScreens; ++i) {
        if (Ctl2D::CCtlBase* s = g_pZorUIMgr->GetScreen(static_cast<uint32_t>(i))) {
            walk(s->GetFirstChild());
        }
    }
    for (int i = 0; i < CZorUIMgr::kLayers; ++i) {
        if (Ctl2D::CCtlBase* l = g_pZorUIMgr->GetLayer(static_cast<uint32_t>(i))) {
            walk(l->GetFirstChild());
        }
    }
}

ScreenRect ScreenRectOf(const Ctl2D::CCtlBase& c) {
    RECT r{0, 0, c.Width(), c.Height()};
    c.RectToScreen(&r);
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}

std::string WhatPreview(const Ctl2D::CCtlAvtShow& show) {
    const uint32_t item = show.GetShownItem();
    std::string what = show.GetName().empty() ? "a preview" : "preview \"" + show.GetName() + "\"";
    if (item != Ctl2D::CCtlAvtShow::kNoItem) {
        what += " of item " + std::to_string(item);
    }
    return what;
}

// A target of the screen's size to draw models alone into.
class AloneTarget {
public:
    AloneTarget(IDirect3DDevice9* device, uint32_t width, uint32_t height)
        : m_device(device), m_width(width), m_height(height), m_reader(device, width, height) {
        if (device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &m_texture) == D3D_OK) {
            m_texture->GetSurfaceLevel(0, &m_surface);
        }
    }
    ~AloneTarget() {
        if (m_surface != nullptr) {
            m_surface->Release();
        }
        if (m_texture != nullptr) {
            m_texture->Release();
        }
    }
    AloneTarget(const AloneTarget&) = delete;
    AloneTarget& operator=(const AloneTarget&) = delete;

    // The pixels of the viewport the model changes from the key colour; empty: none.
    ScreenRect Drawn(CUIDrawList& list, const DrawnModel& m) {
        ScreenRect box{0, 0, 0, 0};
        if (m_surface == nullptr || g_pRenderSysD3D == nullptr) {
            return box;
        }
        constexpr uint32_t kKey = 0xFFFF00FFu;
        IDirect3DSurface9* before = nullptr;
        m_device->GetRenderTarget(0, &before);
        g_pRenderSysD3D->SetRenderTarget(0, m_surface);
        m_device->BeginScene();
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kKey, 1.0f, 0);
        const bool batching = list.IsBatching();
        list.SetBatching(false);
        list.AddModel(m.viewport, m.depth, m.model);
        list.SetBatching(batching);
        m_device->EndScene();
        std::vector<uint32_t> pixels;
        const bool read = m_reader.Read(&pixels);
        g_pRenderSysD3D->SetRenderTarget(0, before);
        if (before != nullptr) {
            before->Release();
        }
        if (!read) {
            return box;
        }
        const RECT& v = m.viewport;
        bool any = false;
        for (int y = std::max<int>(v.top, 0); y < std::min<int>(v.bottom, static_cast<int>(m_height)); ++y) {
            for (int x = std::max<int>(v.left, 0); x < std::min<int>(v.right, static_cast<int>(m_width)); ++x) {
                if ((pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF) == (kKey & 0xFFFFFF)) {
                    continue;
                }
                if (!any) {
                    box = ScreenRect{x, y, x + 1, y + 1};
                    any = true;
                }
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
        return box;
    }

private:
    IDirect3DDevice9* m_device;
    uint32_t m_width, m_height;
    TargetReader m_reader;
    IDirect3DTexture9* m_texture = nullptr;
    IDirect3DSurface9* m_surface = nullptr;
};

} // namespace

void ReadPreviews(const Frame& frame, const Watched& watched, ScreenAccount& account) {
    CUIDrawList* list = CUIDrawList::Instance();
    if (list == nullptr || watched.models.empty()) {
        return;
    }
    std::vector<Ctl2D::CCtlAvtShow*> shows;
    EachShownControl([&](Ctl2D::CCtlBase& c) {
        if (auto* show = dynamic_cast<Ctl2D::CCtlAvtShow*>(&c)) {
            shows.push_back(show);
        }
    });
    AloneTarget alone(frame.device, frame.width, frame.height);
    for (const DrawnModel& m : watched.models) {
        const ScreenRect viewport{m.viewport.left, m.viewport.top, m.viewport.right,
                                  m.viewport.bottom};
        Ctl2D::CCtlAvtShow* show = nullptr;
        for (Ctl2D::CCtlAvtShow* s : shows) {
            float x = 0, y = 0;
            s->LocalToScreen(&x, &y);
            if (std::abs(static_cast<int>(x) - viewport.left) <= 1 &&
                std::abs(static_cast<int>(y) - viewport.top) <= 1) {
                show = s;
            }
        }
        if (show == nullptr || show->GetPicture() != nullptr) {
            continue; // a model that is no preview (the 3-D notes), or one a picture stands for
        }
        ShownPreview p;
        p.what = WhatPreview(*show);
        p.viewport = viewport;
        p.cell = viewport;
        // The picture it stands in: the smallest drawn before it that holds its middle and
        // is not much larger than it (a window or a dialog's back is no cell).
        const int cx = (viewport.left + viewport.right) / 2, cy = (viewport.top + viewport.bottom) / 2;
        long best = 0;
        for (const DrawnQuad& q : watched.quads) {
            const long area = static_cast<long>(q.rect.Width()) * q.rect.Height();
            const long own = static_cast<long>(viewport.Width()) * viewport.Height();
            if (q.order > m.order || q.alpha == 0 || cx < q.rect.left || cx >= q.rect.right ||
                cy < q.rect.top || cy >= q.rect.bottom || area * 10 < own * 8 || area > own * 3) {
                continue;
            }
            if (best == 0 || area < best) {
                best = area;
                p.cell = q.rect;
            }
        }
        // Previews of one shop body share its skeleton, whose bones hold the placement of
        // the preview drawn last: this one's are put back before its model is drawn alone.
        show->PlaceRoot();
        p.drawn = alone.Drawn(*list, m);
        account.previews.push_back(p);
    }
}

void ReadFields(const Picture& shown, ScreenAccount& account) {
    std::vector<Ctl2D::CCtlEdit*> edits;
    EachShownControl([&](Ctl2D::CCtlBase& c) {
        if (auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(&c)) {
            edits.push_back(edit);
        }
    });
    const int w = static_cast<int>(shown.width), h = static_cast<int>(shown.height);
    for (Ctl2D::CCtlEdit* edit : edits) {
        const ScreenRect r = ScreenRectOf(*edit);
        if (r.Empty() || r.right <= 0 || r.bottom <= 0 || r.left >= w || r.top >= h) {
            continue;
        }
        account.fields.push_back(FieldColours(
            shown, account.texts, r,
            edit->GetName().empty() ? "an edit field" : "edit field \"" + edit->GetName() + "\""));
    }
}

} // namespace test::screen
