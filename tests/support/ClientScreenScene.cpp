// The 3-D scene of a client frame: its figures (every avatar of the scene tree that is no
// part of another), whose they are and what hangs on them (name tags and the own arrow on
// the interface or as billboards on the figure, chat bubbles, effects), the pixels and the
// head of each, the pixels the scenery hides of it, the pixels the player still sees and
// those under the note boards. The figures and the scenery are told apart in one pass: the
// frame's drawables drawn again into a target aside, each in a flat colour that names it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlLabelButton.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/RoomChar.h"
#include "platform/gfx/D3d9.h"
#include "platform/text/Gbk.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/LightNode.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/RenderQueue.h"
#include "system/SceneView.h"
#include "system/Skeleton.h"
#include "system/TextBillboard.h"
#include "system/TextureMgr.h"
#include "tests/support/ClientScreen.h"
#include "tests/support/TextStrokes.h"

namespace test::screen {
namespace {

struct Figure {
    CAvatar* avatar = nullptr;
    ShownFigure shown;
};

bool UnderAvatar(const CSceneNode* node) {
    for (const CSceneNode* p = node->GetParent(); p != nullptr; p = p->GetParent()) {
        if (dynamic_cast<const CAvatar*>(p) != nullptr) {
            return true;
        }
    }
    return false;
}

// The avatar a node hangs on, the nearest above it; null when none.
CAvatar* AvatarAbove(const CSceneNode* node) {
    for (CSceneNode* p = node->GetParent(); p != nullptr; p = p->GetParent()) {
        if (auto* avatar = dynamic_cast<CAvatar*>(p)) {
            return avatar;
        }
    }
    return nullptr;
}

void EachNode(CSceneNode* node, const std::function<void(CSceneNode&)>& visit) {
    for (CSceneNode* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        visit(*c);
        EachNode(c, visit);
    }
}

// The scene's figures: avatars of the tree that hang on no other avatar and are drawn.
std::vector<CAvatar*> FigureAvatars() {
    std::vector<CAvatar*> out;
    if (g_pRenderQueue == nullptr) {
        return out;
    }
    EachNode(g_pRenderQueue->GetRoot(), [&](CSceneNode& node) {
        auto* avatar = dynamic_cast<CAvatar*>(&node);
        if (avatar != nullptr && avatar->IsDrawn() && !UnderAvatar(avatar)) {
            out.push_back(avatar);
        }
    });
    return out;
}

D3DXVECTOR3 BonePoint(const CAvatar& avatar, const char* name, const D3DXVECTOR3& otherwise) {
    const Bone* bone = avatar.FindBone(name);
    return bone != nullptr
               ? D3DXVECTOR3(bone->world.m[3][0], bone->world.m[3][1], bone->world.m[3][2])
               : otherwise;
}

// Where a point of the scene lands on the frame, through the view the scene was drawn with;
// false at or behind the eye.
bool OnFrame(const D3DXVECTOR3& point, uint32_t width, uint32_t height, float* x, float* y) {
    const SceneView& seen = CurrentSceneView();
    D3DXVECTOR4 clip;
    const D3DXMATRIX all = seen.view * seen.projection;
    D3DXVec3Transform(&clip, &point, &all);
    if (!(clip.w > 0.0f)) {
        return false;
    }
    *x = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width);
    *y = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(height);
    return std::isfinite(*x) && std::isfinite(*y) && std::abs(*x) < 1e6f && std::abs(*y) < 1e6f;
}

// Where a figure stands and how far it reaches, from its bones; its crown over its head
// bone (the pixels it draws put it where it shows, ReadScene).
ShownFigure Measure(CAvatar& avatar, uint32_t width, uint32_t height) {
    ShownFigure f;
    const D3DXVECTOR3& at = avatar.GetWorldPosition();
    f.groundX = at.x;
    f.groundY = at.y;
    f.groundZ = at.z;
    const CSkeleton* skeleton = avatar.GetSkeleton();
    float top = at.y, reach = 0;
    D3DXVECTOR3 highest = at;
    if (skeleton != nullptr) {
        for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i) {
            const D3DXMATRIXA16& w = skeleton->GetBone(i)->world;
            if (w.m[3][1] > top) {
                top = w.m[3][1];
                highest = D3DXVECTOR3(w.m[3][0], w.m[3][1], w.m[3][2]);
            }
            reach = std::max(reach, std::hypot(w.m[3][0] - at.x, w.m[3][2] - at.z));
        }
    }
    // A head above the highest bone, about a seventh of the height up to it.
    f.height = top - at.y + (top - at.y) / 7;
    f.radius = reach + f.height / 10;
    D3DXVECTOR3 crown = BonePoint(avatar, "Bip01_Head", highest);
    crown.y += (crown.y - at.y) / 7;
    f.onScreen = OnFrame(crown, width, height, &f.crownX, &f.crownY) &&
                 OnFrame(at, width, height, &f.feetX, &f.feetY);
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

// The rows at the bottom of a chat bubble's plate that make its pointer.
constexpr int kPointerRows = 3;

// ---- the figures and the scenery told apart

// What a drawable of the scene draws: a figure (its index), the scenery, or neither (what
// hangs on a figure but is no part of it, what blends over the scene).
constexpr int kScenery = -2;
constexpr int kNeither = -3;

// The flat colours that name what drew a pixel: 1 to 254 a figure (its index + 1), 255 the
// scenery; the target holds black where nothing drew.
constexpr uint32_t kFlat = 0xFF000080u;
constexpr int kSceneryName = 255;

uint32_t FlatColour(int name) {
    return kFlat | static_cast<uint32_t>(name) << 8;
}

// The figure at a pixel (its index), kScenery, or -1.
int Named(uint32_t pixel) {
    if ((pixel & 0xFF00FFu) != (kFlat & 0xFF00FFu)) {
        return -1;
    }
    const int name = static_cast<int>((pixel >> 8) & 0xFF);
    return name == kSceneryName ? kScenery : name - 1;
}

void ClaimInstance(CModelInstance* instance, int figure, std::map<const CRenderable*, int>& whose) {
    if (instance == nullptr) {
        return;
    }
    whose[instance] = figure;
    for (uint32_t i = 0; i < instance->GetPartCount(); ++i) {
        whose[instance->GetPart(i)] = figure;
    }
}

// A figure's drawables: its parts and those of the avatars and models that hang on it;
// what else hangs on it (its name tag and marker billboards, its expression) is neither.
void Claim(CSceneNode& node, int figure, std::map<const CRenderable*, int>& whose) {
    if (auto* avatar = dynamic_cast<CAvatar*>(&node)) {
        whose[avatar] = figure;
        for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
            ClaimInstance(avatar->GetPart(slot), figure, whose);
        }
    } else if (auto* model = dynamic_cast<CModelNode*>(&node)) {
        ClaimInstance(model->GetInstance(), figure, whose);
    } else if (auto* drawable = dynamic_cast<CRenderable*>(&node)) {
        whose[drawable] = kNeither;
    }
    for (CSceneNode* c = node.GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        Claim(*c, figure, whose);
    }
}

// Textures of one colour, to draw a drawable flat with.
class FlatTextures {
public:
    explicit FlatTextures(IDirect3DDevice9* device) : m_device(device) {}
    ~FlatTextures() {
        for (auto& [colour, texture] : m_textures) {
            texture->Release();
        }
    }
    FlatTextures(const FlatTextures&) = delete;
    FlatTextures& operator=(const FlatTextures&) = delete;

    IDirect3DTexture9* Get(uint32_t colour) {
        auto at = m_textures.find(colour);
        if (at != m_textures.end()) {
            return at->second;
        }
        IDirect3DTexture9* texture = nullptr;
        D3DLOCKED_RECT locked{};
        if (m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) !=
            D3D_OK) {
            return nullptr;
        }
        if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 4; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                        y * locked.Pitch);
                std::fill(row, row + 4, colour);
            }
            texture->UnlockRect(0);
        }
        m_textures[colour] = texture;
        return texture;
    }

private:
    IDirect3DDevice9* m_device;
    std::map<uint32_t, IDirect3DTexture9*> m_textures;
};

// The device's states a pass of flat colours changes, put back as they were.
class KeptStates {
public:
    explicit KeptStates(IDirect3DDevice9* device) : m_device(device) {
        for (D3DRENDERSTATETYPE s : kRender) {
            uint32_t v = 0;
            device->GetRenderState(s, &v);
            m_render.emplace_back(s, v);
        }
        for (uint32_t stage = 0; stage < 2; ++stage) {
            for (D3DTEXTURESTAGESTATETYPE s : kStage) {
                uint32_t v = 0;
                device->GetTextureStageState(stage, s, &v);
                m_stage.push_back({stage, s, v});
            }
            device->GetTexture(stage, &m_textures[stage]);
        }
        for (D3DTRANSFORMSTATETYPE t : kTransforms) {
            D3DMATRIX m;
            device->GetTransform(t, &m);
            m_transforms.emplace_back(t, m);
        }
    }
    ~KeptStates() {
        for (const auto& [s, v] : m_render) {
            m_device->SetRenderState(s, v);
        }
        for (const Stage& s : m_stage) {
            m_device->SetTextureStageState(s.stage, s.type, s.value);
        }
        for (uint32_t stage = 0; stage < 2; ++stage) {
            m_device->SetTexture(stage, m_textures[stage]);
            if (m_textures[stage] != nullptr) {
                m_textures[stage]->Release();
            }
        }
        for (const auto& [t, m] : m_transforms) {
            m_device->SetTransform(t, &m);
        }
    }
    KeptStates(const KeptStates&) = delete;
    KeptStates& operator=(const KeptStates&) = delete;

private:
    static constexpr D3DRENDERSTATETYPE kRender[] = {
        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
        D3DRS_DESTBLEND,        D3DRS_ZENABLE,
        D3DRS_ZWRITEENABLE,     D3DRS_DEPTHBIAS,
        D3DRS_LIGHTING,         D3DRS_ALPHATESTENABLE,
        D3DRS_ALPHAFUNC,        D3DRS_ALPHAREF,
        D3DRS_CULLMODE,         D3DRS_TEXTUREFACTOR,
        D3DRS_NORMALIZENORMALS, D3DRS_DIFFUSEMATERIALSOURCE};
    static constexpr D3DTEXTURESTAGESTATETYPE kStage[] = {
        D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
        D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS};
    static constexpr D3DTRANSFORMSTATETYPE kTransforms[] = {D3DTS_WORLD, D3DTS_VIEW,
                                                            D3DTS_PROJECTION, D3DTS_TEXTURE0};
    struct Stage {
        uint32_t stage;
        D3DTEXTURESTAGESTATETYPE type;
        uint32_t value;
    };
    IDirect3DDevice9* m_device;
    std::vector<std::pair<D3DRENDERSTATETYPE, uint32_t>> m_render;
    std::vector<Stage> m_stage;
    IDirect3DTexture9* m_textures[2] = {};
    std::vector<std::pair<D3DTRANSFORMSTATETYPE, D3DMATRIX>> m_transforms;
};

// What named each pixel (Named): of the figures drawn alone, the front one; and among the
// scenery.
struct Told {
    std::vector<uint32_t> alone;
    std::vector<uint32_t> amongScenery;
};

// The drawables the frame's scene collected (the figures among them), drawn again flat into
// a target aside through the camera they were drawn with: the figures first, read, then the
// scenery over them, read again. A drawable that blends is drawn where it is at least half
// opaque.
bool TellApart(const Frame& frame, const std::vector<Figure>& figures, Told& out,
               std::vector<std::string>& faults) {
    if (g_pRenderQueue == nullptr || g_pRenderSysD3D == nullptr || frame.targets == nullptr) {
        return false;
    }
    if (figures.size() >= static_cast<size_t>(kSceneryName)) {
        faults.push_back("more figures than flat colours to tell them apart");
        return false;
    }
    std::map<const CRenderable*, int> whose;
    for (size_t k = 0; k < figures.size(); ++k) {
        Claim(*figures[k].avatar, static_cast<int>(k), whose);
    }
    std::vector<std::pair<CRenderable*, int>> drawables;
    std::vector<bool> collected(figures.size());
    for (int b = 0; b < CRenderQueue::kBucketCount; ++b) {
        for (CRenderable* r : g_pRenderQueue->Bucket(b)) {
            const auto at = whose.find(r);
            int what = at != whose.end()                                       ? at->second
                       : r->dstBlend == BLEND_ZERO && r->srcBlend == BLEND_ONE ? kScenery
                                                                               : kNeither;
            if (what >= 0) {
                collected[static_cast<size_t>(what)] = true;
            }
            if (what != kNeither) {
                drawables.emplace_back(r, what);
            }
        }
    }
    for (size_t k = 0; k < figures.size(); ++k) {
        if (!collected[k]) {
            faults.push_back(
                "the figure of " +
                (figures[k].shown.name.empty() ? std::string("nobody") : figures[k].shown.name) +
                " is drawn, but none of its parts is among the scene's drawables");
        }
    }
    IDirect3DDevice9* device = frame.device;
    AsideTarget& aside = frame.targets->aside;
    FlatTextures flat(device);
    {
        KeptStates kept(device);
        if (!aside.Begin(0xFF000000u)) {
            return false;
        }
        const D3DVIEWPORT9 whole{0, 0, frame.width, frame.height, 0.0f, 1.0f};
        device->SetViewport(&whole);
        device->SetTransform(D3DTS_VIEW, &CurrentSceneView().view);
        device->SetTransform(D3DTS_PROJECTION, &CurrentSceneView().projection);
        // The second stage draws the flat colour over whatever the first draws; the first's
        // alpha still decides what its alpha test lets through.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
        const auto drawFlat = [&](bool scenery) {
            for (const auto& [r, what] : drawables) {
                if ((what == kScenery) != scenery) {
                    continue;
                }
                device->SetTexture(1, flat.Get(FlatColour(scenery ? kSceneryName : what + 1)));
                const BlendFactor src = r->srcBlend, dst = r->dstBlend;
                const CompareFunc func = r->alphaFunc;
                const uint32_t ref = r->alphaRef;
                if (dst != BLEND_ZERO || src != BLEND_ONE) {
                    r->srcBlend = BLEND_ONE;
                    r->dstBlend = BLEND_ZERO;
                    if (func == CMP_ALWAYS || ref < 0x80) {
                        r->alphaFunc = CMP_GREATEREQUAL;
                        r->alphaRef = 0x80;
                    }
                }
                r->Render();
                r->srcBlend = src;
                r->dstBlend = dst;
                r->alphaFunc = func;
                r->alphaRef = ref;
            }
        };
        drawFlat(false);
        const bool readAlone = aside.Read(&out.alone);
        drawFlat(true);
        const bool readAmong = aside.Read(&out.amongScenery);
        aside.End();
        return readAlone && readAmong;
    }
}

// The figure that carries a node: its avatar among the figures, or the one that avatar hangs
// on; -1 when none.
int Carrier(const CSceneNode& node, const std::map<const CAvatar*, int>& indexOf) {
    for (CAvatar* a = AvatarAbove(&node); a != nullptr; a = AvatarAbove(a)) {
        const auto at = indexOf.find(a);
        if (at != indexOf.end()) {
            return at->second;
        }
    }
    return -1;
}

// The name tags and the own arrows that hang on the figures as billboards of the scene: a
// text billboard is the tag (its strokes as watched), one that shows the arrow's picture
// the arrow (its quads as placed).
void BillboardMarks(const Watched& watched, const std::map<const CAvatar*, int>& indexOf,
                    std::vector<Figure>& figures, ScreenAccount& account) {
    const uint32_t width = watched.picture.width, height = watched.picture.height;
    EachNode(g_pRenderQueue->GetRoot(), [&](CSceneNode& node) {
        const int owner = Carrier(node, indexOf);
        if (owner < 0) {
            return;
        }
        if (auto* text = dynamic_cast<CTextBillboard*>(&node)) {
            const D3DXMATRIX& world = text->GetWorld();
            float x = 0, y = 0;
            if (!text->visible || !OnFrame(D3DXVECTOR3(world.m[3][0], world.m[3][1], world.m[3][2]),
                                           width, height, &x, &y)) {
                return;
            }
            const std::string words = plat::GbkToUtf8(text->GetText());
            ScreenRect box;
            for (const ShownText& t : watched.texts) {
                if (!t.inScene || t.text != words || std::abs(t.rect.left - x) > 3 ||
                    std::abs(t.rect.top - y) > 3) {
                    continue;
                }
                std::vector<uint32_t> seen;
                for (size_t k = 0; k < t.strokes.size(); ++k) {
                    if (watched.picture.pixels[t.strokes[k]] == t.strokeColours[k]) {
                        seen.push_back(t.strokes[k]);
                    }
                }
                box = Join(box, BoxOf(seen, watched.picture.width));
            }
            if (!box.Empty()) {
                account.marks.push_back({ShownMark::Tag, owner, box, box, box.Height()});
            }
            return;
        }
        auto* set = dynamic_cast<CBillboardSet*>(&node);
        if (set == nullptr || !set->visible || set->texture == 0 ||
            Lower(g_pTextureMgr->GetName(set->texture)).find("arrow") == std::string::npos) {
            return;
        }
        // The quads' corners as the set places them.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const D3DXMATRIX& inverseView =
            g_pCameraMgr != nullptr ? g_pCameraMgr->GetInverseView() : identity;
        ScreenRect box;
        for (const Billboard* b : set->Billboards()) {
            D3DXMATRIX m;
            D3DXMatrixRotationZ(&m, b->rotation);
            if (set->orientation == 1) {
                m.m[3][0] = b->position.x;
                m.m[3][1] = b->position.y;
                m.m[3][2] = b->position.z;
                D3DXMatrixMultiply(&m, &m, &inverseView);
            } else if (set->orientation == 0) {
                D3DXMatrixMultiply(&m, &m, &inverseView);
                m.m[3][0] = b->position.x;
                m.m[3][1] = b->position.y;
                m.m[3][2] = b->position.z;
            }
            for (int c = 0; c < 4; ++c) {
                m.m[0][c] *= b->width;
                m.m[1][c] *= b->height;
            }
            for (float cx : {-0.5f, 0.5f}) {
                for (float cy : {-0.5f, 0.5f}) {
                    const D3DXVECTOR3 local(cx * m.m[0][0] + cy * m.m[1][0] + m.m[3][0],
                                            cx * m.m[0][1] + cy * m.m[1][1] + m.m[3][1],
                                            cx * m.m[0][2] + cy * m.m[1][2] + m.m[3][2]);
                    D3DXVECTOR3 world;
                    D3DXVec3TransformCoord(&world, &local, &set->GetWorld());
                    float x = 0, y = 0;
                    if (OnFrame(world, width, height, &x, &y)) {
                        const int px = static_cast<int>(x), py = static_cast<int>(y);
                        box = Join(box, ScreenRect{px, py, px + 1, py + 1});
                    }
                }
            }
        }
        if (!box.Empty()) {
            figures[static_cast<size_t>(owner)].shown.own = true;
            account.marks.push_back({ShownMark::Arrow, owner, box, box, 0});
        }
    });
}

// The bubbles of the room's characters that show.
std::vector<Ctl2D::CCtlChatBubble*> ShownBubbles() {
    std::vector<Ctl2D::CCtlChatBubble*> out;
    for (CRoomChar* ch : CRoomChar::Roster().Members()) {
        Ctl2D::CCtlChatBubble* bubble = ch->GetChatControl();
        if (bubble != nullptr && bubble->IsShown()) {
            out.push_back(bubble);
        }
    }
    return out;
}

// Where a bubble's plates stand: its chain's and its input's pictures.
std::vector<ScreenRect> PlatesOf(Ctl2D::CCtlChatBubble& bubble) {
    std::vector<ScreenRect> out;
    for (int i = 0; i < bubble.ChainCount(); ++i) {
        if (Ctl2D::CCtlLabelButton* part = bubble.Chain(i); part != nullptr && part->IsShown()) {
            out.push_back(RectOnScreen(*part));
        }
    }
    for (int i = 0; i < Ctl2D::CCtlChatBubble::kSizes; ++i) {
        if (Ctl2D::CCtlLabel* input = bubble.InputPicture(i);
            input != nullptr && input->IsShown()) {
            out.push_back(RectOnScreen(*input));
        }
    }
    return out;
}

// A mask with every pixel within reach (a square) of a set one set too.
std::vector<uint8_t> Widened(const std::vector<uint8_t>& mask, uint32_t width, int reach) {
    const size_t count = mask.size();
    const int w = static_cast<int>(width), h = static_cast<int>(count / width);
    std::vector<uint8_t> across(count), out(count);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int d = -reach; d <= reach && across[static_cast<size_t>(y) * w + x] == 0; ++d) {
                const int at = x + d;
                across[static_cast<size_t>(y) * w + x] =
                    at >= 0 && at < w && mask[static_cast<size_t>(y) * w + at];
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int d = -reach; d <= reach && out[static_cast<size_t>(y) * w + x] == 0; ++d) {
                const int at = y + d;
                out[static_cast<size_t>(y) * w + x] =
                    at >= 0 && at < h && across[static_cast<size_t>(at) * w + x];
            }
        }
    }
    return out;
}

// The pieces of a screen's pixels that pass: each pixel's piece (pixels that pass and touch
// share one), -1 where it does not pass.
std::vector<int> Pieces(size_t count, uint32_t width, const std::function<bool(size_t)>& passes) {
    std::vector<int> piece(count, -2); // -2: not looked at yet
    int next = 0;
    std::vector<size_t> open;
    for (size_t start = 0; start < count; ++start) {
        if (piece[start] != -2) {
            continue;
        }
        if (!passes(start)) {
            piece[start] = -1;
            continue;
        }
        piece[start] = next;
        open.push_back(start);
        while (!open.empty()) {
            const size_t i = open.back();
            open.pop_back();
            const size_t x = i % width;
            for (const size_t j : {x > 0 ? i - 1 : count, x + 1 < width ? i + 1 : count,
                                   i >= width ? i - width : count, i + width}) {
                if (j < count && piece[j] == -2) {
                    if (passes(j)) {
                        piece[j] = next;
                        open.push_back(j);
                    } else {
                        piece[j] = -1;
                    }
                }
            }
        }
        ++next;
    }
    return piece;
}

// A figure's head on the screen: what it draws above its neck, around its head bone; its
// crown the top of that. From the bones alone where none of it shows.
void PlaceHead(CAvatar& avatar, const std::vector<uint32_t>& pixels, uint32_t width,
               uint32_t height, ShownFigure& f) {
    const D3DXVECTOR3 ground(f.groundX, f.groundY, f.groundZ);
    const D3DXVECTOR3 head = BonePoint(avatar, "Bip01_Head", ground);
    const D3DXVECTOR3 neck = BonePoint(avatar, "Bip01_Neck", head);
    float hx = 0, hy = 0, nx = 0, ny = 0;
    if (!f.onScreen || !OnFrame(head, width, height, &hx, &hy) ||
        !OnFrame(neck, width, height, &nx, &ny)) {
        return;
    }
    // As tall as from its neck to the crown its bones give, as wide as a head that tall.
    const float tall = std::max(4.0f, ny - f.crownY);
    const float half = std::max(3.0f, tall * 0.6f);
    ScreenRect drawn;
    for (uint32_t i : pixels) {
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        if (y < ny && std::abs(static_cast<float>(x) - hx) <= half) {
            drawn = Join(drawn, ScreenRect{x, y, x + 1, y + 1});
        }
    }
    if (drawn.Empty()) {
        f.head = ScreenRect{static_cast<int>(hx - half), static_cast<int>(f.crownY),
                            static_cast<int>(hx + half) + 1, static_cast<int>(ny) + 1};
        return;
    }
    f.head = drawn;
    f.crownX = hx;
    f.crownY = static_cast<float>(drawn.top);
}

} // namespace

SceneLeftOut::SceneLeftOut() {
    const auto hide = [this](bool& visible) {
        m_flags.emplace_back(&visible, visible);
        visible = false;
    };
    for (CAvatar* avatar : FigureAvatars()) {
        hide(avatar->visible);
    }
    for (Ctl2D::CCtlChatBubble* bubble : ShownBubbles()) {
        hide(bubble->m_visible);
        for (int i = 0; i < bubble->ChainCount(); ++i) {
            if (Ctl2D::CCtlLabelButton* part = bubble->Chain(i)) {
                hide(part->m_visible);
            }
        }
    }
}

SceneLeftOut::~SceneLeftOut() {
    for (auto it = m_flags.rbegin(); it != m_flags.rend(); ++it) {
        *it->first = it->second;
    }
}

void ReadScene(const Frame& frame, const Watched& watched, const Picture& without,
               const std::vector<uint8_t>& lanes, ScreenAccount& account) {
    std::vector<Figure> figures;
    for (CAvatar* avatar : FigureAvatars()) {
        figures.push_back({avatar, Measure(*avatar, frame.width, frame.height)});
    }
    if (figures.empty()) {
        return;
    }
    account.scene = true;
    std::map<const CAvatar*, int> indexOf;
    for (size_t i = 0; i < figures.size(); ++i) {
        indexOf[figures[i].avatar] = static_cast<int>(i);
    }

    // Whose they are.
    std::vector<std::pair<Ctl2D::CCtlChatBubble*, int>> bubbles;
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
            bubbles.emplace_back(o.bubble, actor->second);
        }
    }

    // The pixels of the figures and the scenery, each pixel the figure's in front.
    Told told;
    const uint32_t width = frame.width;
    const size_t count = static_cast<size_t>(frame.width) * frame.height;
    if (!TellApart(frame, figures, told, account.faults) || told.alone.size() != count ||
        told.amongScenery.size() != count || watched.picture.pixels.size() != count) {
        account.faults.push_back("the scene's figures could not be told apart");
        for (Figure& f : figures) {
            account.figures.push_back(f.shown);
        }
        return;
    }
    const bool haveWithout = without.pixels.size() == count;
    const auto stillShown = [&](size_t i) {
        return haveWithout && watched.picture.pixels[i] != without.pixels[i] &&
               ColourDistance(watched.picture.pixels[i], without.pixels[i]) > 6;
    };
    for (size_t i = 0; i < count; ++i) {
        if (((told.alone[i] | told.amongScenery[i]) & 0xFF) == 0) {
            continue; // nothing drew there
        }
        const int alone = Named(told.alone[i]), among = Named(told.amongScenery[i]);
        if (alone >= 0) {
            ShownFigure& f = figures[static_cast<size_t>(alone)].shown;
            ++f.silhouettePixels;
            f.hiddenByScenery += among == kScenery ? 1 : 0;
        }
        if (among < 0) {
            continue;
        }
        ShownFigure& f = figures[static_cast<size_t>(among)].shown;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        ++f.scenePixels;
        f.pixels.push_back(static_cast<uint32_t>(i));
        f.box = Join(f.box, ScreenRect{x, y, x + 1, y + 1});
        // What the figure still changes of the frame the player sees.
        f.shownPixels += stillShown(i) ? 1 : 0;
        f.underLanes += i < lanes.size() && lanes[i] != 0 ? 1 : 0;
    }
    for (Figure& f : figures) {
        PlaceHead(*f.avatar, f.shown.pixels, width, frame.height, f.shown);
        const ScreenRect& head = f.shown.head;
        for (uint32_t i : f.shown.pixels) {
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            if (x >= head.left && x < head.right && y >= head.top && y < head.bottom) {
                ++f.shown.headPixels;
                f.shown.headShown += stillShown(i) ? 1 : 0;
            }
        }
    }

    // Chat bubbles: the plate as drawn, the pixels that change when the bubbles are left out
    // (but for the figures' own) that lie together (a few pixels apart at most: its words
    // under its picture) with those in its pictures' places.
    if (!bubbles.empty() && haveWithout) {
        std::vector<uint8_t> changed(count);
        for (size_t i = 0; i < count; ++i) {
            changed[i] = Named(told.amongScenery[i]) < 0 &&
                         watched.picture.pixels[i] != without.pixels[i] &&
                         ColourDistance(watched.picture.pixels[i], without.pixels[i]) > 6;
        }
        const std::vector<uint8_t> near = Widened(changed, width, 3);
        const std::vector<int> plates =
            Pieces(count, width, [&](size_t i) { return near[i] != 0; });
        std::vector<ScreenRect> boxes;
        for (size_t i = 0; i < count; ++i) {
            if (changed[i] != 0) {
                boxes.resize(std::max(boxes.size(), static_cast<size_t>(plates[i]) + 1));
                const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
                boxes[static_cast<size_t>(plates[i])] =
                    Join(boxes[static_cast<size_t>(plates[i])], ScreenRect{x, y, x + 1, y + 1});
            }
        }
        for (const auto& [bubble, owner] : bubbles) {
            std::set<int> pieces;
            for (const ScreenRect& r : PlatesOf(*bubble)) {
                const int bottom = std::min<int>(r.bottom, static_cast<int>(frame.height));
                const int right = std::min<int>(r.right, static_cast<int>(frame.width));
                for (int y = std::max(r.top, 0); y < bottom; ++y) {
                    for (int x = std::max(r.left, 0); x < right; ++x) {
                        const size_t i = static_cast<size_t>(y) * width + x;
                        const int piece = plates[i];
                        if (piece >= 0 && changed[i] != 0) {
                            pieces.insert(piece);
                        }
                    }
                }
            }
            ScreenRect plate;
            for (int piece : pieces) {
                plate = Join(plate, boxes[static_cast<size_t>(piece)]);
            }
            if (plate.Empty()) {
                continue;
            }
            // Its pointer: what it draws in its lowest rows.
            ScreenRect tip;
            for (int y = std::max(plate.top, plate.bottom - kPointerRows); y < plate.bottom; ++y) {
                for (int x = plate.left; x < plate.right; ++x) {
                    const size_t i = static_cast<size_t>(y) * width + x;
                    if (changed[i] != 0 && pieces.count(plates[i]) != 0) {
                        tip = Join(tip, ScreenRect{x, y, x + 1, y + 1});
                    }
                }
            }
            account.marks.push_back({ShownMark::Bubble, owner, plate, tip, 0});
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
        const int letters = box.Height();
        if (holder != nullptr && !IsLayer(holder)) {
            tagHolders[holder] = owner;
            for (const auto& [other, otherText] : layer.names) {
                if (other != label && other->GetParent() == holder) {
                    box = Join(box, StrokesOf(*other, watched, watched.picture));
                }
            }
        }
        if (!box.Empty()) {
            account.marks.push_back({ShownMark::Tag, owner, box, box, letters});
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
            const ScreenRect box = RectOnScreen(*arrow);
            account.marks.push_back({ShownMark::Arrow, holder->second, box, box, 0});
            break;
        }
    }
    BillboardMarks(watched, indexOf, figures, account);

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
                    const float d =
                        std::hypot(in.position.x - f.groundX, in.position.z - f.groundZ);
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

    for (Figure& f : figures) {
        account.figures.push_back(f.shown);
    }
}

} // namespace test::screen
