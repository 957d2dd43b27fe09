// Previews and edit fields of a client frame: each preview's model drawn alone into a
// target of the screen's size, to see which pixels of its viewport it fills; each edit
// field's inside against what lies just around it.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "platform/gfx/D3d9.h"
#include "system/ModelInstance.h"
#include "system/RenderSysD3D.h"
#include "tests/support/ClientScreen.h"
#include "tests/support/FieldColours.h"

namespace test::screen {
namespace {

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

// Models drawn alone, each into a target of the screen's size.
class AloneTarget {
public:
    AloneTarget(AsideTarget& target, uint32_t width, uint32_t height)
        : m_width(width), m_height(height), m_target(target) {}

    // The box of the pixels each model draws in its viewport, drawn alone on a cleared
    // target: models whose viewports do not meet share a pass. Each preview's root is placed
    // again just before its model is drawn: previews of one shop body share its skeleton,
    // whose bones hold the placement of the preview drawn last.
    std::vector<ScreenRect> Drawn(CUIDrawList& list, const std::vector<const DrawnModel*>& models,
                                  const std::vector<Ctl2D::CCtlAvtShow*>& shows) {
        std::vector<ScreenRect> boxes(models.size());
        std::vector<bool> done(models.size());
        for (size_t first = 0; first < models.size(); ++first) {
            if (done[first]) {
                continue;
            }
            std::vector<size_t> pass;
            for (size_t i = first; i < models.size(); ++i) {
                const RECT& v = models[i]->viewport;
                const bool meets = std::any_of(pass.begin(), pass.end(), [&](size_t j) {
                    const RECT& o = models[j]->viewport;
                    return v.left < o.right && o.left < v.right && v.top < o.bottom &&
                           o.top < v.bottom;
                });
                if (!done[i] && !meets) {
                    pass.push_back(i);
                    done[i] = true;
                }
            }
            if (!DrawAlone(list, models, shows, pass, &m_pixels)) {
                continue;
            }
            for (size_t i : pass) {
                boxes[i] = BoxIn(m_pixels, models[i]->viewport);
            }
        }
        return boxes;
    }

private:
    static constexpr uint32_t kKey = 0xFFFF00FFu;

    bool DrawAlone(CUIDrawList& list, const std::vector<const DrawnModel*>& models,
                   const std::vector<Ctl2D::CCtlAvtShow*>& shows, const std::vector<size_t>& pass,
                   std::vector<uint32_t>* pixels) {
        if (!m_target.Begin(kKey)) {
            return false;
        }
        const bool batching = list.IsBatching();
        list.SetBatching(false);
        // Only what the pass's views hold is read.
        ScreenRect area;
        for (size_t i : pass) {
            shows[i]->PlaceRoot();
            list.AddModel(models[i]->viewport, models[i]->depth, models[i]->model);
            const RECT& v = models[i]->viewport;
            const ScreenRect view{std::max<int>(v.left, 0), std::max<int>(v.top, 0),
                                  std::min<int>(v.right, static_cast<int>(m_width)),
                                  std::min<int>(v.bottom, static_cast<int>(m_height))};
            if (!view.Empty()) {
                area = area.Empty() ? view
                                    : ScreenRect{std::min(area.left, view.left),
                                                 std::min(area.top, view.top),
                                                 std::max(area.right, view.right),
                                                 std::max(area.bottom, view.bottom)};
            }
        }
        list.SetBatching(batching);
        const bool read = m_target.Read(area, pixels);
        m_target.End();
        return read;
    }

    ScreenRect BoxIn(const std::vector<uint32_t>& pixels, const RECT& v) const {
        ScreenRect box{0, 0, 0, 0};
        bool any = false;
        const int bottom = std::min<int>(v.bottom, static_cast<int>(m_height));
        const int right = std::min<int>(v.right, static_cast<int>(m_width));
        for (int y = std::max<int>(v.top, 0); y < bottom; ++y) {
            for (int x = std::max<int>(v.left, 0); x < right; ++x) {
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

    uint32_t m_width, m_height;
    AsideTarget& m_target;
    std::vector<uint32_t> m_pixels;
};

// True when a preview shows a model with something on it: an emptied cell shows nothing,
// as it should.
bool ShowsSomething(const Ctl2D::CCtlAvtShow& show) {
    for (const CAvatar* model : {show.GetMainModel(), show.GetPairModel(), show.GetSecondModel()}) {
        for (int slot = 0; model != nullptr && slot < CAvatar::kSlotCount; ++slot) {
            if (model->GetPart(slot) != nullptr) {
                return true;
            }
        }
    }
    return false;
}

// The play screens' portraits of the places ("avttarget%d"): their camera, lowered and
// nearer, frames a dancer's upper body, so the figure leaves the view below by design.
bool FramesAPart(const Ctl2D::CCtlAvtShow& show) {
    return show.GetName().rfind("avttarget", 0) == 0;
}

} // namespace

void ReadPreviews(const Frame& frame, const Watched& watched, ScreenAccount& account) {
    CUIDrawList* list = CUIDrawList::Instance();
    if (list == nullptr || watched.models.empty()) {
        return;
    }
    // Every preview, on the interface's screens or drawn by its owner alone.
    const std::vector<Ctl2D::CCtlAvtShow*> shows = Ctl2D::CCtlAvtShow::Roster().Members();
    std::vector<const DrawnModel*> models;
    std::vector<Ctl2D::CCtlAvtShow*> modelShows;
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
        // A model that is no preview (the 3-D notes), one a picture stands for, an empty cell.
        if (show == nullptr || show->GetPicture() != nullptr || !ShowsSomething(*show)) {
            continue;
        }
        ShownPreview p;
        p.what = WhatPreview(*show);
        p.viewport = viewport;
        p.cell = viewport;
        p.framesPart = FramesAPart(*show);
        account.previews.push_back(p);
        models.push_back(&m);
        modelShows.push_back(show);
    }
    if (models.empty()) {
        return;
    }
    if (frame.targets == nullptr) {
        return;
    }
    AloneTarget alone(frame.targets->aside, frame.width, frame.height);
    std::vector<ScreenRect> boxes = alone.Drawn(*list, models, modelShows);
    // A preview's models (a pet and what it wears on its head, a couple) show as one.
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (k != i && modelShows[k] == modelShows[i] && !boxes[k].Empty()) {
                ScreenRect& b = boxes[i];
                const ScreenRect& o = boxes[k];
                b = b.Empty() ? o
                              : ScreenRect{std::min(b.left, o.left), std::min(b.top, o.top),
                                           std::max(b.right, o.right), std::max(b.bottom, o.bottom)};
            }
        }
    }
    const size_t first = account.previews.size() - boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i) {
        ShownPreview& p = account.previews[first + i];
        p.drawn = boxes[i];
        // Its cell: the smallest picture drawn before it, and not covered there since, that holds
        // the middle of what it draws and is no larger than a few times its view (a window's
        // or a dialog's back is no cell); without one, its view.
        const ScreenRect& d = p.drawn.Empty() ? p.viewport : p.drawn;
        const int cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
        const long own = static_cast<long>(p.viewport.Width()) * p.viewport.Height();
        long best = 0;
        for (const DrawnQuad& q : watched.quads) {
            const long area = static_cast<long>(q.rect.Width()) * q.rect.Height();
            if (q.order > models[i]->order || q.alpha == 0 || cx < q.rect.left ||
                cx >= q.rect.right || cy < q.rect.top || cy >= q.rect.bottom || area * 10 < own * 3 ||
                area > own * 3) {
                continue;
            }
            // A picture a larger one drawn later covers at the model's middle (a dialog over
            // the room's spots or the shop's cells) is no cell a player sees there.
            const bool covered =
                std::any_of(watched.quads.begin(), watched.quads.end(), [&](const DrawnQuad& o) {
                    return o.order > q.order && o.order < models[i]->order && o.alpha != 0 &&
                           cx >= o.rect.left && cx < o.rect.right && cy >= o.rect.top &&
                           cy < o.rect.bottom &&
                           static_cast<long>(o.rect.Width()) * o.rect.Height() > area;
                });
            if (!covered && (best == 0 || area < best)) {
                best = area;
                p.cell = q.rect;
            }
        }
    }
    for (size_t i = boxes.size(); i-- > 0;) {
        if (std::find(modelShows.begin(), modelShows.begin() + static_cast<long>(i),
                      modelShows[i]) != modelShows.begin() + static_cast<long>(i)) {
            account.previews.erase(account.previews.begin() + static_cast<long>(first + i));
        }
    }
}

void ReadFields(const Picture& shown, const Watched& watched, ScreenAccount& account) {
    // Fields a player types into: a chat bubble lays its words out in an edit of its own.
    std::vector<Ctl2D::CCtlEdit*> edits;
    EachShownControl([&](Ctl2D::CCtlBase& c) {
        auto* edit = dynamic_cast<Ctl2D::CCtlEdit*>(&c);
        bool inBubble = false;
        for (const Ctl2D::CCtlBase* up = c.GetParent(); up != nullptr; up = up->GetParent()) {
            inBubble = inBubble || dynamic_cast<const Ctl2D::CCtlChatBubble*>(up) != nullptr;
        }
        if (edit != nullptr && !inBubble) {
            edits.push_back(edit);
        }
    });
    const int w = static_cast<int>(shown.width), h = static_cast<int>(shown.height);
    for (Ctl2D::CCtlEdit* edit : edits) {
        const ScreenRect r = ScreenRectOf(*edit);
        if (r.Empty() || r.right <= 0 || r.bottom <= 0 || r.left >= w || r.top >= h) {
            continue;
        }
        // A field a window drawn later stands over (a dialog over the shop, the results over
        // the chat bar) is not what the player sees there.
        size_t drawnAt = 0;
        for (const DrawnQuad& q : watched.quads) {
            if (std::abs(q.rect.left - r.left) <= 1 && std::abs(q.rect.top - r.top) <= 1 &&
                std::abs(q.rect.right - r.right) <= 1 && std::abs(q.rect.bottom - r.bottom) <= 1) {
                drawnAt = std::max(drawnAt, q.order);
            }
        }
        const bool covered =
            drawnAt != 0 &&
            std::any_of(watched.quads.begin(), watched.quads.end(), [&](const DrawnQuad& q) {
                return q.order > drawnAt && q.alpha != 0 &&
                       q.rect.Width() * q.rect.Height() > r.Width() * r.Height() &&
                       q.rect.left < r.right && r.left < q.rect.right && q.rect.top < r.bottom &&
                       r.top < q.rect.bottom;
            });
        if (covered) {
            continue;
        }
        account.fields.push_back(FieldColours(
            shown, account.texts, r,
            edit->GetName().empty() ? "an edit field" : "edit field \"" + edit->GetName() + "\""));
    }
}

} // namespace test::screen
