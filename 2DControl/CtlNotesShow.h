// The 3-D notes board: four lanes of note models scrolling toward four judge lines on a
// board model, drawn into the control's rectangle through the draw list. It reads its own
// copy of the chart's notes, follows the note engine's position every frame, drops what
// the engine judged, plays the judge lines' press motion on lane presses and starts the
// 3-D hit effects the engine's lane-effect hooks ask for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlDragView.h"
#include "2DControl/UIDrawList.h"
#include "note/BoardChart.h"
#include "system/Eft3DMgr.h"

class CModel;
class CMotion;
class CNewNote;
class CSceneNode;
class CSkeleton;

namespace Ctl2D {

class CNoteModelNode;

class CCtlNotesShow : public CCtlDragView {
public:
    static constexpr int kLanes = 4;
    // Notes beyond this world height are not queued.
    static constexpr float kVisibleHeight = 120.0f;
    static constexpr float kLaneSpacing = 26.8f;
    static constexpr float kFirstLaneX = -40.2f;
    static constexpr float kRootScale = 0.39375f;
    static constexpr float kSlantAngle = 0.87266463f; // 50 degrees

    explicit CCtlNotesShow(bool alternative = false);
    ~CCtlNotesShow() override;

    bool Create(const char* picture, const RECT* rect, CCtlBase* parent);
    // Once: the engine and its two lane-effect hooks.
    void AttachNoteEngine(CNewNote* note);
    // Takes the two hooks out of the engine's lists (the destructor does it too); an owner
    // whose engine goes first calls it before.
    void DetachNoteEngine();
    // Reads the chart of songPath ("<name less two characters>gn") with the header the
    // engine already descrambled and builds the board; false leaves it empty.
    bool LoadNote(const char* songPath, int32_t unused1, int32_t unused2,
                  const NoteHeader& header);
    void PlaceSideEffects();
    void ResetLaneEffects();

    bool Render(CUINode* parent) override;
    void SetVisible(bool visible) override;
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;

    // Set by the playing state before LoadNote.
    float m_noteScale = 1.0f;
    uint32_t m_difficulty = 0;
    int32_t m_side = 1; // 1 upright, -1 slanted
    // Moves the board root from where the side and the room place it.
    D3DXVECTOR3 m_offset{0.0f, 0.0f, 0.0f};

    // What the board holds (tests and the benchmark read it).
    bool IsLoaded() const { return m_loaded; }
    const std::vector<std::unique_ptr<CNoteModelNode>>& Notes() const { return m_notes; }
    const std::vector<std::unique_ptr<CNoteModelNode>>& SecondNotes() const {
        return m_secondNotes;
    }
    CNoteModelNode* JudgeLine(int lane) const { return m_judgeLines[lane].get(); }
    CNoteModelNode* Board() const { return m_board.get(); }
    CSceneNode* Root() const { return m_root.get(); }
    CSceneNode* Lane(int lane) const { return m_lanes[lane]; }
    // The items the last Render queued, in order.
    const std::vector<CNoteModelNode*>& Queued() const { return m_queued; }
    // Height of a note above the root's zero, as Render placed it.
    float HeightOf(const CNoteModelNode& note) const;
    CEft3DHandle& Effect(int index) { return m_effects[index]; }
    float BoardAngle() const { return m_angle; }

private:
    // The queued models drawn in one go in the board's viewport: one camera and viewport
    // set-up for the whole board instead of one per note.
    class Batch : public CUIRenderItem {
    public:
        void Render() override;
        std::vector<CNoteModelNode*> items;
        // Per item: fade its vertices along the slanted board right before it draws.
        std::vector<uint8_t> fade;
        bool slanted = false;
        // The board root's world matrix inverted: world into board space.
        D3DXMATRIX toBoard;
    };

    void SetUpBoard();
    void LoadStyle();
    void BuildNotes();
    void BuildExtraNotes();
    void ReleaseStyle();
    void Orient(CSceneNode* node, int lane) const;
    float LaneX(int lane) const { return static_cast<float>(lane) * kLaneSpacing + kFirstLaneX; }
    RECT Viewport() const;
    // Fills view and projection for effects in the viewport.
    void EffectCamera(D3DXMATRIX* view, D3DXMATRIX* projection) const;
    void StartLaneEffect(int lane, int effect, const D3DXVECTOR3& rotation, float scale);
    void OnHitStarted(uint32_t lane, uint32_t flag);
    void OnHeldEnded(uint32_t lane);
    int32_t PlainState(const CNoteModelNode& note) const;
    HeldNote* FindHeld(uint8_t lane, uint32_t measure, uint32_t tick, bool byEnd) const;
    void UpdateNotes(uint32_t now, std::vector<CNoteModelNode*>* queue);
    // The note at this height in its lane stands within the world's view limit.
    static bool InView(const D3DXMATRIX& root, const CNoteModelNode& note, float height);

    bool m_alternative;
    RECT m_boardRect{0, 0, 0, 0};
    std::unique_ptr<CSceneNode> m_root;
    CSceneNode* m_lanes[kLanes] = {};
    std::unique_ptr<CNoteModelNode> m_board;
    std::unique_ptr<CNoteModelNode> m_judgeLines[kLanes];
    std::vector<std::unique_ptr<CNoteModelNode>> m_notes;
    std::vector<std::unique_ptr<CNoteModelNode>> m_secondNotes;
    std::vector<uint32_t> m_quarter, m_eighth, m_sixteenth, m_judgeTextures, m_bodyTextures,
        m_unusedBodyTextures;
    CModel* m_noteModel = nullptr;
    CModel* m_secondModel = nullptr;
    CSkeleton* m_noteSkeleton = nullptr;
    CSkeleton* m_extraSkeleton = nullptr;
    CMotion* m_pressMotion = nullptr;
    CMotion* m_secondMotion = nullptr;
    float m_angle = 0.0f;
    BoardChart m_chart;
    CEft3DHandle m_effects[6];
    bool m_loaded = false;
    bool m_extraBuilt = false;
    uint8_t m_pressed[kLanes] = {};
    float m_speed = 1.0f;
    CNewNote* m_note = nullptr;
    std::string m_songPath;
    int32_t m_currentLong[kLanes] = {-1, -1, -1, -1};
    std::vector<CNoteModelNode*> m_queued;
    // Parallel to m_queued: the items the slanted board fades.
    std::vector<uint8_t> m_faded;
    Batch m_batch;
};

} // namespace Ctl2D
