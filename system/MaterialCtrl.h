// Material animation controllers: per model instance, applied just before the instance
// (or one of its parts) draws and restored right after, so that the shared model's
// materials look the same between draws.
#pragma once

#include <cstdint>

struct MeshMaterial;
struct TexAnimList;

class IMaterialCtrl {
public:
    enum Kind : int { kSwap = 0, kUVScroll = 1, kFrames = 2 };

    explicit IMaterialCtrl(MeshMaterial* material) : m_material(material) {}
    virtual ~IMaterialCtrl() = default;
    virtual void Update() {}
    virtual int GetKind() const = 0;
    virtual void Apply() = 0;
    virtual void Restore() {}

    MeshMaterial* GetMaterial() const { return m_material; }

protected:
    MeshMaterial* m_material;
};

class CTextureSwapCtrl : public IMaterialCtrl {
public:
    CTextureSwapCtrl(MeshMaterial* material, uint32_t texture)
        : IMaterialCtrl(material), m_texture(texture) {}
    int GetKind() const override { return kSwap; }
    void Apply() override;
    void Restore() override;
    void SetTexture(uint32_t texture) { m_texture = texture; }
    uint32_t GetTexture() const { return m_texture; }

private:
    uint32_t m_texture;
};

class CUVScrollCtrl : public IMaterialCtrl {
public:
    CUVScrollCtrl(MeshMaterial* material, float uSpeed, float vSpeed);
    // Advances by the frame clock's elapsed time.
    void Update() override;
    int GetKind() const override { return kUVScroll; }
    void Apply() override;
    void SetSpeed(float u, float v) {
        m_uSpeed = u;
        m_vSpeed = v;
    }
    float GetU() const { return m_u; }
    float GetV() const { return m_v; }

private:
    float m_uSpeed;
    float m_vSpeed;
    float m_u = 0;
    float m_v = 0;
};

class CFrameAnimCtrl : public IMaterialCtrl {
public:
    CFrameAnimCtrl(MeshMaterial* material, const TexAnimList* frames);
    int GetKind() const override { return kFrames; }
    // Shows the current frame and steps it by the frame clock.
    void Apply() override;
    void Restore() override;
    void SetFrames(const TexAnimList* frames) { m_frames = frames; }
    uint32_t GetIndex() const { return m_index; }

private:
    uint32_t m_index = 0;
    int32_t m_changed = -1; // -1: not started
    uint32_t m_saved;
    const TexAnimList* m_frames;
};
