#include "tests/support/DrawnFigure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "system/CameraMgr.h"
#include "system/RenderQueue.h"
#include "system/SceneNode.h"
#include "system/ModelInstance.h"

namespace test {

D3DXVECTOR2 StageToScreen(const D3DXVECTOR3& point, int width, int height) {
    const D3DXMATRIX viewProjection =
        g_pCameraMgr->GetViewMatrix() * g_pCameraMgr->GetProjectionMatrix();
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &viewProjection);
    return D3DXVECTOR2((out.x + 1) * 0.5f * static_cast<float>(width),
                       (1 - out.y) * 0.5f * static_cast<float>(height));
}

namespace {

// The pixels that differ between two frames, with their bounds (-1 when none differ).
class Changed {
public:
    Changed(const Picture& with, const Picture& without)
        : width(static_cast<int>(with.width)), height(static_cast<int>(with.height)) {
        if (without.width != with.width || without.height != with.height) {
            width = height = 0;
            return;
        }
        pixels.assign(with.pixels.size(), false);
        for (size_t i = 0; i < with.pixels.size(); ++i) {
            if (with.pixels[i] == without.pixels[i]) {
                continue;
            }
            pixels[i] = true;
            ++count;
            const int x = static_cast<int>(i % with.width);
            const int y = static_cast<int>(i / with.width);
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x);
            top = top < 0 ? y : top;
            bottom = y;
        }
    }

    // A changed pixel within radius pixels (a square) of the point.
    bool Near(const D3DXVECTOR2& p, int radius) const {
        const int cx = static_cast<int>(std::lround(p.x));
        const int cy = static_cast<int>(std::lround(p.y));
        for (int y = std::max(0, cy - radius); y <= std::min(height - 1, cy + radius); ++y) {
            for (int x = std::max(0, cx - radius); x <= std::min(width - 1, cx + radius); ++x) {
                if (pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)]) {
                    return true;
                }
            }
        }
        return false;
    }

    std::string Bounds() const {
        std::ostringstream out;
        out << "(" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
        return out.str();
    }

    int width = 0, height = 0, count = 0;
    int left = -1, top = -1, right = -1, bottom = -1;
    std::vector<bool> pixels; // top row first
};

// A point of the skeleton on the screen, every other pixel along each bone.
struct Sample {
    D3DXVECTOR2 at;
    const char* from;
    const char* to;
    bool head; // between the crown and the head bone
    bool foot; // between a calf and its foot
};

constexpr int kReach = 2; // pixels: a thin limb far off, drawn a pixel aside

// The other figures on the stage (dancers, pets) and the name tags, arrows and bubbles over
// the figures left out of the frames for the life of the object: one standing in front of
// this figure takes nothing of it away.
class LeftOut {
public:
    explicit LeftOut(const CAvatar& kept) {
        if (g_pRenderQueue != nullptr) {
            for (CSceneNode* n = g_pRenderQueue->GetRoot()->GetFirstChild(); n != nullptr;
                 n = n->GetNextSibling()) {
                auto* figure = dynamic_cast<CAvatar*>(n);
                if (figure != nullptr && figure != &kept && figure->IsDrawn()) {
                    figure->SetDrawn(false);
                    m_figures.push_back(figure);
                }
            }
        }
        for (int i = 0; g_pZorUIMgr != nullptr && i < CZorUIMgr::kLayers; ++i) {
            Ctl2D::CCtlBase* layer = g_pZorUIMgr->GetLayer(static_cast<uint32_t>(i));
            if (layer != nullptr && layer->IsVisible()) {
                layer->SetVisible(false);
                m_layers.push_back(layer);
            }
        }
    }
    ~LeftOut() {
        for (CAvatar* figure : m_figures) {
            figure->SetDrawn(true);
        }
        for (Ctl2D::CCtlBase* layer : m_layers) {
            layer->SetVisible(true);
        }
    }
    LeftOut(const LeftOut&) = delete;
    LeftOut& operator=(const LeftOut&) = delete;

private:
    std::vector<CAvatar*> m_figures;
    std::vector<Ctl2D::CCtlBase*> m_layers;
};

} // namespace

::testing::AssertionResult DrawsFigureWholeAt(CAvatar& avatar,
                                              const std::function<Picture()>& draw,
                                              const D3DXVECTOR3& place) {
    const LeftOut others(avatar);
    const Picture shown = draw();
    const bool was = avatar.IsDrawn();
    avatar.SetDrawn(false);
    const Changed figure(shown, draw());
    avatar.SetDrawn(was);
    if (figure.count == 0) {
        return ::testing::AssertionFailure() << "nothing of the figure drawn";
    }
    const int w = figure.width;
    const int h = figure.height;
    if (figure.left == 0 || figure.top == 0 || figure.right == w - 1 || figure.bottom == h - 1) {
        return ::testing::AssertionFailure()
               << "drawn in " << figure.Bounds() << ", against the screen's edge";
    }

    enum { kHead, kNeck, kSpine, kPelvis, kLThigh, kLCalf, kLFoot, kRThigh, kRCalf, kRFoot };
    static const char* const kBones[] = {"Bip01_Head",    "Bip01_Neck",   "Bip01_Spine",
                                         "Bip01_Pelvis",  "Bip01_L_Thigh", "Bip01_L_Calf",
                                         "Bip01_L_Foot",  "Bip01_R_Thigh", "Bip01_R_Calf",
                                         "Bip01_R_Foot"};
    D3DXVECTOR3 at[std::size(kBones)];
    for (size_t i = 0; i < std::size(kBones); ++i) {
        const D3DXMATRIX* bone = BoneMatrix(&avatar, kBones[i]);
        if (bone == nullptr) {
            return ::testing::AssertionFailure() << "no bone " << kBones[i];
        }
        at[i] = D3DXVECTOR3(bone->m[3][0], bone->m[3][1], bone->m[3][2]);
    }
    // The crown: nearly two necks' length on from the head bone, the way the neck runs;
    // inside any head, hair or hood.
    const D3DXVECTOR3 crown = at[kHead] + (at[kHead] - at[kNeck]) * 1.75f;
    struct Segment {
        D3DXVECTOR3 from, to;
        const char *fromName, *toName;
    };
    const Segment segments[] = {
        {crown, at[kHead], "the crown", kBones[kHead]},
        {at[kHead], at[kNeck], kBones[kHead], kBones[kNeck]},
        {at[kNeck], at[kSpine], kBones[kNeck], kBones[kSpine]},
        {at[kSpine], at[kPelvis], kBones[kSpine], kBones[kPelvis]},
        {at[kPelvis], at[kLThigh], kBones[kPelvis], kBones[kLThigh]},
        {at[kLThigh], at[kLCalf], kBones[kLThigh], kBones[kLCalf]},
        {at[kLCalf], at[kLFoot], kBones[kLCalf], kBones[kLFoot]},
        {at[kPelvis], at[kRThigh], kBones[kPelvis], kBones[kRThigh]},
        {at[kRThigh], at[kRCalf], kBones[kRThigh], kBones[kRCalf]},
        {at[kRCalf], at[kRFoot], kBones[kRCalf], kBones[kRFoot]},
    };
    std::vector<Sample> samples;
    for (const Segment& s : segments) {
        const D3DXVECTOR2 from = StageToScreen(s.from, w, h);
        const D3DXVECTOR2 to = StageToScreen(s.to, w, h);
        const int steps = std::max(1, static_cast<int>(std::hypot(to.x - from.x, to.y - from.y) / 2));
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            samples.push_back({from + (to - from) * t, s.fromName, s.toName, &s == &segments[0],
                               s.toName == kBones[kLFoot] || s.toName == kBones[kRFoot]});
        }
    }
    for (const Sample& s : samples) {
        if (!figure.Near(s.at, kReach)) {
            return ::testing::AssertionFailure()
                   << "nothing drawn at (" << s.at.x << ", " << s.at.y << "), between " << s.from
                   << " and " << s.to << "; the figure drawn in " << figure.Bounds();
        }
    }

    // A head of its own: a part that draws at the crown and not at the feet. Seen from
    // above, a wide garment's top can stand where a head should.
    const auto drawsWhere = [&](const Changed& part, bool head) {
        return std::any_of(samples.begin(), samples.end(), [&](const Sample& s) {
            return (head ? s.head : s.foot) && part.Near(s.at, kReach);
        });
    };
    bool head = false;
    std::ostringstream atCrown;
    for (int slot = 0; slot < CAvatar::kSlotCount && !head; ++slot) {
        CModelInstance* part = avatar.GetPart(slot);
        if (part == nullptr || !part->visible) {
            continue;
        }
        part->visible = false;
        const Changed mine(shown, draw());
        part->visible = true;
        if (drawsWhere(mine, true)) {
            head = !drawsWhere(mine, false);
            atCrown << " " << slot;
        }
    }
    if (!head) {
        return ::testing::AssertionFailure()
               << "no head: the parts drawn at the crown (slots" << atCrown.str()
               << ") reach the feet";
    }

    // Standing at its place: the floor point among its columns, its lowest pixels on the
    // floor there, within a tenth of the figure's own height (a foot set forward in a pose
    // reaches below its place).
    const D3DXVECTOR2 floor = StageToScreen(place, w, h);
    const float slack = std::max(3.0f, 0.1f * static_cast<float>(figure.bottom - figure.top));
    if (floor.x < static_cast<float>(figure.left) - slack ||
        floor.x > static_cast<float>(figure.right) + slack ||
        std::abs(static_cast<float>(figure.bottom) - floor.y) > slack) {
        return ::testing::AssertionFailure() << "its place at (" << floor.x << ", " << floor.y
                                             << ") on the screen, the figure drawn in "
                                             << figure.Bounds();
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
