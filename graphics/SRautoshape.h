#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

// One primitive of a handle shape: a GL primitive mode, its colour and selected colour (packed
// 0xAABBGGRR) and its vertices in the shape's own units.
class vshape {
public:
    static constexpr uint32_t kLineStrip = 3;
    static constexpr uint32_t kTriangles = 4;
    static constexpr uint32_t kTriangleStrip = 5;
    static constexpr uint32_t kTriangleFan = 6;

    uint32_t mode = kTriangleFan;
    uint32_t colour = 0;
    uint32_t selColour = 0xff0000ff;
    std::vector<CIwFVec3> verts;

    void appendVert(CIwFVec3 v) { verts.push_back(v); }

    // The colour a draw uses: a non-zero argument (a picking id) opaque, else the selected colour
    // when selected (outlines keep their own colour), else the primitive's colour.
    uint32_t drawColour(unsigned int colourArg, bool selected) const;

    // Placed: each vertex turned by the orientation code, scaled, mapped by the orientation
    // matrix, moved to the position and projected through the view (−800 / z unless
    // orthographic). Codes above 11 draw nothing.
    void draw(CIwFVec3 position, unsigned char code, const CIwFMat& view, const CIwFMat& orientation, float scale,
              bool orthographic, unsigned int colourArg, bool selected) const;
    // The stored vertices unchanged, under the caller's matrices.
    void draw(unsigned int colourArg, bool selected) const;
};

// A named handle shape: its primitives in file order.
class ashape {
public:
    std::string name;
    std::vector<vshape> prims;

    // Keeps a copy of the primitive when it has vertices.
    void append(vshape& prim);

    void draw(CIwFVec3 position, unsigned char code, const CIwFMat& view, const CIwFMat& orientation, float scale,
              bool orthographic, unsigned int colourArg, bool selected) const;
    void draw(unsigned int colourArg, bool selected) const;
};

// The named handle shapes of the editor, read from a small text file of keyword lines ("shape",
// "tristrip", "triangles", "trifan", "outline", "float", "colour", "selcolour", "v"). Reading
// adds to what earlier reads gave: a name already present keeps its first shape.
class SRautoshape {
public:
    // The shape file of the edit handles, relative to the resource folder.
    static constexpr const char* kEditHandlesFile = "uishapes/EditHandles.ashape";

    // Reads a shape file. A file that cannot be opened adds nothing; a line with a malformed
    // number is logged and skipped.
    void open(const char* path);
    // The same for text already open; source names it in the log.
    void read(std::istream& in, const char* source);
    // Reads the edit-handle shape file from the resource folder.
    void openEditHandles();

    // Draws the named shape placed (see vshape::draw) or under the caller's matrices; a name
    // that is not defined draws nothing.
    void draw(const std::string& name, CIwFVec3 position, unsigned char code, const CIwFMat& view,
              const CIwFMat& orientation, float scale, bool orthographic, unsigned int colourArg, bool selected) const;
    void draw(const std::string& name, unsigned int colourArg, bool selected) const;

    const std::map<std::string, ashape>& shapes() const { return m_shapes; }
    const std::map<std::string, float>& variables() const { return m_vars; }
    bool has(const std::string& name) const { return m_shapes.count(name) != 0; }

    // Line readers, on the tokens after the keyword. getVal and readVec throw
    // std::invalid_argument (or std::out_of_range) for a token that is neither a variable nor a number.
    void readFloatVar(std::stringstream& in);
    float getVal(std::string token) const;
    CIwFVec3 readVec(std::stringstream& in) const;
    static uint32_t readColour(std::stringstream& in);
    // Keeps the shape when it has primitives and its name is new.
    void append(ashape shape);

private:
    std::map<std::string, ashape> m_shapes;
    std::map<std::string, float> m_vars;
};
