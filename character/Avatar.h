// The 3-D figure of a player or a pet: one skeleton, no body mesh of its own, and up to
// eleven part meshes skinned to it (slot i holds part kind i for i = 0 to 9; slot 10 the
// record's eleventh equipment slot). Dressed from a player record, a pet entry or a built-in
// outfit; adds skin-tone and face-paint textures, a blinking face, body-size scaling and,
// for pets, a head-ear model that rides on the head bone.
//
// The avatar is a scene node that plays motions on its own skeleton (as a model node does)
// and a renderable for owners that draw it outside the render queue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/RenderState.h"
#include "system/SceneNode.h"

class CAnimPlayer;
class CModel;
class CModelInstance;
class CMotion;
class CPlayerInfo;
class CSkeleton;
struct Bone;
struct CPetEntry;

class CAvatar : public CSceneNode, public CRenderable {
public:
    static constexpr int kSlotCount = 11;
    static constexpr int kBasicPartCount = 6;
    static constexpr int kToneCount = 5;
    static constexpr int kPaintStyleCount = 16;
    static constexpr int kOutfitCount = 6;

    // An empty avatar holding a reference on skeleton; null without a skeleton.
    static CAvatar* Create(CSkeleton* skeleton);
    // A dressed player avatar, from the archive the caller selected; null when the
    // skeleton of the record's sex does not load.
    static CAvatar* CreateFromPlayer(const CPlayerInfo* record);
    // Dresses avatar again from record: slots without an item keep their part.
    static void Redress(const CPlayerInfo* record, CAvatar* avatar);
    // A pet avatar ("chongwu.hrc"); writes the default body and coat ids of the kind into
    // the entry. Null when the skeleton does not load.
    static CAvatar* CreatePet(CPetEntry* entry, uint8_t enlarge);
    // Poses a caller may draw: none and poses 0 to 4 (random mod 6, minus 1, as a byte).
    static int GetPoseChoiceCount(int ignored = 0);
    // The skeleton of a posing player (pose 0 to 4); null for any other pose.
    static const char* PoseSkeleton(uint8_t pose, bool male);

    ~CAvatar() override;

    void OnUpdate() override;  // motion, bones, held children, blinking, head-ear
    void OnCollect() override; // the parts into the render queue, hair last
    void Render() override;    // the parts drawn at once, in the order a lone figure needs

    // Motions, as a model node plays them.
    void PlayMotion(const CMotion* motion, int32_t loop, bool crossFade, float start, float end);
    void StopMotion();
    // True while the current clip still plays (a looping clip always does).
    bool IsMotionPlaying();
    CAnimPlayer* GetAnimPlayer();
    CSkeleton* GetSkeleton() const { return m_skeleton; }
    // The clip player's flag word (bit 0 while a clip plays); 0 without a skeleton.
    uint32_t GetMotionFlags() const;
    Bone* FindBone(const char* name) const;
    D3DXMATRIX& WorldMatrix() { return m_world; }

    // Outfits 0 to 5 from "Datas\avatar.bin"; 6 and above do nothing.
    void WearPreset(uint8_t outfit, uint8_t male);
    // The dress table's model of item into slot (0 to 10); no entry empties the slot.
    void WearItem(int slot, int32_t item, uint8_t glow);
    // A part instance of model in slot; a null model only empties the slot.
    void SetPart(int slot, CModel* model, uint8_t glow);
    void SetPetPart(int slot, CModel* model, uint8_t glow);
    // One texture on material 0 of a slot's part; an empty name changes nothing.
    void SetPartTexture(int slot, const char* textureName);
    void SetSkinTone(uint8_t tone, uint8_t male);
    void SetFacePaint(uint8_t tone, uint8_t style, uint8_t male);
    void SetBodySize(float ignored, float scale);
    void SetHeadEarOffsets(float ox, float oy, float oz, float ax, float ay, float az, float sx,
                           float sy, float sz);
    // Sets the position, then moves the avatar back by its head bone's world position (the
    // room previews call it with (0, 0, 0) to put the head at the origin).
    using CSceneNode::SetPosition;
    void SetPosition(float x, float y, float z);
    // A held object that follows "Bip01" across the floor: its current local position is
    // its base. The caller links it into the scene. Null when the skeleton has no "Bip01".
    CSceneNode* AttachToBip01(CSceneNode* child);
    // Releases tone and blink textures and deletes every part.
    void ClearParts();
    void SetBasicParts(const CPlayerInfo* record);
    // Places the head-ear node on the head bone (run by every update).
    void UpdateHeadAttachment();

    // The draw flag: the parts are drawn only while it is set.
    bool IsDrawn() const { return visible; }
    void SetDrawn(bool on) { visible = on; }

    CModelInstance* GetPart(int slot) const;
    const int32_t* GetBasicParts() const { return m_basicParts; }
    CAvatar* GetHeadNode() const { return m_headNode; }
    const std::vector<uint32_t>& GetToneTextures() const { return m_toneTextures; }
    const std::vector<uint32_t>& GetBlinkTextures() const { return m_blinkTextures; }
    const std::vector<uint32_t>& GetBlinkIntervals() const { return m_blinkIntervals; }
    uint32_t GetBlinkIndex() const { return m_blinkIndex; }
    bool IsBlinking() const { return m_blinkEnabled != 0; }
    const float* GetHeadEarValues() const { return m_headEar; }

private:
    explicit CAvatar(CSkeleton* skeleton);

    void PlacePart(int slot, CModel* model, uint8_t glow, bool cullAll);
    void ReleaseToneTextures();
    void ReleaseBlinkTextures();
    void ApplyToneTextures(CModelInstance* part, bool male);
    void LoadBlinkTextures(uint8_t tone, bool male);
    void UpdateBlink();
    void UpdateAttachedChildren();
    // World matrix and bone matrices without advancing the motion.
    void Pose();

    D3DXMATRIXA16 m_world;
    CSkeleton* m_skeleton;
    int32_t m_basicParts[kBasicPartCount] = {};
    std::unique_ptr<CModelInstance> m_parts[kSlotCount];
    // Head-ear offset, angles (radians) and scale.
    float m_headEar[9] = {};
    const D3DXMATRIX* m_bip01 = nullptr;
    struct Held {
        CSceneNode* node;
        D3DXVECTOR3 base;
    };
    std::vector<Held> m_attached;
    CAvatar* m_headNode = nullptr;
    std::vector<uint32_t> m_toneTextures;
    // Single textures a part still shows after the tone list moved on; released with the
    // avatar's textures.
    std::vector<uint32_t> m_shownTextures;
    std::vector<uint32_t> m_blinkTextures;
    std::vector<uint32_t> m_blinkIntervals;
    uint32_t m_blinkIndex = 0;
    uint32_t m_blinkStamp = 0;
    uint8_t m_blinkEnabled = 0;
    bool m_posing = false;
};

// The world matrix of the avatar's bone of that name; null without the avatar or the bone.
const D3DXMATRIX* BoneMatrix(CAvatar* avatar, const char* name);
