/*
 * Builds the three axes as one flat list of line endpoints when the object is constructed or
 * create is called again, and draws that list as GL lines on request. The index table just counts
 * 0, 1, 2 and so on, so vertices pair up in the order they were appended and each line must add
 * exactly two.
 */
#include "scene/gizmo.h"

#include <numeric>

#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

gizmo::gizmo() { create(10.0f, 0xf03344aa); }

void gizmo::create(float size, uint32_t colourValue)
{
    // Arrow heads and letters scale with the axis: at size 10, c is 1, so the y arrow head reaches
    // back to 8 and the letter Y spans 11 to 13.
    const float c = 0.1f * size;
    colour = colourValue;
    std::iota(m_indices.begin(), m_indices.end(), 0u);
    // Restarting the count lets a second create replace the drawing; the 17 lines below take 34 of
    // the 40 indices.
    count = 0;
    setpoint({ 0, 0, 0 });

    // y axis, its arrow head and the letter Y
    setpoint({ 0, size, 0 });
    setline({ 0, size, 0 }, { -c, size - 2 * c, 0 });
    setline({ 0, size, 0 }, { c, size - 2 * c, 0 });
    setline({ 0, size + c, 0 }, { 0, size + 2 * c, 0 });
    setline({ 0, size + 2 * c, 0 }, { -0.5f * c, size + 3 * c, 0 });
    setline({ 0, size + 2 * c, 0 }, { 0.5f * c, size + 3 * c, 0 });
    // x axis, arrow head and X
    setline({ 0, 0, 0 }, { size, 0, 0 });
    setline({ size, 0, 0 }, { size - c, 0, -c });
    setline({ size, 0, 0 }, { size - c, 0, c });
    setline({ size + c, 0, -c }, { size + 2 * c, 0, c });
    setline({ size + c, 0, c }, { size + 2 * c, 0, -c });
    // z axis, arrow head and Z
    setline({ 0, 0, 0 }, { 0, 0, size });
    setline({ 0, 0, size }, { -c, 0, size - c });
    setline({ 0, 0, size }, { c, 0, size - c });
    setline({ -0.5f * c, 0, size + c }, { 0.5f * c, 0, size + c });
    setline({ 0.5f * c, 0, size + c }, { -0.5f * c, 0, size + 3 * c });
    setline({ -0.5f * c, 0, size + 3 * c }, { 0.5f * c, 0, size + 3 * c });

    material = std::make_shared<CIwMaterial>();
    material->SetColDiffuse(0x000000ffu);
    material->SetColSpecular(0x000000ffu);
    material->SetShininess(0.0f);
    material->SetColAmbient(colour);
}

void gizmo::setpoint(CIwFVec3 p)
{
    if (count >= kMaxVertices)
        return;
    m_vertices[count++] = p;
}

void gizmo::setline(CIwFVec3 a, CIwFVec3 b)
{
    setpoint(a);
    setpoint(b);
}

void gizmo::draw(CIwFVec3, float)
{
    if (count == 0)
        return;
    SR3D::SetMaterial(material.get());
    SR3D::SetVertStreamModelSpace(m_vertices.data(), count);
    // The index table has room for every line the axes need; more vertices are not drawn.
    const int n = std::min<int>(count, kIndexCount);
    SR3D::DrawPrims(GL_LINES, m_indices.data(), n);
    // Leaves no stream pointing into this object's own array.
    SR3D::SetVertStream(nullptr);
}
