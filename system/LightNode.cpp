/*
 * Keeps the world direction current and offers a visible light to the render queue as a record
 * filled from the public fields.
 */
#include "system/LightNode.h"

#include "system/RenderQueue.h"
#include "system/VecHelpers.h"

void CLightNode::OnUpdate() {
    if (IsDirty() || directionChanged) {
        Vec3RotateByQuat(&worldDirection, &direction, &GetWorldRotation());
        directionChanged = 0;
    }
}

void CLightNode::OnCollect() {
    if (visible && g_pRenderQueue != nullptr) {
        g_pRenderQueue->AddLight(&GetRenderLight());
    }
}

// Refills and returns the node's own record, so the reference lives as long as the node and a
// later call overwrites its contents.
const RenderLight& CLightNode::GetRenderLight() {
    m_light.kind = kind;
    m_light.direction = direction;
    m_light.diffuse = diffuse;
    m_light.specular = specular;
    m_light.range = range;
    m_light.attenuation0 = constantAttenuation;
    m_light.attenuation1 = attenuation;
    m_light.attenuation2 = attenuation;
    m_light.falloff = falloff;
    m_light.theta = theta;
    m_light.phi = phi;
    return m_light;
}
