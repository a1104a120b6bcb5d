#include "graphics/SR3Dbutton.h"

#include <array>

#include "graphics/SR3D.h"
#include "graphics/gl.h"

namespace {

// Vertex buffer of the button and its lettering.
CIwFVec3 bverts[50];

// Stroke paths of '!' .. '}' on a 3 x 3 grid: digit d is the point at column d / 3 and row d % 3
// (0, 1, 2 the left column from the top down; 3, 4, 5 the middle; 6, 7, 8 the right). A path's
// first digit moves the pen, each further digit draws a line, '.' ends a stroke; a stroke of one
// point is a dot.
const std::array<const char*, SR3Dbutton::kGlyphCount> letterPaths = {
    "34.5",         // !
    "0.6",          // "
    "06.28.37.15",  // #
    "601782.35",    // $
    "62.0.8",       // %
    "8413542",      // &
    "34",           // '
    "315",          // (
    "375",          // )
    "08.26.35",     // *
    "17.35",        // +
    "52",           // ,
    "47",           // -
    "5.",           // .
    "26",           // /
    "286026",       // 0
    "03528",        // 1
    "067128",       // 2
    "06782.47",     // 3
    "017.68",       // 4
    "601782",       // 5
    "602871",       // 6
    "065",          // 7
    "06820.17",     // 8
    "710682",       // 9
    "4.5",          // :
    "4.52",         // ;
    "718",          // <
    "17.28",        // =
    "148",          // >
    "0674.5",       // ?
    "478602",       // @
    "2137871",      // A
    "02871460",     // B
    "6028",         // C
    "025730",       // D
    "6017128",      // E
    "602.14",       // F
    "602874",       // G
    "02.68.17",     // H
    "06.35.28",     // I
    "06821",        // J
    "02.618",       // K
    "028",          // L
    "20468",        // M
    "2068",         // N
    "06820",        // O
    "20671",        // P
    "06820.48",     // Q
    "206718",       // R
    "601782",       // S
    "0635",         // T
    "0286",         // U
    "056",          // V
    "02486",        // W
    "08.26",        // X
    "046.45",       // Y
    "0628",         // Z
    "3025",         // [
    "08",           // backslash
    "3685",         // ]
    "137",          // ^
    "28",           // _
    "04",           // `
    "41287",        // a
    "02871",        // b
    "4128",         // c
    "68217",        // d
    "82174",        // e
    "635.17",       // f
    "602874",       // g
    "02.178",       // h
    "3.45",         // i
    "3.452",        // j
    "02.718",       // k
    "358",          // l
    "2178.45",      // m
    "2178",         // n
    "17821",        // o
    "20671",        // p
    "86017",        // q
    "217",          // r
    "601782",       // s
    "358.17",       // t
    "1287",         // u
    "157",          // v
    "12478",        // w
    "18.27",        // x
    "14.72",        // y
    "1728",         // z
    "3014125",      // {
    "35",           // |
    "3674785",      // }
};

void drawLine(CIwFVec3 a, CIwFVec3 b)
{
    bverts[0] = a;
    bverts[1] = b;
    SR3D::SetVertStream(bverts, 2);
    SR3D::DrawPrims(GL_LINES, nullptr, 2);
    SR3D::Flush();
}

}  // namespace

const char* SR3Dbutton::glyphPath(unsigned char c)
{
    if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount)
        return nullptr;
    return letterPaths[size_t(c - kFirstGlyph)];
}

void SR3Dbutton::draw()
{
    glColor3ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF));
    SR3D::SetColStream(nullptr);
    SR3D::SetNormStream(nullptr);
    const CIwFVec3 p = position;
    bverts[0] = p;
    bverts[1] = CIwFVec3(p.x + size.x, p.y, p.z - 1);
    bverts[2] = CIwFVec3(p.x + size.x, p.y + size.y, p.z - 1);
    bverts[3] = CIwFVec3(p.x, p.y + size.y, p.z - 1);
    SR3D::SetVertStream(bverts, 4);
    SR3D::DrawPrims(GL_TRIANGLE_FAN, nullptr, 4);
    SR3D::Flush();
    const float length = float(label.size());
    drawString(label, CIwFVec3(p.x + (size.x - 10.0f * length) / 2, p.y + (size.y - 15.0f) / 2, p.z), 0,
               CIwFVec2(10, 15));
}

void SR3Dbutton::drawString(std::string text, CIwFVec3 pos, int colour, CIwFVec2 size)
{
    glColor3ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF));
    SR3D::SetColStream(nullptr);
    const float column = size.x / 3, row = size.y / 2, dot = size.x / 9;
    CIwFVec3 origin = pos;
    for (unsigned char c : text) {
        const char* path = glyphPath(c);
        auto point = [&](char d) {
            const int k = d - '0';
            return CIwFVec3(origin.x + float(k / 3) * column, origin.y + float(k % 3) * row, pos.z);
        };
        CIwFVec3 pen;
        int strokePoints = 0;
        for (const char* s = path; s && *s; ++s) {
            if (*s == '.') {
                if (strokePoints == 1)
                    drawDot(pen, dot);
                strokePoints = 0;
                continue;
            }
            const CIwFVec3 next = point(*s);
            if (strokePoints > 0)
                drawLine(pen, next);
            pen = next;
            ++strokePoints;
        }
        if (strokePoints == 1)
            drawDot(pen, dot);
        origin.x += size.x;
    }
}

void SR3Dbutton::drawDot(CIwFVec3 p, float r)
{
    bverts[0] = p;
    bverts[1] = CIwFVec3(p.x - r, p.y, p.z - 1);
    bverts[2] = CIwFVec3(p.x, p.y - r, p.z - 1);
    bverts[3] = CIwFVec3(p.x + r, p.y, p.z - 1);
    bverts[4] = CIwFVec3(p.x - r, p.y, p.z - 1);
    SR3D::SetVertStream(bverts, 5);
    SR3D::DrawPrims(GL_LINES, nullptr, 4);
    SR3D::Flush();
}
