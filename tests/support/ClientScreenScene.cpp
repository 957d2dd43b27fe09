// The 3-D scene of a client frame: its figures (every avatar of the scene tree that is no
// part of another), whose they are and what hangs on them (name tags, the own arrow, chat
// bubbles, effects), the pixels each adds to the scene, the pixels the scenery hides of it
// and the pixels the player still sees, and where the note lanes stand.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlLabelButton.h"
#include "2DControl/ControlEffects.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/RoomChar.h"
#include "character/ScreenAnchor.h"
#include "platform/text/Gbk.h"
#include "system/Eft3DMgr.h"
#include "system/LightNode.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "tests/support/ClientScreen.h"

namespace test::screen {
namespace {

struct Figure {
    CAvatar* avatar = nullptr;
    ShownFigure shown;
    ScreenRect reach; // where its bones reach on the screen, with room for limbs and head
    float depth = 0;  // of its ground point, from the camera
};

// The screen box of a figure's bones and crown, a little wider for its limbs.
void Place(Figure& f) {
    const CSkeleton* skeleton = f.avatar->GetSkeleton();
    float left = f.shown.crownX, right = f.shown.crownX, top = f.shown.crownY,
          bottom = f.shown.crownY;
    const auto take = [&](const D3DXVECTOR3& p) {
        float x = 0, y = 0, depth = 0;
        if (ProjectToScreen(p, &x, &y, &depth)) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    };
    take(D3DXVECTOR3(f.shown.groundX, f.shown.groundY, f.shown.groundZ));
    for (uint32_t i = 0; skeleton != nullptr && i < skeleton->GetBoneCount(); ++i) {
        const D3DXMATRIXA16& w = skeleton->GetBone(i)->world;
        take(D3DXVECTOR3(w.m[3][0], w.m[3][1], w.m[3][2]));
    }
    const float margin = (bottom - top) / 6 + 4;
    f.reach = ScreenRect{static_cast<int>(left - margin), static_cast<int>(top - margin),
                         static_cast<int>(right + margin), static_cast<int>(bottom + margin)};
    float x = 0, y = 0;
    ProjectToScreen(D3DXVECTOR3(f.shown.groundX, f.shown.groundY, f.shown.groundZ), &x, &y,
                    &f.depth);
}

bool UnderAvatar(const CSceneNode* node) {
    for (const CSceneNode* p = node->GetParent(); p != nullptr; p = p->GetParent()) {
        if (dynamic_cast<const CAvatar*>(p) != nullptr) {
            return true;
        }
    }
    return false;
}

void EachNode(CSceneNode* node, const std::function<void(CSceneNode&)>& visit) {
    for (CSceneNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        visit(*c);
        EachNode(c, visit);
    }
}

// Where a figure stands and how far it reaches, from its bones.
ShownFigure Measure(CAvatar& avatar) {
    ShownFigure f;
    const D3DXVECTOR3& at = avatar.GetWorldPosition();
    f.groundX = at.x;
    f.groundY = at.y;
    f.groundZ = at.z;
    const CSkeleton* skeleton = avatar.GetSkeleton();
    float top = at.y, reach = 0;
    D3DXVECTOR3 crown = at;
    if (skeleton != nullptr) {
        for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i) {
            const D3DXMATRIXA16& w = skeleton->GetBone(i)->world;
            if (w.m[3][1] > top) {
                top = w.m[3][1];
                crown = D3DXVECTOR3(w.m[3][0], w.m[3][1], w.m[3][2]);
            }
            reach = std::max(reach, std::hypot(w.m[3][0] - at.x, w.m[3][2] - at.z));
        }
    }
    // A head above the highest bone, about a seventh of the height up to it.
    const float head = (top - at.y) / 7;
    f.height = top - at.y + head;
    f.radius = reach + f.height / 10;
    crown.y = top + head;
    float depth = 0;
    f.onScreen = ProjectToScreen(crown, &f.crownX, &f.crownY, &depth) &&
                 ProjectToScreen(at, &f.feetX, &f.feetY, &depth);
    return f;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The own arrow: a control whose picture is the arrow marker's.
bool IsArrow(Ctl2D::CCtlBase& c) {
    auto* s = dynamic_cast<Ctl2D::CCtlStatic*>(&c);
    Ctl2D::CEftAnimation* bg = s != nullptr ? s->GetBackground() : nullptr;
    if (bg == nullptr || g_pTextureMgr == nullptr) {
        return false;
    }
    for (uint32_t frame : bg->GetFrames()) {
        if (Lower(g_pTextureMgr->GetName(frame)).find("arrow") != std::string::npos) {
            return true;
        }
    }
    return false;
}

ScreenRect RectOnScreen(const Ctl2D::CCtlBase& c) {
    RECT r{0, 0, c.Width(), c.Height()};
    c.RectToScreen(&r);
    return ScreenRect{r.left, r.top, r.right, r.bottom};
}

ScreenRect Join(const ScreenRect& a, const ScreenRect& b) {
    if (a.Empty()) {
        return b;
    }
    if (b.Empty()) {
        return a;
    }
    return ScreenRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

ScreenRect BoxOf(const std::vector<uint32_t>& pixels, uint32_t width) {
    ScreenRect box;
    for (uint32_t i : pixels) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        box = Join(box, ScreenRect{x, y, x + 1, y + 1});
    }
    return box;
}

ScreenRect BoxOf(const std::vector<uint8_t>& mask, uint32_t width) {
    std::vector<uint32_t> on;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != 0) {
            on.push_back(static_cast<uint32_t>(i));
        }
    }
    return BoxOf(on, width);
}

// The strokes of the texts a label drew that the player sees as drawn.
ScreenRect StrokesOf(Ctl2D::CCtlLabel& label, const Watched& watched, const Picture& shown) {
    ScreenRect box;
    const std::string text = plat::GbkToUtf8(label.GetText());
    const ScreenRect at = RectOnScreen(label);
    for (const ShownText& t : watched.texts) {
        if (t.text != text || std::abs(t.rect.left - at.left) > 2 ||
            std::abs(t.rect.top - at.top) > 2) {
            continue;
        }
        std::vector<uint32_t> seen;
        for (size_t k = 0; k < t.strokes.size(); ++k) {
            if (shown.pixels[t.strokes[k]] == t.strokeColours[k]) {
                seen.push_back(t.strokes[k]);
            }
        }
        if (seen.size() * 2 >= t.strokes.size()) {
            box = Join(box, BoxOf(seen, shown.width));
        }
    }
    return box;
}

// What hangs over the figures on the interface's layers: the labels that show a player's
// name (a name tag, with the labels beside it on its window), and the own arrow beside them.
struct LayerMarks {
    std::vector<std::pair<Ctl2D::CCtlLabel*, std::string>> names; // label, its text
    std::vector<Ctl2D::CCtlBase*> arrows;
};

LayerMarks MarksOnLayers() {
    LayerMarks out;
    if (g_pZorUIMgr == nullptr) {
        return out;
    }
    const std::function<void(Ctl2D::CCtlBase*)> walk = [&](Ctl2D::CCtlBase* c) {
        for (; c != nullptr; c = c->GetNextSibling()) {
            if (!c->IsShown()) {
                continue;
            }
            if (IsArrow(*c)) {
                out.arrows.push_back(c);
            } else if (auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(c);
                       label != nullptr && !label->GetText().empty() &&
                       dynamic_cast<Ctl2D::CCtlChatBubble*>(c) == nullptr) {
                out.names.emplace_back(label, plat::GbkToUtf8(label->GetText()));
            }
            walk(c->GetFirstChild());
        }
    };
    for (int i = 0; i < CZorUIMgr::kLayers; ++i) {
        if (Ctl2D::CCtlBase* layer = g_pZorUIMgr->GetLayer(static_cast<uint32_t>(i))) {
            walk(layer->GetFirstChild());
        }
    }
    return out;
}

bool IsLayer(const Ctl2D::CCtlBase* c) {
    for (int i = 0; g_pZorUIMgr != nullptr && i < CZorUIMgr::kLayers; ++i) {
        if (g_pZorUIMgr->GetLayer(static_cast<uint32_t>(i)) == c) {
            return true;
        }
    }
    return false;
}

// One player's figures and what hangs on them.
struct Owner {
    std::string name;
    CAvatar* actor = nullptr; // the figure the tag follows
    bool actorIsPet = false;  // a pet room's dancer
    bool dancer = false;      // on a stage
    std::vector<CAvatar*> pets;
    Ctl2D::CCtlChatBubble* bubble = nullptr;
    std::vector<int> effects; // instances of its effect handles
};

// The instance an effect handle runs: a stopped one keeps the index of an instance another
// may have taken since.
int Running(const CEft3DHandle& handle) {
    return handle.GetTemplate() >= 0 ? handle.GetInstance() : -1;
}

std::vector<Owner> Owners() {
    std::vector<Owner> out;
    for (CDancer* d : CDancer::Roster().Members()) {
        Owner o;
        o.name = plat::GbkToUtf8(d->name);
        o.actor = d->GetActor();
        o.actorIsPet = o.actor != nullptr && o.actor == d->GetPetAvatar();
        o.dancer = true;
        for (CAvatar* pet : {d->GetPetAvatar(), d->GetCompanion()}) {
            if (pet != nullptr && pet != o.actor) {
                o.pets.push_back(pet);
            }
        }
        o.effects = {Running(d->GetRingHandle()), Running(d->GetComboHandle())};
        out.push_back(o);
    }
    for (CRoomChar* ch : CRoomChar::Roster().Members()) {
        Owner o;
        o.name = plat::GbkToUtf8(ch->name);
        o.actor = ch->GetAvatar();
        if (ch->GetPetAvatar() != nullptr) {
            o.pets.push_back(ch->GetPetAvatar());
        }
        o.bubble = ch->GetChatControl();
        o.effects = {Running(ch->GetCoupleHandle())};
        out.push_back(o);
    }
    return out;
}

// Hides what the visitor names for the life of the object.
class Hidden {
public:
    ~Hidden() {
        for (auto it = m_flags.rbegin(); it != m_flags.rend(); ++it) {
            *it->first = it->second;
        }
    }
    void Hide(bool& visible) {
        m_flags.emplace_back(&visible, visible);
        visible = false;
    }

private:
    std::vector<std::pair<bool*, bool>> m_flags;
};

// Reach of an effect instance's particles from a ground point.
float Reach(CEft3DMgr& effects, int instance, const D3DXVECTOR3& from) {
    float reach = 0;
    const EftInstance& in = effects.Instance(instance);
    const auto note = [&](const D3DXVECTOR3& v) {
        reach = std::max(reach, std::sqrt((v.x - from.x) * (v.x - from.x) +
                                          (v.y - from.y) * (v.y - from.y) +
                                          (v.z - from.z) * (v.z - from.z)));
    };
    for (const EftEmitter* p = effects.FirstParticle(); p != nullptr; p = effects.NextParticle(p)) {
        if (p->instance != instance || p->dead || !p->started) {
            continue;
        }
        if ((p->flags & EFT_RING) != 0 && !p->ring.empty()) {
            for (const EftVertex& v : p->ring) {
                D3DXVECTOR3 w;
                const D3DXVECTOR3 local(v.x, v.y, v.z);
                D3DXVec3TransformCoord(&w, &local, &p->world);
                note(w);
            }
        } else if (p->HasQuad()) {
            const D3DXMATRIX world = EftQuadWorld(p, in);
            for (float x : {-0.5f, 0.5f}) {
                for (float y : {-0.5f, 0.5f}) {
                    D3DXVECTOR3 w;
                    const D3DXVECTOR3 local(x, y, 0);
                    D3DXVec3TransformCoord(&w, &local, &world);
                    note(w);
                }
            }
        } else {
            note(D3DXVECTOR3(p->world.m[3][0], p->world.m[3][1], p->world.m[3][2]));
        }
    }
    return reach;
}

// How far across a quad `columns` wide, the picture drawn on it from its left edge (one to
// one, or stretched when narrower), holds anything that shows: a board's clear part is no
// lane.
int DrawnColumns(uint32_t picture, int columns) {
    IDirect3DTexture9* texture = g_pTextureMgr->GetTexture(picture);
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (texture == nullptr || texture->GetLevelDesc(0, &desc) != D3D_OK ||
        desc.Format != D3DFMT_A8R8G8B8 ||
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
        return columns;
    }
    const int width = std::min(columns, static_cast<int>(desc.Width));
    int drawn = 0;
    for (uint32_t y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
        for (int x = width - 1; x >= drawn; --x) {
            if ((row[x] >> 24) > 0x20) {
                drawn = x + 1;
                break;
            }
        }
    }
    texture->UnlockRect(0);
    return width > 0 ? drawn * columns / width : 0;
}

} // namespace

void ReadScene(const Frame& frame, const Picture& shown, const Watched& watched,
               ScreenAccount& account) {
    if (g_pRenderQueue == nullptr) {
        return;
    }
    // The figures: avatars of the tree that hang on no other avatar and are drawn.
    std::vector<Figure> figures;
    std::vector<CRenderable*> sceneryDrawn;
    EachNode(g_pRenderQueue->GetRoot(), [&](CSceneNode& node) {
        if (auto* avatar = dynamic_cast<CAvatar*>(&node)) {
            if (avatar->IsDrawn() && !UnderAvatar(avatar)) {
                figures.push_back({avatar, Measure(*avatar), {}, 0});
                Place(figures.back());
            }
            return;
        }
        if (UnderAvatar(&node) || dynamic_cast<CLightNode*>(&node) != nullptr) {
            return;
        }
        if (auto* model = dynamic_cast<CModelNode*>(&node)) {
            if (model->GetInstance() != nullptr && model->GetInstance()->visible) {
                sceneryDrawn.push_back(model->GetInstance());
            }
        } else if (auto* drawable = dynamic_cast<CRenderable*>(&node)) {
            if (drawable->visible) {
                sceneryDrawn.push_back(drawable);
            }
        }
    });
    if (figures.empty()) {
        return;
    }
    account.scene = true;
    std::map<const CAvatar*, int> indexOf;
    for (size_t i = 0; i < figures.size(); ++i) {
        indexOf[figures[i].avatar] = static_cast<int>(i);
    }

    // Whose they are, and what hangs on them.
    const uint32_t width = shown.width;
    for (const Owner& o : Owners()) {
        const auto actor = indexOf.find(o.actor);
        if (actor == indexOf.end()) {
            continue; // not on this stage (a replay's second dancer, another room's)
        }
        figures[actor->second].shown.name = o.name;
        figures[actor->second].shown.dancer = o.dancer;
        for (CAvatar* pet : o.pets) {
            const auto p = indexOf.find(pet);
            if (p != indexOf.end()) {
                figures[p->second].shown.name = o.name;
                figures[p->second].shown.pet = true;
                figures[p->second].shown.dancer = o.dancer;
            }
        }
        figures[actor->second].shown.pet = o.actorIsPet;
        if (o.bubble != nullptr && o.bubble->IsShown()) {
            // The plate as drawn: the pixels that change when the bubble is hidden.
            Picture without;
            {
                Hidden hidden;
                hidden.Hide(o.bubble->m_visible);
                for (int i = 0; i < o.bubble->ChainCount(); ++i) {
                    if (Ctl2D::CCtlLabelButton* part = o.bubble->Chain(i)) {
                        hidden.Hide(part->m_visible);
                    }
                }
                without = frame.Redraw();
            }
            const ScreenRect plate = BoxOf(Differing(watched.picture, without), width);
            if (!plate.Empty()) {
                account.marks.push_back({ShownMark::Bubble, actor->second, plate});
            }
        }
    }

    // Name tags: a label with a player's name on a layer (and the labels beside it on its
    // window); the own arrow: an arrow on the window or anchor of a name tag.
    const LayerMarks layer = MarksOnLayers();
    std::map<const Ctl2D::CCtlBase*, int> tagHolders; // a tag's window or anchor -> figure
    for (const auto& [label, text] : layer.names) {
        int owner = -1;
        for (const Owner& o : Owners()) {
            const auto actor = indexOf.find(o.actor);
            if (o.name == text && actor != indexOf.end()) {
                owner = actor->second;
            }
        }
        if (owner < 0) {
            continue;
        }
        Ctl2D::CCtlBase* holder = label->GetParent();
        ScreenRect box = StrokesOf(*label, watched, watched.picture);
        if (holder != nullptr && !IsLayer(holder)) {
            tagHolders[holder] = owner;
            for (const auto& [other, otherText] : layer.names) {
                if (other != label && other->GetParent() == holder) {
                    box = Join(box, StrokesOf(*other, watched, watched.picture));
                }
            }
        }
        if (!box.Empty()) {
            account.marks.push_back({ShownMark::Tag, owner, box});
        }
    }
    for (Ctl2D::CCtlBase* arrow : layer.arrows) {
        for (const Ctl2D::CCtlBase* up = arrow->GetParent(); up != nullptr; up = up->GetParent()) {
            const auto holder = tagHolders.find(up);
            if (holder == tagHolders.end()) {
                continue;
            }
            figures[static_cast<size_t>(holder->second)].shown.own = true;
            // The arrow's picture fills its rectangle.
            account.marks.push_back({ShownMark::Arrow, holder->second, RectOnScreen(*arrow)});
            break;
        }
    }

    // Effects on a figure: those its handles started, and those started where it stands.
    if (g_pEft3DMgr != nullptr) {
        std::map<int, int> ownerOf; // instance -> figure
        for (const Owner& o : Owners()) {
            const auto actor = indexOf.find(o.actor);
            for (int instance : o.effects) {
                if (actor != indexOf.end() && instance >= 0) {
                    ownerOf[instance] = actor->second;
                }
            }
        }
        std::map<int, bool> live;
        for (const EftEmitter* p = g_pEft3DMgr->FirstParticle(); p != nullptr;
             p = g_pEft3DMgr->NextParticle(p)) {
            if (!p->dead && p->instance >= 0) {
                live[p->instance] = true;
            }
        }
        for (const auto& entry : live) {
            const int instance = entry.first;
            const EftInstance& in = g_pEft3DMgr->Instance(instance);
            if (in.hasMatrices) {
                continue; // drawn over the interface, not in the scene
            }
            int owner = ownerOf.count(instance) != 0 ? ownerOf[instance] : -1;
            if (owner < 0) {
                float nearest = 0;
                for (size_t i = 0; i < figures.size(); ++i) {
                    const ShownFigure& f = figures[i].shown;
                    const float d = std::hypot(in.position.x - f.groundX, in.position.z - f.groundZ);
                    if (d <= std::max(f.radius, f.height / 3) && (owner < 0 || d < nearest)) {
                        owner = static_cast<int>(i);
                        nearest = d;
                    }
                }
            }
            if (owner < 0) {
                continue;
            }
            const ShownFigure& f = figures[static_cast<size_t>(owner)].shown;
            ShownEffect e;
            e.what = "effect " + std::to_string(in.index);
            e.owner = owner;
            e.reach = Reach(*g_pEft3DMgr, instance, D3DXVECTOR3(f.groundX, f.groundY, f.groundZ));
            account.effects.push_back(e);
        }
    }

    // The note lanes: the note board's pictures, as far as they draw.
    for (const DrawnQuad& q : watched.quads) {
        if (q.texture != 0 && g_pTextureMgr != nullptr &&
            Lower(g_pTextureMgr->GetName(q.texture)).find("notes_board") != std::string::npos &&
            !q.rect.Empty()) {
            ScreenRect lanes = q.rect;
            lanes.right = lanes.left + DrawnColumns(q.texture, lanes.Width());
            if (!lanes.Empty()) {
                account.lanes.push_back(lanes);
            }
        }
    }

    // The pixels of the figures: among the scenery and without it, with the interface and
    // without; each pixel goes to the nearest figure whose bones reach over it.
    Picture noFigures, noFiguresShown, empty, bare, alone;
    {
        Hidden all;
        for (Figure& f : figures) {
            all.Hide(f.avatar->visible);
        }
        noFigures = frame.RedrawBare();
        noFiguresShown = frame.Redraw();
        Hidden scenery;
        for (CRenderable* r : sceneryDrawn) {
            scenery.Hide(r->visible);
        }
        empty = frame.RedrawBare();
    }
    bare = frame.RedrawBare();
    {
        Hidden scenery;
        for (CRenderable* r : sceneryDrawn) {
            scenery.Hide(r->visible);
        }
        alone = frame.RedrawBare();
    }
    const std::vector<uint8_t> inScene = Differing(bare, noFigures);
    const std::vector<uint8_t> drawnAlone = Differing(alone, empty);
    const std::vector<uint8_t> seen = Differing(watched.picture, noFiguresShown);
    const int height = static_cast<int>(shown.height);
    for (size_t i = 0; i < inScene.size(); ++i) {
        if (inScene[i] == 0 && drawnAlone[i] == 0) {
            continue;
        }
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        if (y >= height) {
            break;
        }
        int owner = -1;
        for (size_t k = 0; k < figures.size(); ++k) {
            const Figure& f = figures[k];
            if (x >= f.reach.left && x < f.reach.right && y >= f.reach.top && y < f.reach.bottom &&
                (owner < 0 || f.depth < figures[static_cast<size_t>(owner)].depth)) {
                owner = static_cast<int>(k);
            }
        }
        if (owner < 0) {
            continue;
        }
        ShownFigure& f = figures[static_cast<size_t>(owner)].shown;
        if (inScene[i] != 0) {
            ++f.scenePixels;
            f.box = Join(f.box, ScreenRect{x, y, x + 1, y + 1});
            f.shownPixels += seen[i];
            for (const ScreenRect& r : account.lanes) {
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    ++f.underLanes;
                    break;
                }
            }
        }
        if (drawnAlone[i] != 0) {
            ++f.silhouettePixels;
            f.hiddenByScenery += inScene[i] == 0 ? 1 : 0;
        }
    }
    for (Figure& f : figures) {
        account.figures.push_back(f.shown);
    }
}

} // namespace test::screen
