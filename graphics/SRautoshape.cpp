/*
 * Parses handle shapes from line-based text and draws them by name. The reader is a small state
 * machine: colour and mode lines set up the primitive being filled, v lines add vertices to it,
 * and the next primitive or shape line, or the end of the text, stores it. Drawing walks a shape's
 * primitives in file order, either with the stored vertices as they are or placed, where each
 * vertex is turned, scaled, moved and projected into one shared buffer. Because of that buffer,
 * placed draws must not run on two threads at once.
 */
#include "graphics/SRautoshape.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include <SDL.h>

#include "core/ResourceLocator.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"

namespace {

// Placed vertices of one primitive at a time; separate from the rshapes buffers.
constexpr int kPlacedCapacity = 1000;
CIwFVec3 bverts[kPlacedCapacity];

// The shape's own vertex turned into the gizmo's local axes: a code picks which of x, y and z
// becomes each local axis, and the odd codes mirror one axis, so one shape serves every face.
bool orient(const CIwFVec3& v, unsigned char code, CIwFVec3& out)
{
    // Code 3, for example, takes (1, 2, 3) to (3, -2, 1). An unknown code leaves out untouched.
    switch (code) {
    case 0: out = { v.x, v.y, v.z }; return true;
    case 1: out = { v.x, -v.y, v.z }; return true;
    case 2: out = { v.z, v.y, v.x }; return true;
    case 3: out = { v.z, -v.y, v.x }; return true;
    case 4: out = { v.x, v.z, v.y }; return true;
    case 5: out = { v.x, v.z, -v.y }; return true;
    case 6: out = { v.z, v.x, v.y }; return true;
    case 7: out = { v.z, v.x, -v.y }; return true;
    case 8: out = { v.y, v.z, v.x }; return true;
    case 9: out = { -v.y, v.z, v.x }; return true;
    case 10: out = { v.y, v.x, v.z }; return true;
    case 11: out = { -v.y, v.x, v.z }; return true;
    default: return false;
    }
}

void setColour(uint32_t c)
{
    glColor4ub(GLubyte(c & 0xff), GLubyte((c >> 8) & 0xff), GLubyte((c >> 16) & 0xff), GLubyte(c >> 24));
}

void drawVertices(uint32_t mode, const CIwFVec3* verts, int count)
{
    SR3D::SetVertStreamModelSpace(verts, count);
    SR3D::DrawPrims(static_cast<unsigned short>(mode & 0xffff), nullptr, count);
    SR3D::Flush();
}

}  // namespace

uint32_t vshape::drawColour(unsigned int colourArg, bool selected) const
{
    // Zero means no override, so a picking id must start at 1; id 5 is drawn as 0xff000005.
    if (colourArg != 0)
        return colourArg | 0xff000000u;
    if (selected && mode != kLineStrip)
        return selColour;
    return colour;
}

void vshape::draw(CIwFVec3 position, unsigned char code, const CIwFMat& view, const CIwFMat& orientation,
                  float scale, bool orthographic, unsigned int colourArg, bool selected) const
{
    // Checked once here, so the loop can ignore the result of orient.
    if (code > 11)
        return;
    int count = int(verts.size());
    if (count > kPlacedCapacity) {
        static bool reported = false;
        if (!reported)
            SDL_Log("SRautoshape: a primitive of %d vertices is cut to %d", count, kPlacedCapacity);
        reported = true;
        count = kPlacedCapacity;
    }
    for (int i = 0; i < count; ++i) {
        CIwFVec3 local;
        orient(verts[size_t(i)], code, local);
        // Scale comes first and the position last, so the position itself is neither scaled nor
        // turned.
        const CIwFVec3 placed = orientation.TransformVec(local * scale) + position;
        bverts[i] = rshapes::point3D2D(placed, view, orthographic);
    }
    setColour(drawColour(colourArg, selected));
    drawVertices(mode, bverts, count);
}

void vshape::draw(unsigned int colourArg, bool selected) const
{
    setColour(drawColour(colourArg, selected));
    drawVertices(mode, verts.data(), int(verts.size()));
}

void ashape::append(vshape& prim)
{
    // The reader stores a primitive whenever the next one begins, even if it got no vertex, so
    // empty ones are dropped here.
    if (!prim.verts.empty())
        prims.push_back(prim);
}

void ashape::draw(CIwFVec3 position, unsigned char code, const CIwFMat& view, const CIwFMat& orientation,
                  float scale, bool orthographic, unsigned int colourArg, bool selected) const
{
    for (const vshape& prim : prims)
        prim.draw(position, code, view, orientation, scale, orthographic, colourArg, selected);
}

void ashape::draw(unsigned int colourArg, bool selected) const
{
    for (const vshape& prim : prims)
        prim.draw(colourArg, selected);
}

void SRautoshape::openEditHandles() { open(resources::getFullPath(kEditHandlesFile).c_str()); }

namespace {

// What a read has open: the shape being filled, its current primitive and the current colours.
struct ReadState {
    ashape shape;
    vshape prim;
    uint32_t colour = 0;
    uint32_t selColour = 0xff0000ff;

    // Stores the primitive filled so far and begins a new one. The colours are copied now, so a
    // colour line counts for primitives begun after it, not for the one already open; it also
    // carries over into later shapes.
    void startPrimitive(uint32_t mode)
    {
        shape.append(prim);
        prim.mode = mode;
        prim.verts.clear();
        prim.colour = colour;
        prim.selColour = selColour;
    }
};

bool primitiveMode(const std::string& keyword, uint32_t& mode)
{
    if (keyword == "tristrip")
        mode = vshape::kTriangleStrip;
    else if (keyword == "triangles")
        mode = vshape::kTriangles;
    else if (keyword == "trifan")
        mode = vshape::kTriangleFan;
    else if (keyword == "outline")
        mode = vshape::kLineStrip;
    else
        return false;
    return true;
}

}  // namespace

void SRautoshape::open(const char* path)
{
    std::ifstream file(path ? path : "");
    read(file, path ? path : "");
}

void SRautoshape::read(std::istream& file, const char* source)
{
    ReadState state;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream in(line);
        std::string keyword;
        in >> keyword;
        if (keyword.empty())
            continue;
        uint32_t mode = 0;
        try {
            if (keyword == "shape") {
                // Closes the open primitive while state.shape is still the old shape, then starts
                // a strip for v lines that come before a mode keyword.
                state.startPrimitive(vshape::kTriangleStrip);
                append(std::exchange(state.shape, ashape {}));
                state.shape.name.clear();
                in >> state.shape.name;
            } else if (primitiveMode(keyword, mode)) {
                state.startPrimitive(mode);
            } else if (keyword == "float") {
                readFloatVar(in);
            } else if (keyword == "selcolour") {
                state.selColour = readColour(in);
            } else if (keyword == "colour") {
                state.colour = readColour(in);
            } else if (keyword == "v") {
                // readVec runs before appendVert, so a bad coordinate leaves no partial vertex
                // behind.
                state.prim.appendVert(readVec(in));
            }
        } catch (const std::exception&) {
            // A bad number must not stop the editor from starting: the rest of the file still loads.
            SDL_Log("SRautoshape: %s line %d has a malformed number, skipped: %s", source, lineNumber, line.c_str());
        }
    }
    // No keyword follows the last primitive and shape, so they are stored here.
    state.shape.append(state.prim);
    append(std::move(state.shape));
}

void SRautoshape::readFloatVar(std::stringstream& in)
{
    std::string name, skipped, value;
    in >> name >> skipped >> value;
    // Parsed before the map is touched, so a bad value neither creates the variable nor changes
    // it. The second token is skipped, as in "float w = 2.5", and the value must be a number, not
    // another variable.
    const float v = std::stof(value);
    m_vars[name] = v;
}

float SRautoshape::getVal(std::string token) const
{
    // The minus is taken off before the lookup so that it works on variables too: with w = 2.5,
    // "-w" gives -2.5.
    const bool negate = !token.empty() && token[0] == '-';
    if (negate)
        token.erase(0, 1);
    const auto var = m_vars.find(token);
    const float v = var != m_vars.end() ? var->second : std::stof(token);
    return negate ? -v : v;
}

CIwFVec3 SRautoshape::readVec(std::stringstream& in) const
{
    std::string x, y, z;
    in >> x >> y >> z;
    // A missing coordinate is an empty token, which std::stof rejects, so a v line with two values
    // is skipped as a whole.
    return { getVal(x), getVal(y), getVal(z) };
}

uint32_t SRautoshape::readColour(std::stringstream& in)
{
    std::string token;
    in >> token;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(token.c_str(), &end, 16);
    // A token without hex digits or above 32 bits gives 0 instead of an exception, so such a line
    // is not logged but sets the colour to 0.
    if (end == token.c_str() || value > 0xffffffffull)
        return 0;
    return uint32_t(value);
}

void SRautoshape::append(ashape shape)
{
    if (shape.prims.empty() || m_shapes.count(shape.name))
        return;
    // Copied first, because moving the shape takes its name along.
    std::string name = shape.name;
    m_shapes.emplace(std::move(name), std::move(shape));
}

void SRautoshape::draw(const std::string& name, CIwFVec3 position, unsigned char code, const CIwFMat& view,
                       const CIwFMat& orientation, float scale, bool orthographic, unsigned int colourArg,
                       bool selected) const
{
    const auto shape = m_shapes.find(name);
    if (shape != m_shapes.end())
        shape->second.draw(position, code, view, orientation, scale, orthographic, colourArg, selected);
}

void SRautoshape::draw(const std::string& name, unsigned int colourArg, bool selected) const
{
    const auto shape = m_shapes.find(name);
    if (shape != m_shapes.end())
        shape->second.draw(colourArg, selected);
}
