// The 3-D render queue. Temporary: empty until the scene graph lands.
#pragma once

class CRenderQueue {
public:
    void ReserveBuckets() {}
    void UpdateTransforms() {}
    void Render() {}
};
