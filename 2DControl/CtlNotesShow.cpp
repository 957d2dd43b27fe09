/*
 * Builds a small scene tree from a song's chart and turns it into one draw batch per frame. The
 * root carries the board model, the judge lines and one node per lane, and the notes hang under
 * their lane, so moving a lane node scrolls its notes at once. Set the public fields and attach
 * the engine before LoadNote, which fixes the scroll speed and builds the tree. Render then moves
 * the lanes to the engine's position, lets UpdateNotes apply grades and hold states and pick what
 * is in view, refreshes the matrices and hands the batch to the draw list. The engine's hooks
 * start the lane effects separately, at the judge lines' world positions.
 */
#include "2DControl/CtlNotesShow.h"

#include <cmath>
#include <cstdio>

#include "2DControl/NoteModelNode.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/Motion.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/SceneNode.h"
#include "system/Skeleton.h"
#include "system/TextureMgr.h"
#include "system/VecHelpers.h"

namespace Ctl2D {

namespace {

constexpr float kJudge = boardchart::kJudgeHeight;
// World units, compared with a drop that already includes the root's scale and slant. On the
// upright board 230 / 0.39375 is about 584 board units; on the slanted one cos 50 degrees
// stretches that to about 909.
constexpr float kHeldReach = 230.0f;
// The slanted board's texture runs on this much a frame; its near end's band is clear.
constexpr float kBoardScroll = 0.002f;
constexpr float kBoardClearBand = 2.0f;

// Nulls the caller's pointer as well, so a second release of the same member does nothing.
template <class T> void ReleaseRef(T*& resource) {
    if (resource != nullptr) {
        resource->Release();
        resource = nullptr;
    }
}

// Returns a reference the caller has to release, or null when there is no resource manager.
CSkeleton* Skeleton(const char* name) {
    return g_pResourceMgr != nullptr ? g_pResourceMgr->GetSkeleton(name) : nullptr;
}
CModel* Model(const char* name) {
    return g_pResourceMgr != nullptr ? g_pResourceMgr->GetModel(name) : nullptr;
}

// A node of a model file on a skeleton file under parent; the item holds the references.
std::unique_ptr<CNoteModelNode> MakeNode(CModel* model, const char* skeletonFile,
                                         CSceneNode* parent) {
    CSkeleton* skeleton = Skeleton(skeletonFile);
    // Only the skeleton reference taken here is dropped again. The model's stays with the caller,
    // which can build several nodes from one model before releasing it.
    auto node = std::make_unique<CNoteModelNode>(model, skeleton, parent);
    ReleaseRef(skeleton);
    return node;
}

// Pattern must hold exactly one %d. An entry is added for each id even when the texture is 0, so a
// list's length and frame order do not depend on what loaded. A repeated id is loaded again, which
// ReleaseList balances by releasing once per entry.
void LoadList(std::vector<uint32_t>* list, const char* pattern, std::initializer_list<int> ids) {
    for (int id : ids) {
        char name[64];
        std::snprintf(name, sizeof(name), pattern, id);
        const uint32_t texture =
            g_pTextureMgr != nullptr ? g_pTextureMgr->LoadTexture(nullptr, name) : 0;
        list->push_back(texture);
    }
}

void ReleaseList(std::vector<uint32_t>* list) {
    for (uint32_t texture : *list) {
        if (texture != 0 && g_pTextureMgr != nullptr) {
            g_pTextureMgr->ReleaseTexture(texture);
        }
    }
    list->clear();
}

} // namespace

// Just the root exists from here on; the lanes, lines and board stay null until LoadNote has run
// SetUpBoard.
CCtlNotesShow::CCtlNotesShow(bool alternative)
    : m_alternative(alternative), m_root(std::make_unique<CSceneNode>()) {}

// The hooks go first so the engine cannot call into a board that is half gone. Notes, lines and
// board go before the root because their nodes were made under it or its lanes, and the shared
// models and textures go last, after the items using them.
CCtlNotesShow::~CCtlNotesShow() {
    DetachNoteEngine();
    ResetLaneEffects();
    m_secondNotes.clear();
    m_notes.clear();
    for (auto& line : m_judgeLines) {
        line.reset();
    }
    m_board.reset();
    m_root.reset();
    ReleaseStyle();
}

bool CCtlNotesShow::Create(const char* picture, const RECT* rect, CCtlBase* parent) {
    if (rect != nullptr) {
        m_boardRect = *rect;
    }
    return CCtlStatic::Create(picture, rect, parent, -1);
}

// A second engine is ignored until DetachNoteEngine has cleared the first, so the hooks are never
// appended twice. An engine without effects is still kept, just without hooks.
void CCtlNotesShow::AttachNoteEngine(CNewNote* note) {
    if (m_note != nullptr || note == nullptr) {
        return;
    }
    m_note = note;
    if (CNoteEffect* effects = note->Effects()) {
        effects->m_onHitStarted.Append(MakeMemberDelegate(this, &CCtlNotesShow::OnHitStarted));
        effects->m_onHeldEnded.Append(MakeMemberDelegate(this, &CCtlNotesShow::OnHeldEnded));
    }
}

void CCtlNotesShow::DetachNoteEngine() {
    if (m_note == nullptr) {
        return;
    }
    // The engine outlives boards that come and go: its lists must not call a dead one.
    if (CNoteEffect* effects = m_note->Effects()) {
        // Remove gets a newly made delegate, so object and method must be the same pair that
        // AttachNoteEngine used.
        effects->m_onHitStarted.Remove(MakeMemberDelegate(this, &CCtlNotesShow::OnHitStarted));
        effects->m_onHeldEnded.Remove(MakeMemberDelegate(this, &CCtlNotesShow::OnHeldEnded));
    }
    m_note = nullptr;
}

// Works once per board and needs an attached engine. A chart that fails to load leaves m_loaded
// false, so another call may try again.
bool CCtlNotesShow::LoadNote(const char* songPath, int32_t, int32_t, const NoteHeader& header) {
    if (m_note == nullptr || songPath == nullptr || m_loaded) {
        return false;
    }
    // Read once and kept: it goes into the note distances here and into the lane scroll in Render.
    // If the two used different speeds, notes would not meet the judge line at their tick.
    m_speed = m_note->GetSpeed();
    if (!boardchart::Load(songPath, header, m_difficulty, m_speed, &m_chart)) {
        return false;
    }
    m_songPath = songPath;
    // Chosen before SetUpBoard and BuildNotes, which ask for models and textures by bare file
    // names.
    SetCurrentArc("Datas\\3DNotes.bin");
    SetUpBoard();
    for (int lane = 0; lane < kLanes; ++lane) {
        CNoteModelNode* line = m_judgeLines[lane].get();
        if (line->IsEmpty()) {
            continue;
        }
        CModelNode* node = line->Node();
        node->SetScaleXYZ(m_noteScale, m_noteScale, m_noteScale);
        Orient(node, lane);
        // This is the height a note reaches when the engine's position equals its tick; see the
        // lane scroll in Render.
        node->SetPositionXYZ(LaneX(lane), static_cast<float>(m_side) * kJudge, 0.0f);
    }
    BuildNotes();
    // UpdateNotes looks up hold states in the engine's list through FindHeld, so this board's
    // holds have to be in it before the first frame.
    if (!m_alternative) {
        boardchart::AppendHeldNotes(m_chart, &m_note->HeldList());
    }
    // Set last, because OnFrame and Render take it to mean that lanes, lines and board exist.
    m_loaded = true;
    return true;
}

// Turns the model about its own upright axis first and then pitches it by -90 degrees. One
// yaw-pitch-roll call would apply the pitch before the yaw, hence the product of two quaternions.
// The mask keeps the table index within 0 to 3.
void CCtlNotesShow::Orient(CSceneNode* node, int lane) const {
    static const float kLaneTurn[kLanes] = {-90.0f, 180.0f, 0.0f, 90.0f};
    D3DXQUATERNION turn;
    D3DXQUATERNION pitch;
    D3DXQuaternionRotationYawPitchRoll(&turn, kLaneTurn[lane & 3] * kDegToRad, 0.0f, 0.0f);
    D3DXQuaternionRotationYawPitchRoll(&pitch, 0.0f, -90.0f * kDegToRad, 0.0f);
    D3DXQUATERNION q;
    D3DXQuaternionMultiply(&q, &turn, &pitch);
    node->SetRotation(q);
}

void CCtlNotesShow::SetUpBoard() {
    if (m_side == -1) {
        m_angle = kSlantAngle;
        m_root->SetRotationYawPitchRoll(m_angle, 0.0f, 0.0f);
        // Compensates for the tilt about x so that the point 36.225 below the root's origin (92
        // board units at the root scale) stays where it was. At 50 degrees the root moves about
        // 12.94 down and 27.75 along z.
        m_root->SetPositionXYZ(0.0f, -(1.0f - std::cos(m_angle)) * 36.225f,
                               std::sin(m_angle) * 36.225f);
    } else {
        // Any side other than -1 becomes 1, since later code multiplies heights by m_side and
        // needs exactly 1 or -1.
        m_side = 1;
        m_angle = 0.0f;
        const bool padOn =
            g_pClientConfig != nullptr && g_pClientConfig->GetOptions().notesPadPos != 0;
        // A missing room manager counts as a plain room. The board is centred at x 0 only if the
        // pad option is set and the room is plain; with the option set and subMode 1, for example,
        // it still goes to -37.7875.
        const bool plainRoom = g_pRoomMgr == nullptr ||
                               (g_pRoomMgr->subMode != 1 && g_pRoomMgr->mode != 5 &&
                                g_pRoomMgr->currentServer != 6);
        m_root->SetPositionXYZ(padOn && plainRoom ? 0.0f : -37.7875f, -0.7875f, 0.0f);
    }
    const D3DXVECTOR3& at = m_root->GetLocalPosition();
    m_root->SetPositionXYZ(at.x + m_offset.x, at.y + m_offset.y, at.z + m_offset.z);
    // Lanes carry the scroll. The judge lines and the board hang directly on the root and so stay
    // still while the lanes move.
    for (CSceneNode*& lane : m_lanes) {
        lane = new CSceneNode;
        m_root->AddChild(lane);
    }
    // Has to come before the judge lines take m_judgeTextures and before BuildNotes uses the note
    // models.
    LoadStyle();
    CModel* lineModel = Model(m_alternative ? "sjudgeline1.msh" : "judgeline.msh");
    const char* lineSkeleton = m_alternative ? "sjudgeline1.hrc" : "judgeline.hrc";
    const uint32_t now = FrameTime();
    for (auto& line : m_judgeLines) {
        line = MakeNode(lineModel, lineSkeleton, m_root.get());
        line->SetTextures(&m_judgeTextures, now);
    }
    ReleaseRef(lineModel);
    CModel* boardModel = Model(m_side == 1 ? "notes_board.msh" : "notes_board2.msh");
    m_board = MakeNode(boardModel, "judgeline.hrc", m_root.get());
    ReleaseRef(boardModel);
    m_root->SetScaleXYZ(kRootScale, kRootScale, kRootScale);
    if (CModelNode* board = m_board->Node()) {
        if (m_side == 1) {
            board->SetRotationYawPitchRoll(-90.0f * kDegToRad, 0.0f, 0.0f);
        } else {
            board->SetRotationYawPitchRoll(90.0f * kDegToRad, 0.0f, 180.0f * kDegToRad);
        }
        board->SetPositionXYZ(0.0f, 0.0f, 0.0f);
        board->SetScaleXYZ(0.39f, 0.39f, 0.39f);
    }
    // Computed now that position, rotation and scale are final: on the slanted board Render
    // inverts the root's world matrix before it walks the tree itself.
    m_root->UpdateTransform(true);
}

// Loads what the notes share, in one of two styles. The references taken here are held until
// ReleaseStyle.
void CCtlNotesShow::LoadStyle() {
    if (m_alternative) {
        m_noteModel = Model("snotes1.msh");
        m_secondModel = Model("snotes2.msh");
        m_noteSkeleton = Skeleton("snotes1.hrc");
        m_pressMotion = g_pResourceMgr ? g_pResourceMgr->GetMotion("sjudgeline1.mot") : nullptr;
        m_secondMotion = g_pResourceMgr ? g_pResourceMgr->GetMotion("snotes2.mot") : nullptr;
        for (auto* list : {&m_quarter, &m_eighth, &m_sixteenth}) {
            // Two files fill four frames by repeating, which matches the frame count of the other
            // style. The three lists get the same files, so this style does not tell beat
            // positions apart by texture.
            LoadList(list, "snotes1_%d_.dds", {0, 1, 0, 1});
        }
        LoadList(&m_bodyTextures, "slong1_%d.dds", {0, 1});
        LoadList(&m_judgeTextures, "sjudgeline1_%d_.dds", {0, 1, 2});
    } else {
        m_noteModel = Model("notes.msh");
        m_noteSkeleton = Skeleton("notes.hrc");
        m_pressMotion = g_pResourceMgr ? g_pResourceMgr->GetMotion("judgeline.mot") : nullptr;
        m_secondMotion = g_pResourceMgr ? g_pResourceMgr->GetMotion("fnotes.mot") : nullptr;
        LoadList(&m_quarter, "notes_%d.dds", {0, 1, 2, 3});
        LoadList(&m_eighth, "notes1_%d.dds", {0, 1, 2, 3});
        LoadList(&m_sixteenth, "notes2_%d.dds", {0, 1, 2, 3});
        LoadList(&m_bodyTextures, "long_1_%d.dds", {0, 1});
        LoadList(&m_unusedBodyTextures, "long_0_%d.dds", {0, 1});
        LoadList(&m_judgeTextures, "judgeline_%d.dds", {0, 1, 2});
    }
    m_extraSkeleton = Skeleton("fnotes.hrc");
}

// Does nothing for parts that were never loaded: null pointers are skipped and empty lists have no
// entries.
void CCtlNotesShow::ReleaseStyle() {
    ReleaseRef(m_noteModel);
    ReleaseRef(m_secondModel);
    ReleaseRef(m_noteSkeleton);
    ReleaseRef(m_extraSkeleton);
    ReleaseRef(m_pressMotion);
    ReleaseRef(m_secondMotion);
    for (auto* list : {&m_quarter, &m_eighth, &m_sixteenth, &m_judgeTextures, &m_bodyTextures,
                       &m_unusedBodyTextures}) {
        ReleaseList(list);
    }
}

// Makes one item per chart note and places it at minus side times its distance in its lane, so
// later notes lie further from the line. A hold becomes two items, a head at its start and a body
// at its end. UpdateNotes walks them in this order and matches a body to the last head seen in its
// lane.
void CCtlNotesShow::BuildNotes() {
    const uint32_t now = FrameTime();
    const float side = static_cast<float>(m_side);
    const char* noteSkeleton = m_alternative ? "snotes1.hrc" : "notes.hrc";
    for (const BoardNote& n : m_chart.notes) {
        CSceneNode* lane = m_lanes[n.lane & 3];
        const float x = LaneX(n.lane);
        std::unique_ptr<CNoteModelNode> item;
        if (n.Kind() == chart::kKindLongEnd) {
            // The node is scaled by m_noteScale below, so the model length is divided by it first:
            // a note 120 long at scale 1.5 asks for 80 and is drawn 120 long. The scale must
            // therefore not be zero.
            CModel* body = g_pResourceMgr != nullptr
                               ? g_pResourceMgr->LoadLongNoteModel(
                                     m_alternative ? "slong1.msh" : "long.msh",
                                     n.length / m_noteScale)
                               : nullptr;
            item = MakeNode(body, noteSkeleton, lane);
            ReleaseRef(body);
            item->length = n.length;
            item->startSerial = n.startSerial;
            item->SetTextures(&m_bodyTextures, now);
            // The loader grows bodies in 5-unit steps: trim to the note's own length.
            item->CutBody(n.length / m_noteScale);
            if (CModelNode* node = item->Node()) {
                node->SetPositionXYZ(x, -side * n.distance, 0.0f);
                node->SetScaleXYZ(m_noteScale, m_noteScale, m_noteScale);
                // Pitched so the body runs up its lane from the end toward the start; the
                // slanted board's lanes run the other way, so there it is rolled after.
                D3DXQUATERNION pitch;
                D3DXQUATERNION roll;
                D3DXQuaternionRotationYawPitchRoll(&pitch, 0.0f, -90.0f * kDegToRad, 0.0f);
                D3DXQuaternionRotationYawPitchRoll(&roll, 0.0f, 0.0f,
                                                   m_side == -1 ? 180.0f * kDegToRad : 0.0f);
                D3DXQUATERNION q;
                D3DXQuaternionMultiply(&q, &pitch, &roll);
                node->SetRotation(q);
            }
        } else {
            item = MakeNode(m_noteModel, noteSkeleton, lane);
            // Picks the texture set by position in the beat, in steps of 12 ticks. Ticks 0 and 48
            // give 0 and the quarter set, 24 gives 2 and the eighth set, 12 and 36 give 1 and 3
            // and the sixteenth set. Division rounds down, so tick 30 counts as 24.
            const uint32_t place = (n.tick / 12) % 4;
            item->SetTextures(place == 0 ? &m_quarter : place == 2 ? &m_eighth : &m_sixteenth,
                              now);
            if (CModelNode* node = item->Node()) {
                // Heads sit two units off the z 0 plane in which the bodies, lines and board are
                // placed.
                node->SetPositionXYZ(x, -side * n.distance, -2.0f);
                node->SetScaleXYZ(m_noteScale, m_noteScale, m_noteScale);
                if (m_alternative) {
                    node->SetRotationYawPitchRoll(-90.0f * kDegToRad, 0.0f, 0.0f);
                } else {
                    Orient(node, n.lane);
                }
            }
            if (m_alternative) {
                auto second = MakeNode(m_secondModel, "snotes2.hrc", lane);
                if (CModelNode* node = second->Node()) {
                    node->SetPositionXYZ(x, -side * n.distance, -2.0f);
                    node->SetRotationYawPitchRoll(0.0f, 90.0f * kDegToRad, 0.0f);
                    if (m_secondMotion != nullptr) {
                        node->PlayMotion(m_secondMotion, 1, false, 0.0f, 0.0f);
                    }
                }
                // Carries the same measure, lane and tick as its note, so PlainState reads the
                // same grade for both and a perfect removes them in the same pass.
                second->serial = n.serial;
                second->word = n.word;
                second->lane = n.lane;
                second->measure = n.measure;
                second->tick = n.tick;
                second->step = n.step;
                m_secondNotes.push_back(std::move(second));
            }
        }
        item->serial = n.serial;
        item->word = n.word;
        item->lane = n.lane;
        item->measure = n.measure;
        item->tick = n.tick;
        item->step = n.step;
        // Kept on the item because UpdateNotes divides by it when it shortens a held body.
        item->scale = m_noteScale;
        m_notes.push_back(std::move(item));
    }
}

// Adds the notes the engine picked for mirroring. They join m_secondNotes, so UpdateNotes scrolls,
// culls and drops them like the rest. The flag is set first, so this runs once even if no pick is
// usable.
void CCtlNotesShow::BuildExtraNotes() {
    m_extraBuilt = true;
    CModel* model = Model("fnotes.msh");
    const float side = static_cast<float>(m_side);
    for (const MirrorCandidate& pick : m_note->Chart().MirrorPicks()) {
        // Picks on tracks outside the four lanes have no node to hang on; the check also keeps the
        // m_lanes index in range.
        if (pick.track < chart::kFirstLaneTrack || pick.track >= chart::kFirstLaneTrack + kLanes) {
            continue;
        }
        const uint8_t lane = static_cast<uint8_t>(pick.track - chart::kFirstLaneTrack);
        auto extra = MakeNode(model, "fnotes.hrc", m_lanes[lane]);
        if (CModelNode* node = extra->Node()) {
            const float tick = static_cast<float>(pick.measure * chart::kTicksPerMeasure + pick.tick);
            // Uses the same units per tick and speed as the lane scroll in Render, so the note
            // meets the judge line when the engine's position equals its absolute tick.
            node->SetPositionXYZ(LaneX(lane), -tick * m_speed * boardchart::kUnitsPerTick * side,
                                 -2.0f);
            node->SetRotationYawPitchRoll(0.0f, 90.0f * kDegToRad, 0.0f);
            if (m_secondMotion != nullptr) {
                node->PlayMotion(m_secondMotion, 1, false, 0.0f, 0.0f);
            }
        }
        extra->lane = lane;
        extra->measure = pick.measure;
        extra->tick = pick.tick;
        extra->serial = pick.serial;
        m_secondNotes.push_back(std::move(extra));
    }
    ReleaseRef(model);
}

void CCtlNotesShow::OnFrame() {
    // The picks can be applied after the board was loaded, so this is checked each frame until
    // they are.
    if (m_loaded && !m_extraBuilt && m_note != nullptr && m_note->Chart().MirrorPicksApplied()) {
        BuildExtraNotes();
    }
    UpdateTip();
    if (m_firstChild != nullptr) {
        m_firstChild->OnFrame();
    }
}

bool CCtlNotesShow::OnInput(const InputEvent& record) {
    if (record.type == INPUT_KEY_DOWN) {
        // Cast to IControl first, because a base's address may differ from the object's and the
        // receiver has to turn the number back into that same type.
        m_lists[0].Fire(record.a, record.b,
                        reinterpret_cast<uintptr_t>(static_cast<IControl*>(this)));
    }
    return false;
}

// Showing and hiding both stop the four lane effects. The two side effects in slots 4 and 5 are
// left alone here; ResetLaneEffects stops those too.
void CCtlNotesShow::SetVisible(bool visible) {
    for (int lane = 0; lane < kLanes; ++lane) {
        m_effects[lane].Stop();
    }
    CCtlDragView::SetVisible(visible);
}

void CCtlNotesShow::ResetLaneEffects() {
    for (CEft3DHandle& effect : m_effects) {
        effect.Stop();
    }
}

void CCtlNotesShow::Batch::Render() {
    IDirect3DDevice9* device = g_pRenderSysD3D != nullptr ? g_pRenderSysD3D->GetDevice() : nullptr;
    if (slanted && device != nullptr) {
        // The faded vertices' colours are the diffuse colour.
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        CNoteModelNode* item = items[i];
        // A fade list shorter than the items simply means no fading for the rest.
        if (i < fade.size() && fade[i] != 0) {
            D3DXMATRIX world;
            item->Node()->GetWorldMatrix(&world);
            D3DXMATRIX inBoard;
            // With D3DX's row vectors the left matrix applies first: model to world, then world to
            // board.
            D3DXMatrixMultiply(&inBoard, &world, &toBoard);
            item->FadeAlongBoard(inBoard);
        }
        item->Render();
    }
    // Sets these states after the items on either board, so the next thing drawn gets texture
    // alpha times diffuse alpha and material colours again.
    if (device != nullptr) {
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    }
}

RECT CCtlNotesShow::Viewport() const {
    float x = 0.0f;
    float y = 0.0f;
    LocalToScreen(&x, &y);
    // The corner is cut to whole pixels before the size is added, so the rectangle keeps the
    // control's exact width and height at fractional positions.
    const int32_t left = static_cast<int32_t>(x);
    const int32_t top = static_cast<int32_t>(y);
    return RECT{left, top, left + Width(), top + Height()};
}

// Adds the lane's height to the note's own, in board units without the root's scale or slant: a
// lane at 150 and a note at -100 give 50. The lane must already be at this frame's position.
float CCtlNotesShow::HeightOf(const CNoteModelNode& note) const {
    if (note.IsEmpty()) {
        return 0.0f;
    }
    const CSceneNode* lane = note.Node()->GetParent();
    const float laneY = lane != nullptr ? lane->GetLocalPosition().y : 0.0f;
    return laneY + note.Node()->GetLocalPosition().y;
}

// Needs an attached engine, which Render checks before it gets here.
int32_t CCtlNotesShow::PlainState(const CNoteModelNode& note) const {
    // The engine writes a note's grade into its lane's copy of the record once it judged
    // it; a note outside the engine's chart reads as not judged.
    const NoteRecord* copy = m_note->Chart().LaneCopy(note.measure, note.lane);
    return copy != nullptr ? static_cast<int32_t>(copy->WordAt(note.tick)) : 0;
}

// A head is found by its measure and absolute start tick, a body by its absolute end tick alone.
// The result points into the engine's list, so use it at once and do not keep it across changes to
// that list.
HeldNote* CCtlNotesShow::FindHeld(uint8_t lane, uint32_t measure, uint32_t tick,
                                  bool byEnd) const {
    const uint32_t absolute = measure * chart::kTicksPerMeasure + tick;
    for (HeldNote& held : m_note->HeldList()) {
        if (held.lane != static_cast<int8_t>(lane)) {
            continue;
        }
        if (byEnd ? held.endTick == absolute
                  : held.measure == measure && held.startTick == absolute) {
            return &held;
        }
    }
    return nullptr;
}

bool CCtlNotesShow::InView(const D3DXMATRIX& root, const CNoteModelNode& note, float height) {
    if (note.IsEmpty()) {
        return false;
    }
    // The limit is a world height: the note's place in the root, through the root.
    const D3DXVECTOR3& p = note.Node()->GetLocalPosition();
    // This is the y part of the point times the root matrix. On an upright board with no offset,
    // height 300 gives 300 * 0.39375 - 0.7875 = 117.3 and is in view, while 310 gives 121.3 and is
    // not.
    const float y = p.x * root.m[0][1] + height * root.m[1][1] + p.z * root.m[2][1] + root.m[3][1];
    return y > -kVisibleHeight && y < kVisibleHeight;
}

// Expects the lanes to be moved already. Each item put on the queue also gets one entry in
// m_faded, because Render pairs the two lists by index.
void CCtlNotesShow::UpdateNotes(uint32_t now, std::vector<CNoteModelNode*>* queue) {
    const float side = static_cast<float>(m_side);
    D3DXMATRIX root;
    m_root->GetWorldMatrix(&root);
    for (std::size_t i = 0; i < m_notes.size();) {
        CNoteModelNode& note = *m_notes[i];
        const uint32_t kind = chart::WordKind(note.word);
        if (kind == chart::kKindLongStart) {
            HeldNote* held = FindHeld(note.lane, note.measure, note.tick, false);
            // Marks the hold the following body belongs to. A body whose start is not the latest
            // head in its lane is left uncut.
            m_currentLong[note.lane & 3] = note.serial;
            note.state = held != nullptr ? held->state : 0;
            if (note.state == HeldNote::HOLDING && !note.IsEmpty()) {
                const float laneY = note.Node()->GetParent()->GetLocalPosition().y;
                const D3DXVECTOR3& p = note.Node()->GetLocalPosition();
                // Subtracting the lane's height cancels the scroll, so a held head stays on the
                // judge line while its lane moves on.
                note.Node()->SetPositionXYZ(p.x, side * kJudge - laneY, p.z);
            }
        } else if (kind == chart::kKindLongEnd) {
            if (m_currentLong[note.lane & 3] == note.startSerial) {
                HeldNote* held = FindHeld(note.lane, note.measure, note.tick, true);
                note.state = held != nullptr ? held->state : 0;
                // Heights along the board: the root's slant and scale are already out of
                // them, so what is left of the body is the distance itself. The reach is
                // a drop in the world, under the root's scale and slant.
                const float remaining = side * (side * kJudge - HeightOf(note));
                const float drop = remaining * kRootScale * std::cos(m_angle);
                if (note.state == HeldNote::HOLDING && drop < kHeldReach) {
                    // The end has reached the line, so the body is hidden and CutBody never gets a
                    // zero or negative length from here.
                    if (remaining <= 0.0f) {
                        note.visible = 0;
                    } else {
                        note.CutBody(remaining / note.scale);
                    }
                }
            }
        } else {
            note.state = PlainState(note);
            // Only a perfect takes the note away; the others scroll on past the line.
            if (note.state == static_cast<int32_t>(GRADE_PERFECT)) {
                // The next note slides into slot i, so the loop goes on without stepping. This
                // note is not queued yet, and pointers queued earlier stay good because erasing
                // moves the owning pointers, not the notes.
                m_notes.erase(m_notes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        if (note.state != 0 && note.state != HeldNote::HOLDING) {
            note.Dim();
            if (note.state == HeldNote::RELEASED || note.state == HeldNote::MISSED_END) {
                // Stays hidden in later frames, as nothing in this loop sets the flag back.
                note.visible = 0;
            }
        }
        const float height = HeightOf(note);
        // A body hangs from its end up to its start: it shows while the start is in view.
        const float top = kind == chart::kKindLongEnd ? height + side * note.length : height;
        const bool inView = InView(root, note, height) ||
                            (kind == chart::kKindLongEnd && InView(root, note, top));
        const bool shown = note.visible != 0 && inView;
        note.SetInTree(shown);
        if (shown) {
            // Only what is drawn needs its texture turned.
            note.AnimateTexture(now);
            queue->push_back(&note);
            m_faded.push_back(m_side == -1 ? 1 : 0);
        }
        ++i;
    }
    // Second notes wait for a perfect in the same way but are not dimmed, texture-animated or
    // faded along the slanted board.
    for (std::size_t i = 0; i < m_secondNotes.size();) {
        CNoteModelNode& second = *m_secondNotes[i];
        if (PlainState(second) == static_cast<int32_t>(GRADE_PERFECT)) {
            m_secondNotes.erase(m_secondNotes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const bool shown = InView(root, second, HeightOf(second));
        second.SetInTree(shown);
        if (shown) {
            queue->push_back(&second);
            m_faded.push_back(0);
        }
        ++i;
    }
}

bool CCtlNotesShow::Render(CUINode* parent) {
    // Cleared before the early return, so Queued() never shows last frame's items, some of which
    // may have been erased since.
    m_queued.clear();
    m_faded.clear();
    if (!CCtlDragView::Render(parent) || !m_loaded || m_note == nullptr || m_note->m_stopped != 0 ||
        m_note->GetState() == CNewNote::STATE_OVER) {
        return m_visible;
    }
    const uint32_t now = FrameTime();
    const bool slanted = m_side == -1;
    const float side = static_cast<float>(m_side);
    m_root->SetDirty();
    D3DXMATRIX toBoard;
    D3DXMatrixIdentity(&toBoard);
    if (slanted) {
        // Heights along the board are taken in the root's space (placed once at set-up,
        // so its world matrix stands without a walk of the tree).
        D3DXMATRIX rootWorld;
        m_root->GetWorldMatrix(&rootWorld);
        // A null result means the matrix has no inverse; identity then keeps toBoard defined, and
        // heights are taken in world space.
        if (D3DXMatrixInverse(&toBoard, nullptr, &rootWorld) == nullptr) {
            D3DXMatrixIdentity(&toBoard);
        }
    }
    if (slanted && !m_board->IsEmpty()) {
        D3DXMATRIX world;
        m_board->Node()->GetWorldMatrix(&world);
        D3DXMATRIX inBoard;
        D3DXMatrixMultiply(&inBoard, &world, &toBoard);
        m_board->ScrollBoard(kBoardScroll, inBoard, kBoardClearBand);
    }
    // Queue order is draw order: the board, then the judge lines, then the notes.
    m_queued.push_back(m_board.get());
    m_faded.push_back(0);
    for (int lane = 0; lane < kLanes; ++lane) {
        CNoteModelNode& line = *m_judgeLines[lane];
        // Remembers the last key state so the motion starts once per press: a held key does not
        // restart it, and a release arms it again.
        if (m_note->m_pressedKeys[lane] == 0) {
            m_pressed[lane] = 0;
        } else if (m_pressed[lane] == 0) {
            m_pressed[lane] = 1;
            if (!m_alternative && m_pressMotion != nullptr && !line.IsEmpty()) {
                line.Node()->PlayMotion(m_pressMotion, 0, false, 0.0f, 0.0f);
            }
        }
        line.AnimateTexture(now);
        m_queued.push_back(&line);
        m_faded.push_back(slanted ? 1 : 0);
    }
    if (!m_notes.empty() || !m_secondNotes.empty()) {
        // A note sits at minus side times its distance, so its height becomes side * (kJudge +
        // scrolled - distance). Upright, with distance 100 and 60 scrolled it is 40 below the
        // line, and at 100 scrolled it is on it. The slanted side mirrors this.
        const float y = side * (m_speed * boardchart::kUnitsPerTick * m_note->GetPosition() + kJudge);
        for (CSceneNode* lane : m_lanes) {
            lane->SetPositionXYZ(0.0f, y, 0.0f);
        }
    }
    UpdateNotes(now, &m_queued);
    // Has to follow UpdateNotes, which pins held heads and changes which notes are in the tree;
    // the batch draws with the matrices worked out here.
    m_root->UpdateTransform(true);
    m_batch.items.clear();
    m_batch.fade.clear();
    m_batch.slanted = slanted;
    m_batch.toBoard = toBoard;
    for (std::size_t i = 0; i < m_queued.size(); ++i) {
        // Batch::Render uses each item's node without checking it, so empty ones are left out
        // here, together with their fade entry to keep the lists in step.
        if (!m_queued[i]->IsEmpty()) {
            m_batch.items.push_back(m_queued[i]);
            m_batch.fade.push_back(m_faded[i]);
        }
    }
    if (!m_batch.items.empty()) {
        CUIRenderItem* batch = &m_batch;
        DrawRenderItems(Viewport(), &batch, 1, slanted ? 2 : 1);
    }
    return true;
}

// Borrows the shared camera manager to get a projection for this control's shape, then puts its
// values back. Without cameras or with an empty control both matrices stay identity, which also
// avoids dividing by zero.
void CCtlNotesShow::EffectCamera(D3DXMATRIX* view, D3DXMATRIX* projection) const {
    D3DXMatrixIdentity(view);
    D3DXMatrixIdentity(projection);
    CCameraMgr* cameras = g_pCameraMgr;
    if (cameras == nullptr || Width() <= 0 || Height() <= 0) {
        return;
    }
    const float savedWidth = cameras->viewportWidth;
    const float savedHeight = cameras->viewportHeight;
    const float savedAspect = cameras->aspect;
    cameras->aspect = static_cast<float>(Width()) / static_cast<float>(Height());
    cameras->viewportWidth = 128.0f;
    // Keeps the control's shape at a fixed width of 128: a 300 by 600 control gives 600 * 128 /
    // 300 = 256.
    cameras->viewportHeight = static_cast<float>(Height() * 128 / Width());
    cameras->projectionDirty = 1;
    cameras->altProjectionDirty = 1;
    if (m_side == -1) {
        *view = CCameraMgr::GetPresetCamera3();
        *projection = cameras->GetWidePerspective();
    } else {
        *view = CCameraMgr::GetPresetCamera2();
        *projection = cameras->GetNarrowPerspective();
    }
    cameras->viewportWidth = savedWidth;
    cameras->viewportHeight = savedHeight;
    cameras->aspect = savedAspect;
    // Marked dirty again after the restore; otherwise a later user could get the projection worked
    // out for this control.
    cameras->projectionDirty = 1;
    cameras->altProjectionDirty = 1;
}

// The lane must be 0 to 3, which both callers check. Before the board is built there is no line,
// and nothing starts.
void CCtlNotesShow::StartLaneEffect(int lane, int effect, const D3DXVECTOR3& rotation,
                                    float scale) {
    CNoteModelNode* line = m_judgeLines[lane].get();
    if (line == nullptr || line->IsEmpty()) {
        return;
    }
    D3DXMATRIX view;
    D3DXMATRIX projection;
    EffectCamera(&view, &projection);
    // A hook may run between two Renders, so the transforms are brought up to date before the
    // line's world position is read.
    m_root->UpdateTransform(false);
    const D3DXVECTOR3 at = line->Node()->GetWorldPosition();
    m_effects[lane].Start(effect, at, rotation, D3DXVECTOR3(scale, scale, scale), 0, 2, true,
                          &view, &projection);
    m_effects[lane].SetScreenRect(Viewport());
}

// The old effect is stopped before the visibility test, so a hit on a hidden board still clears
// it. The flag selects the second effect id of either style.
void CCtlNotesShow::OnHitStarted(uint32_t lane, uint32_t flag) {
    if (lane >= kLanes) {
        return;
    }
    m_effects[lane].Stop();
    if (!IsShown()) {
        return;
    }
    static const float kLaneAngle[kLanes] = {90.0f, 180.0f, 0.0f, -90.0f};
    if (m_alternative) {
        StartLaneEffect(static_cast<int>(lane), flag != 0 ? 95 : 94, D3DXVECTOR3(0, 0, 0), 10.0f);
    } else {
        // Effect rotations are in degrees while m_angle is in radians: the slanted board passes
        // 50, the upright one 0.
        StartLaneEffect(static_cast<int>(lane), flag != 0 ? 89 : 88,
                        D3DXVECTOR3(m_angle / kDegToRad, 0.0f, kLaneAngle[lane]), 18.0f);
    }
}

void CCtlNotesShow::OnHeldEnded(uint32_t lane) {
    if (lane >= kLanes) {
        return;
    }
    // Ends the lane's running effect in both styles, though the alternative one starts no closing
    // effect afterwards.
    m_effects[lane].Stop();
    if (!IsShown() || m_alternative) {
        return;
    }
    static const float kLaneAngle[kLanes] = {90.0f, 180.0f, 0.0f, -90.0f};
    StartLaneEffect(static_cast<int>(lane), 90,
                    D3DXVECTOR3(m_angle / kDegToRad, 0.0f, kLaneAngle[lane]), 18.0f);
}

void CCtlNotesShow::PlaceSideEffects() {
    D3DXMATRIX view;
    D3DXMATRIX projection;
    EffectCamera(&view, &projection);
    const D3DXVECTOR3 rotation(m_angle / kDegToRad, 0.0f, 0.0f);
    const D3DXVECTOR3 scale(5.0f, 10.0f, 5.0f);
    const D3DXVECTOR3 slanted[2] = {{-25.59375f, -43.3125f, 0.0f}, {25.59375f, -43.3125f, 0.0f}};
    // The upright pair is centred on x -37.7875, where SetUpBoard puts an uncentred root, and each
    // stands 21.105 away: two lane spacings at the root scale.
    const D3DXVECTOR3 upright[2] = {{-58.8925f, -47.25f, 0.0f}, {-16.6825f, -47.25f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        // Slots 0 to 3 belong to the lanes, so these use 4 and 5 and are not stopped by lane hits.
        m_effects[4 + i].Start(58, m_side == -1 ? slanted[i] : upright[i], rotation, scale, 0, 2,
                               true, &view, &projection);
        m_effects[4 + i].SetScreenRect(Viewport());
    }
}

} // namespace Ctl2D
