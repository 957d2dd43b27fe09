// Where the scene is seen from while the render queue collects: the eye (for the sort
// keys of transparent drawables) and the view frustum (for the scenery's octree). Taken
// from the view and projection the camera manager set on the device just before.
#pragma once

#include "platform/d3dx/D3dxMath.h"

class IDirect3DDevice9;

struct SceneView {
    D3DXVECTOR3 eye{0, 0, 0};
    D3DXPLANE planes[6]; // inward normals: a point inside has every dot >= 0
    // What they were taken from (a reader of the frame draws the scene again through them).
    D3DXMATRIX view, projection;

    void Set(const D3DXMATRIX& view, const D3DXMATRIX& projection);
    // False only when the box lies wholly outside one plane.
    bool IsBoxVisible(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) const;
};

// The view of the frame being drawn (main thread).
SceneView& CurrentSceneView();
// From the device's view and projection transforms.
void CaptureSceneView(IDirect3DDevice9* device);
