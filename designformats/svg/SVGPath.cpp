/*
 * Turns one subpath of path data into a contour of cubic segments. calculate() walks the commands
 * repetition by repetition through instructionSelection, and the SVG_ steps extend the contour
 * while moving `current`. H, V, quadratics and arcs become cubics too: each segment sets the
 * outgoing handle of the last anchor, then appends its end anchor with an incoming handle. The two
 * `last` flags tell S and T whether the previous step left a control point to mirror. Coordinates
 * stay in path units until the matrix is applied at the end. An item that continues another needs
 * continueFrom after the other's run and before its own.
 */
#include "designformats/svg/SVGPath.h"

#include <cctype>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Values one repetition of a command takes, by upper-case letter; -1 for a letter that is not a command.
int stride(char upper)
{
    switch (upper) {
    case 'A': return 7;
    case 'C': return 6;
    case 'H': case 'V': return 1;
    case 'L': case 'M': case 'T': return 2;
    case 'Q': case 'S': return 4;
    case 'Z': return 0;
    default: return -1;
    }
}

}  // namespace

bool SVGPath::commandCheck(const SVGAttributes& attributes) const
{
    return attributes.count("d") != 0;
}

void SVGPath::run(SVGAttributes& attributes)
{
    prepare(attributes);
    calculate();
    box.calculateBoundingBox(contour);
}

void SVGPath::prepare(SVGAttributes& attributes)
{
    // Data handed on by continueFrom is already partly read, so "d" is only looked up when there
    // is none.
    if (!m_data) {
        std::string d;
        findVariable("d", attributes, d);
        m_data = std::make_unique<SVGPathData>(std::move(d));
    }
    m_data->nextSubpath(commands);
    // Only the first pair needs the offset, since later pairs are linetos relative to it. With the
    // previous end at (10, 20), "m5 5" becomes 15, 25, and added to `current` at (0, 0) it starts
    // there.
    if (m_continues && !commands.empty() && commands.front().command == 'm' && commands.front().values.size() >= 2) {
        commands.front().values[0] += m_origin.x;
        commands.front().values[1] += m_origin.y;
    }
}

void SVGPath::continueFrom(SVGPath& previous)
{
    // Leaves `previous` without data, so its hasMore() is false from here on. Its m_end is only
    // set by calculate(), so it must have run before.
    m_data = std::move(previous.m_data);
    m_origin = previous.m_end;
    m_continues = true;
}

void SVGPath::calculate()
{
    for (const pathCVf& cmd : commands) {
        // toupper is undefined for negative values, which a plain char above 127 can have, hence
        // the cast.
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd.command)));
        const int n = stride(upper);
        if (n < 0)
            continue;
        // Drawing needs a start point: commands before the first moveto draw nothing.
        if (contour.anchors.empty() && upper != 'M')
            continue;
        // Z takes no values, so it is handled before the division by `n`; numbers written after it
        // are ignored.
        if (n == 0) {
            instructionSelection(cmd.command, nullptr, false);
            continue;
        }
        // The division drops an incomplete last repetition: "L1 2 3" has three values at two each,
        // so one line is drawn and the 3 is ignored.
        const std::size_t repeats = cmd.values.size() / static_cast<std::size_t>(n);
        for (std::size_t r = 0; r < repeats; ++r)
            instructionSelection(cmd.command, cmd.values.data() + r * n, r == 0);
    }
    // Kept before the closing line resets `current`, and in path units, because a relative moveto
    // in the next subpath counts from here. "M0 0 L10 0" leaves (10, 0), while a final Z leaves
    // the start point.
    m_end = current;
    if (!contour.anchors.empty() && current != start) {
        line(current, start);
        contour.closed = 1;
        current = start;
        setFlags(false, false);
    }
    // Has to come last: S reads its mirror point back from the contour, which must still be in the
    // same units as `current`.
    SVGT::TransformAll(matrix, contour);
}

// One repetition of a command on its values. The pairs after a moveto's first are linetos.
void SVGPath::instructionSelection(char letter, const float* v, bool firstOfMoveto)
{
    switch (letter) {
    case 'M': firstOfMoveto ? SVG_M(v[0], v[1]) : SVG_L(v[0], v[1]); break;
    case 'm': firstOfMoveto ? SVG_m(v[0], v[1]) : SVG_l(v[0], v[1]); break;
    case 'L': SVG_L(v[0], v[1]); break;
    case 'l': SVG_l(v[0], v[1]); break;
    case 'H': SVG_H(v[0]); break;
    case 'h': SVG_h(v[0]); break;
    case 'V': SVG_V(v[0]); break;
    case 'v': SVG_v(v[0]); break;
    case 'C': SVG_C(v[0], v[1], v[2], v[3], v[4], v[5]); break;
    case 'c': SVG_c(v[0], v[1], v[2], v[3], v[4], v[5]); break;
    case 'S': SVG_S(v[0], v[1], v[2], v[3]); break;
    case 's': SVG_s(v[0], v[1], v[2], v[3]); break;
    case 'Q': SVG_Q(v[0], v[1], v[2], v[3]); break;
    case 'q': SVG_q(v[0], v[1], v[2], v[3]); break;
    case 'T': SVG_T(v[0], v[1]); break;
    case 't': SVG_t(v[0], v[1]); break;
    case 'A': SVG_A(v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
    case 'a': SVG_a(v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
    case 'Z': case 'z': SVG_Z(); break;
    default: break;
    }
}

void SVGPath::setFlags(bool quadratic, bool cubic)
{
    lastQuadratic = quadratic;
    lastCubic = cubic;
}

void SVGPath::SVG_M(float x, float y)
{
    start = { x, y };
    pushBack(start, kSVGUnsetPoint, kSVGUnsetPoint);
    current = start;
    setFlags(false, false);
}

void SVGPath::SVG_L(float x, float y)
{
    line(current, { x, y });
    current = { x, y };
    setFlags(false, false);
}

void SVGPath::SVG_H(float x)
{
    // Handles at the thirds of the way make the cubic a straight line: from x = 0 to x = 30 they
    // lie at 10 and 20. Both are computed from `current`, so it moves only afterwards.
    const CIwFVec2 q { x, current.y };
    pushBackCP(firstThird(current, q), -1);
    pushBack(q, secondThird(current, q), kSVGUnsetPoint);
    current.x = x;
    setFlags(false, false);
}

void SVGPath::SVG_V(float y)
{
    const CIwFVec2 q { current.x, y };
    pushBackCP(firstThird(current, q), -1);
    pushBack(q, secondThird(current, q), kSVGUnsetPoint);
    current.y = y;
    setFlags(false, false);
}

void SVGPath::SVG_C(float x1, float y1, float x2, float y2, float x, float y)
{
    pushBackCP({ x1, y1 }, -1);
    pushBack({ x, y }, { x2, y2 }, kSVGUnsetPoint);
    current = { x, y };
    setFlags(false, true);
}

void SVGPath::SVG_c(float x1, float y1, float x2, float y2, float x, float y)
{
    const CIwFVec2 c = current;
    SVG_C(c.x + x1, c.y + y1, c.x + x2, c.y + y2, c.x + x, c.y + y);
}

// The first control point mirrors the previous cubic's second one about the current point.
void SVGPath::SVG_S(float x2, float y2, float x, float y)
{
    CIwFVec2 c = current;
    // SVG_C stored its second control point as the last anchor's incoming handle, so it can be
    // read back here. Anchor (10, 0) with handle (8, 3) gives (12, -3). After any other command
    // the control point is the current point itself.
    if (lastCubic)
        c = contour.anchors.back() * 2.0f - contour.inHandles.back();
    SVG_C(c.x, c.y, x2, y2, x, y);
}

void SVGPath::SVG_s(float x2, float y2, float x, float y)
{
    SVG_S(current.x + x2, current.y + y2, current.x + x, current.y + y);
}

// A quadratic segment is the cubic whose control points lie two thirds of the way from each end
// to the quadratic control point: the same curve exactly.
void SVGPath::quadratic(CIwFVec2 control, CIwFVec2 end)
{
    // From (0, 0) with control (3, 3) to (6, 0), the handles become (2, 2) and (4, 2). The
    // original control point is kept separately because the contour holds just the converted
    // handles, which T cannot mirror.
    pushBackCP(current + (control - current) * (2.0f / 3.0f), -1);
    pushBack(end, end + (control - end) * (2.0f / 3.0f), kSVGUnsetPoint);
    m_quadControl = control;
    current = end;
    setFlags(true, false);
}

void SVGPath::SVG_Q(float x1, float y1, float x, float y)
{
    quadratic({ x1, y1 }, { x, y });
}

void SVGPath::SVG_q(float x1, float y1, float x, float y)
{
    quadratic(current + CIwFVec2 { x1, y1 }, current + CIwFVec2 { x, y });
}

// The control point mirrors the previous quadratic's control point about the current point.
void SVGPath::SVG_T(float x, float y)
{
    // In a run of T commands each mirrored point is stored by quadratic() and mirrored again by
    // the next. Without a preceding quadratic the control point falls on the current point, which
    // gives a straight segment.
    const CIwFVec2 control = lastQuadratic ? current * 2.0f - m_quadControl : current;
    quadratic(control, { x, y });
}

void SVGPath::SVG_Z()
{
    if (current != start)
        line(current, start);
    // The contour stays open for more commands: a letter other than a moveto after Z goes on from
    // the start point in the same contour.
    contour.closed = 1;
    current = start;
    setFlags(false, false);
}

float SVGPath::clamp(float x, float low, float high)
{
    return x < low ? low : (x > high ? high : x);
}

// acos only gives 0 to pi, so the sign comes from the cross product: (1, 0) to (0, -1) has cross
// product -1 and gives -pi/2. A zero or non-finite length gives 0 instead of dividing by it.
float SVGPath::Angle(float ux, float uy, float vx, float vy)
{
    const float lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    if (!(lengths > 0.0f) || !std::isfinite(lengths))
        return 0.0f;
    const float angle = std::acos(clamp((ux * vx + uy * vy) / lengths, -1.0f, 1.0f));
    return ux * vy - uy * vx < 0.0f ? -angle : angle;
}

// The endpoint form of an elliptical arc turned into its centre form, then eight cubic segments.
void SVGPath::SVG_A(float rx, float ry, float angle, float largeArc, float sweep, float x, float y)
{
    const CIwFVec2 p1 = current;
    const CIwFVec2 p2 { x, y };
    setFlags(false, false);
    // As SVG defines: an arc to its own start draws nothing, one without a radius is a line, and
    // radii count by their size.
    if (p1 == p2)
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0.0f || ry == 0.0f || !std::isfinite(rx) || !std::isfinite(ry)) {
        SVG_L(x, y);
        return;
    }
    const float phi = angle * kPi / 180.0f;
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, where the rotation no longer matters.
    const float mx = (p1.x - p2.x) * 0.5f;
    const float my = (p1.y - p2.y) * 0.5f;
    const float x1 = c * mx + s * my;
    const float y1 = c * my - s * mx;
    // Above 1 the radii are too small to reach both ends, so they grow by the same factor until
    // they just do. A chord of 4 with both radii 1 gives lambda 4, and the radii become 2.
    const float lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1.0f) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const float rx2 = rx * rx;
    const float ry2 = ry * ry;
    const float denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    const float q = (rx2 * ry2 - denominator) / denominator;
    // After such scaling q should be 0 but may round to just below it, and its root would be NaN.
    float f = (q < 0.0f || std::isnan(q)) ? 0.0f : std::sqrt(q);
    // Two ellipses pass through both ends; the flags choose the centre, with equal flags taking
    // the negative root.
    if ((largeArc != 0.0f) == (sweep != 0.0f))
        f = -f;
    const float cxp = f * rx * y1 / ry;
    const float cyp = -f * ry * x1 / rx;
    // Rotates the centre back and moves it by the chord's midpoint, which the half-chord form had
    // left out.
    const CIwFVec2 centre { c * cxp - s * cyp + (p1.x + p2.x) * 0.5f, s * cxp + c * cyp + (p1.y + p2.y) * 0.5f };
    const float ux = (x1 - cxp) / rx;
    const float uy = (y1 - cyp) / ry;
    const float vx = (-x1 - cxp) / rx;
    const float vy = (-y1 - cyp) / ry;
    const float theta1 = Angle(1.0f, 0.0f, ux, uy);
    // Angle gives the turn only up to a full circle, so the large-arc flag picks between `m` and
    // its complement below. Without sweep, -pi/2 becomes -5pi/2; the small arc is then 2pi - 5pi/2
    // = -pi/2, and the call takes its size, a quarter turn.
    float d = std::fmod(Angle(ux, uy, vx, vy), kTwoPi);
    if (sweep == 0.0f)
        d -= kTwoPi;
    const float m = std::fabs(d);
    float turn;
    if (largeArc == 1.0f)
        turn = m < kPi ? kTwoPi - m : m;
    else
        turn = m > kPi ? kTwoPi - m : m;
    arcSegments(centre, { rx, ry }, c, s, theta1, std::fabs(turn), sweep != 0.0f);
    // The exact end point, not the computed last anchor, so rounding is not carried into the next
    // command or the test against `start`.
    current = p2;
}

void SVGPath::arcSegments(CIwFVec2 centre, CIwFVec2 radii, float c, float s, float theta1, float turn, bool sweep)
{
    const auto point = [&](float t) {
        return CIwFVec2 { centre.x + radii.x * c * std::cos(t) - radii.y * s * std::sin(t),
            centre.y + radii.x * s * std::cos(t) + radii.y * c * std::sin(t) };
    };
    const auto derivative = [&](float t) {
        return CIwFVec2 { -radii.x * c * std::sin(t) - radii.y * s * std::cos(t),
            -radii.x * s * std::sin(t) + radii.y * c * std::cos(t) };
    };
    // Eight equal steps whatever the turn: a half circle advances pi/8 per segment. The sign of
    // the step carries the direction.
    const float step = turn * 0.125f;
    float theta = theta1;
    for (int i = 1; i <= 8; ++i) {
        const float next = sweep ? theta + step : theta - step;
        const float delta = next - theta;
        const double t3 = std::tan(delta / 3.0f);
        const float alpha = static_cast<float>(std::sin(delta) * (std::sqrt(4.0 + 3.0 * t3 * t3) - 1.0) / 3.0);
        // `alpha` takes its sign from `delta`, so the handles follow the direction of travel for
        // both sweeps.
        pushBackCP(point(theta) + derivative(theta) * alpha, -1);
        pushBack(point(next), point(next) - derivative(next) * alpha, kSVGUnsetPoint);
        theta = next;
    }
}
