// The 2-D draw list: the one path from the interface to the render system. Textured
// quads (every picture of every control), untextured lines, triangles and rectangles,
// text through font handles, and small 3-D models shown in a screen rectangle.
//
// Immediate mode draws every call at once, in call order. Batched mode queues records and
// draws them at Flush sorted by depth (stable for quads; at equal depth quads, then shapes,
// then models, then texts). The list starts batched, but every 2-D pass switches it to
// immediate mode, so a running client draws in call order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/Rect.h"

class CHwVtxBufferD3D;
class CRenderStateBlockD3D;
class CRenderSysD3D;

// A rectangle of floats: destination pixels, or texture coordinates (u0, v0, u1, v1).
struct UIRectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

// Shape kinds of AddShape.
enum UIShapeType : int32_t {
    UISHAPE_LINE = 0,          // points 0 to 1
    UISHAPE_TRIANGLE = 1,      // filled
    UISHAPE_TRIANGLE_EDGE = 2, // outline
    UISHAPE_RECT = 3,          // filled; points are left, top, right, bottom
};

// A small 3-D model drawn into a viewport of the screen (avatar previews).
class IUIModel {
public:
    virtual ~IUIModel() = default;
    // 1: preset camera 2 with the narrow perspective; 2: preset camera 3 with the wide
    // perspective; anything else: preset camera 1, orthographic.
    virtual int32_t GetCameraKind() const = 0;
    // Draws with the view and projection the list has set.
    virtual void Render() = 0;
};

// A model a control hands over with its viewport; the force its owner draws it with is
// its camera kind.
class CUIRenderItem : public IUIModel {
public:
    int32_t GetCameraKind() const override { return m_cameraKind; }
    int32_t m_cameraKind = 0;
};

class CUIDrawList {
public:
    // Models below this depth go into the far half of the depth range, the rest near.
    static constexpr uint32_t kModelDepthSplit = 4000;
    static constexpr uint32_t kInitialVertices = 128;

    // Takes the render system (g_pRenderSysD3D when null); batched.
    explicit CUIDrawList(CRenderSysD3D* render = nullptr);
    virtual ~CUIDrawList();
    CUIDrawList(const CUIDrawList&) = delete;
    CUIDrawList& operator=(const CUIDrawList&) = delete;

    // The process-wide list (the UI manager publishes it); null before and after.
    static CUIDrawList* Instance() { return s_instance; }
    static void SetInstance(CUIDrawList* list) { s_instance = list; }

    // A matrix slot for a node, stable until returned; process-wide, any thread.
    static D3DXMATRIX* AllocMatrix();
    static void FreeMatrix(D3DXMATRIX* matrix);

    virtual void SetBatching(bool on);
    // Corner colours: top-left, top-right, bottom-left, bottom-right. world null: identity.
    virtual void AddQuadGradient(const UIRectF& dest, uint32_t depth, const UIRectF& tex,
                                 uint32_t texture, uint32_t c0, uint32_t c1, uint32_t c2,
                                 uint32_t c3, const D3DXMATRIX* world);
    virtual void AddQuad(const UIRectF& dest, uint32_t depth, const UIRectF& tex, uint32_t texture,
                         uint32_t colour, const D3DXMATRIX* world);
    // points: x0, y0, x1, y1, x2, y2 (a rectangle: left, top, right, bottom).
    virtual void AddShape(const float points[6], uint32_t depth, uint32_t colour,
                          const D3DXMATRIX* world, int32_t type);
    virtual void AddModel(const RECT& viewport, uint32_t depth, IUIModel* model);
    // The text is copied when queued. length -1: up to the terminator.
    virtual void AddText(const RECT& rect, uint32_t depth, uint32_t font, const char* text,
                         int32_t length, uint32_t flags, uint32_t colour, uint32_t outlineColour,
                         int32_t outlineStyle, const D3DXMATRIX* world);
    virtual void Clear();
    virtual void Flush();

    // Draws at once in both modes; corners top-left, top-right, bottom-left, bottom-right
    // (their z becomes 0).
    void DrawQuadPoints(const D3DXVECTOR3 corners[4], const UIRectF& tex, uint32_t texture,
                        uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                        const D3DXMATRIX* world);

    // A render item in its viewport at a depth: drawn or queued as a model.
    void AddRenderItem(const RECT& viewport, uint32_t depth, CUIRenderItem* item);

    // Band drawing of the note display: the source rectangle cut into horizontal bands,
    // each drawn at (x, y + its offset in the source) by a picture piece of its own through
    // the process-wide list. Stretched and transformed: count 0 means height / 2 + 1 bands,
    // each through the piece's corner matrix, resp. its sideways wave.
    void DrawStretchedPieces(int32_t count, float x, float y, uint32_t picture, const RECT& src,
                             uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                             const D3DXMATRIX* matrix);
    void DrawTransformedPieces(int32_t count, float x, float y, uint32_t picture, const RECT& src,
                               uint32_t colour, float amplitude, float phase, float period);
    // Each band with the top and bottom colours of FadedBands (y truncated for the limits).
    void DrawFadedPieces(int32_t count, float x, float y, uint32_t picture, const RECT& src,
                         uint32_t colour, int32_t limitA, int32_t limitB);

    // The faded bands' top and bottom colours (count 0: height / 10 + 1 bands). Band i
    // covers source rows [top + i * h / n, top + (i + 1) * h / n), the last one to the
    // bottom. The band drawing of the note display draws each through a picture piece.
    struct Band {
        int32_t srcTop = 0;
        int32_t srcBottom = 0;
        int32_t y = 0; // where it is drawn
        uint32_t topColour = 0;
        uint32_t bottomColour = 0;
    };
    static std::vector<Band> FadedBands(int32_t count, int32_t y, int32_t srcTop, int32_t srcBottom,
                                        uint32_t colour, int32_t limitA, int32_t limitB);

    bool IsBatching() const { return m_batching; }
    CHwVtxBufferD3D* QuadBuffer() const { return m_quadBuffer; }

private:
    struct QuadRecord {
        UIRectF dest;
        UIRectF tex;
        uint32_t texture = 0;
        uint32_t colours[4] = {};
        const D3DXMATRIX* world = nullptr;
        uint32_t depth = 0;
    };
    struct ShapeRecord {
        float points[6] = {};
        int32_t type = 0;
        uint32_t colour = 0;
        const D3DXMATRIX* world = nullptr;
        uint32_t depth = 0;
    };
    struct ModelRecord {
        RECT viewport;
        IUIModel* model = nullptr;
        uint32_t depth = 0;
    };
    struct TextRecord {
        RECT rect;
        std::string text;
        uint32_t font = 0;
        int32_t length = -1;
        uint32_t flags = 0;
        uint32_t colour = 0;
        uint32_t outlineColour = 0;
        int32_t outlineStyle = 0;
        uint32_t depth = 0;
        const D3DXMATRIX* world = nullptr;
    };

    void DrawQuadNow(const QuadRecord& quad);
    void DrawShapeNow(const ShapeRecord& shape);
    void DrawTextNow(const TextRecord& text);
    void BeginModels();
    void DrawModel(const ModelRecord& model);
    void EndModels();
    void PrepareQuads();
    void PrepareShapes();
    void SetWorld(const D3DXMATRIX* world);

    bool m_batching = true;
    bool m_quadsPrepared = true;
    bool m_shapesPrepared = true;
    std::vector<QuadRecord> m_quads;
    std::vector<ShapeRecord> m_shapes;
    std::vector<ModelRecord> m_models;
    std::vector<TextRecord> m_texts;
    CHwVtxBufferD3D* m_quadBuffer = nullptr;
    CHwVtxBufferD3D* m_shapeBuffer = nullptr;
    std::vector<uint32_t> m_shapeFirst; // first vertex of each queued shape in buffer B
    CRenderSysD3D* m_render = nullptr;
    CRenderStateBlockD3D* m_stateBlock = nullptr; // the states around a run of models

    static inline CUIDrawList* s_instance = nullptr;
};
