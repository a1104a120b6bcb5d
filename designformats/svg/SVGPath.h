#pragma once

#include <memory>
#include <vector>

#include "designformats/svg/SVGLine.h"
#include "designformats/svg/SVGPathData.h"

// One subpath of a "path" element. The reader runs one item per subpath: each takes its subpath
// from the element's data and hands the rest on to the next item (continueFrom).
class SVGPath : public SVGLine {
public:
    using pathCVf = SVGPathCommand;

    bool commandCheck(const SVGAttributes& attributes) const override;
    void run(SVGAttributes& attributes) override;
    // Reads this item's subpath: from the element's "d" for the first item, else from the data
    // handed on by the previous one.
    void prepare(SVGAttributes& attributes) override;
    // Executes the commands into the contour and closes it: every subpath is filled.
    void calculate() override;

    // Takes over the rest of `previous`'s data. A relative moveto that starts it is relative to
    // where the previous subpath ended, so it is made absolute for this item, which starts at (0, 0).
    void continueFrom(SVGPath& previous);
    bool hasMore() const { return m_data && m_data->hasMore(); }

    // Command steps; the relative forms add the current point to their point arguments.
    void SVG_M(float x, float y);
    void SVG_m(float dx, float dy) { SVG_M(current.x + dx, current.y + dy); }
    void SVG_L(float x, float y);
    void SVG_l(float dx, float dy) { SVG_L(current.x + dx, current.y + dy); }
    void SVG_H(float x);
    void SVG_h(float dx) { SVG_H(current.x + dx); }
    void SVG_V(float y);
    void SVG_v(float dy) { SVG_V(current.y + dy); }
    void SVG_C(float x1, float y1, float x2, float y2, float x, float y);
    void SVG_c(float x1, float y1, float x2, float y2, float x, float y);
    void SVG_S(float x2, float y2, float x, float y);
    void SVG_s(float x2, float y2, float x, float y);
    void SVG_Q(float x1, float y1, float x, float y);
    void SVG_q(float x1, float y1, float x, float y);
    void SVG_T(float x, float y);
    void SVG_t(float x, float y) { SVG_T(current.x + x, current.y + y); }
    void SVG_A(float rx, float ry, float angle, float largeArc, float sweep, float x, float y);
    void SVG_a(float rx, float ry, float angle, float largeArc, float sweep, float x, float y)
    {
        SVG_A(rx, ry, angle, largeArc, sweep, current.x + x, current.y + y);
    }
    void SVG_Z();

    // The signed angle from u to v, and the clamp the arc needs against rounding.
    static float Angle(float ux, float uy, float vx, float vy);
    static float clamp(float x, float low, float high);

    std::vector<pathCVf> commands;
    CIwFVec2 current { 0.0f, 0.0f };
    CIwFVec2 start { 0.0f, 0.0f };
    bool lastQuadratic { false };
    bool lastCubic { false };

private:
    void instructionSelection(char letter, const float* v, bool firstOfMoveto);
    void setFlags(bool quadratic, bool cubic);
    void quadratic(CIwFVec2 control, CIwFVec2 end);
    void arcSegments(CIwFVec2 centre, CIwFVec2 radii, float c, float s, float theta1, float turn, bool sweep);

    std::unique_ptr<SVGPathData> m_data;
    CIwFVec2 m_origin { 0.0f, 0.0f };   // where the previous subpath of the element ended
    bool m_continues { false };
    CIwFVec2 m_end { 0.0f, 0.0f };      // where this subpath's commands ended, before its closing line
    CIwFVec2 m_quadControl { 0.0f, 0.0f };  // the last quadratic control point, for T
};
