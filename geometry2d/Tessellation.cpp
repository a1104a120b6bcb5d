#include "geometry2d/Tessellation.h"

#include "geometry2d/CapTriangles.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL2/SDL_log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

namespace {

// One record per input point and per vertex GLU creates where edges cross. GLU gets the same
// record as coordinates and as vertex data, so it must stay put until the polygon ends.
struct Vertex_s {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The vertex records of one polygon, in blocks that never move. Each thread keeps its store
// between polygons: a design product tessellates thousands of small pieces, and allocating their
// records afresh each time was a good part of the work. A polygon that needed more than
// kKeptVertexBlocks blocks gives the rest back when the next one starts.
class VertexStore {
public:
    Vertex_s* add(double x, double y)
    {
        if (m_used == kBlockSize * m_blocks.size())
            m_blocks.push_back(std::make_unique<Vertex_s[]>(kBlockSize));
        Vertex_s& v = m_blocks[m_used / kBlockSize][m_used % kBlockSize];
        ++m_used;
        v = { x, y, 0.0 };
        return &v;
    }

    // Forgets every record: the pointers handed out before are no longer to be used.
    void restart()
    {
        m_used = 0;
        if (m_blocks.size() > kKeptVertexBlocks)
            m_blocks.resize(kKeptVertexBlocks);
    }

private:
    static constexpr size_t kBlockSize = 1024;
    static constexpr size_t kKeptVertexBlocks = 64;
    std::vector<std::unique_ptr<Vertex_s[]>> m_blocks;
    size_t m_used = 0;
};

VertexStore& threadVertices()
{
    thread_local VertexStore vertices;
    return vertices;
}

struct TessContext_s;
using VertexHandler = void (*)(Vertex_s*, TessContext_s*);

struct Point2d {
    double x = 0;
    double y = 0;
};

void skip_vertex(Vertex_s*, TessContext_s*);

struct TessContext_s {
    Vertex_s* lastVertex = nullptr;
    int vertexIndex = 0;
    Point2d firstVertex;   // triangles and fans: first vertex; strips: the newest
    Point2d secondVertex;  // triangles: second; fans: previous; strips: the one before the newest
    bool stripParity = false;
    bool lastEdgeFlag = false;
    std::vector<float>* triangles = nullptr;
    FlatContours* boundaryList = nullptr;
    std::vector<float>* currentContour = nullptr;
    VertexHandler vertexHandler = skip_vertex;
    // Holds every vertex record; the store never moves what it already holds, so the pointers GLU
    // keeps stay valid until the polygon ends.
    VertexStore* vertices = nullptr;
};

Vertex_s* new_vertex(TessContext_s* ctx, double x, double y)
{
    ctx->lastVertex = ctx->vertices->add(x, y);
    return ctx->lastVertex;
}

void new_tri(std::vector<float>* triangles, float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (!triangles)
        return;
    triangles->insert(triangles->end(), { x1, y1, kTessDepth, x2, y2, kTessDepth, x3, y3, kTessDepth });
}

void emitTriangle(TessContext_s* ctx, const Point2d& a, const Point2d& b, const Vertex_s* c)
{
    new_tri(ctx->triangles, float(a.x), float(a.y), float(b.x), float(b.y), float(c->x), float(c->y));
}

void skip_vertex(Vertex_s*, TessContext_s*) { }

// Triangles and fans both open with their first two vertices; true when v was one of them.
bool heldAsFirstOrSecond(Vertex_s* v, TessContext_s* ctx)
{
    if (ctx->vertexIndex == 0)
        ctx->firstVertex = { v->x, v->y };
    else if (ctx->vertexIndex == 1)
        ctx->secondVertex = { v->x, v->y };
    else
        return false;
    ++ctx->vertexIndex;
    return true;
}

void triangle_vertex(Vertex_s* v, TessContext_s* ctx)
{
    if (heldAsFirstOrSecond(v, ctx))
        return;
    emitTriangle(ctx, ctx->firstVertex, ctx->secondVertex, v);
    ctx->vertexIndex = 0;
}

void fan_vertex(Vertex_s* v, TessContext_s* ctx)
{
    if (heldAsFirstOrSecond(v, ctx))
        return;
    emitTriangle(ctx, ctx->firstVertex, ctx->secondVertex, v);
    ctx->secondVertex = { v->x, v->y };
    ++ctx->vertexIndex;
}

void strip_vertex(Vertex_s* v, TessContext_s* ctx)
{
    if (ctx->vertexIndex == 0) {
        ctx->secondVertex = { v->x, v->y };
    } else if (ctx->vertexIndex == 1) {
        ctx->firstVertex = { v->x, v->y };
    } else {
        // Every other strip triangle is flipped so that all keep the strip's orientation.
        if (ctx->stripParity)
            emitTriangle(ctx, ctx->firstVertex, ctx->secondVertex, v);
        else
            emitTriangle(ctx, ctx->secondVertex, ctx->firstVertex, v);
        ctx->stripParity = !ctx->stripParity;
        ctx->secondVertex = ctx->firstVertex;
        ctx->firstVertex = { v->x, v->y };
    }
    ++ctx->vertexIndex;
}

void line_loop(Vertex_s* v, TessContext_s* ctx)
{
    ctx->currentContour->push_back(float(v->x));
    ctx->currentContour->push_back(float(v->y));
}

void flushContour(TessContext_s* ctx)
{
    if (ctx->currentContour->empty())
        return;
    if (ctx->boundaryList)
        ctx->boundaryList->push_back(*ctx->currentContour);
    ctx->currentContour->clear();
}

void GLAPIENTRY begin(GLenum type, void* data)
{
    auto* ctx = static_cast<TessContext_s*>(data);
    ctx->vertexIndex = 0;
    ctx->stripParity = false;
    switch (type) {
    case GL_LINE_LOOP:
        flushContour(ctx);
        ctx->vertexHandler = line_loop;
        break;
    case GL_TRIANGLES:
        ctx->vertexHandler = triangle_vertex;
        break;
    case GL_TRIANGLE_STRIP:
        ctx->vertexHandler = strip_vertex;
        break;
    case GL_TRIANGLE_FAN:
        ctx->vertexHandler = fan_vertex;
        break;
    default:
        break;
    }
}

void GLAPIENTRY vertex(void* v, void* data)
{
    auto* ctx = static_cast<TessContext_s*>(data);
    ctx->vertexHandler(static_cast<Vertex_s*>(v), ctx);
}

void GLAPIENTRY combine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out, void* data)
{
    *out = new_vertex(static_cast<TessContext_s*>(data), coords[0], coords[1]);
}

// Registering an edge-flag callback makes GLU report independent triangles only.
void GLAPIENTRY edgeFlagData(GLboolean flag, void* data)
{
    static_cast<TessContext_s*>(data)->lastEdgeFlag = flag != GL_FALSE;
}

// GLU's sweep crashes on a not-a-number coordinate and builds nonsense from an infinite one, and
// outside files (designs, SVG drawings) can carry either: such a contour is left out whole.
bool isFinite(const std::vector<float>& contour)
{
    return std::all_of(contour.begin(), contour.end(), [](float v) { return std::isfinite(v); });
}

// Hands every contour to the tessellator, one vertex record per point; returns how many contours
// were left out.
size_t feedContours(GLUtesselator* tess, TessContext_s& ctx, const FlatContours& contours)
{
    size_t leftOut = 0;
    for (const std::vector<float>& contour : contours) {
        if (!isFinite(contour)) {
            ++leftOut;
            continue;
        }
        gluTessBeginContour(tess);
        for (size_t j = 0; 2 * j + 1 < contour.size(); ++j) {
            Vertex_s* v = new_vertex(&ctx, contour[2 * j], contour[2 * j + 1]);
            gluTessVertex(tess, &v->x, v);
        }
        gluTessEndContour(tess);
    }
    return leftOut;
}

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};
using TessPtr = std::unique_ptr<GLUtesselator, TessDeleter>;

// The calling thread's tessellator, made once with its callbacks and kept: making one clears a
// large record, and a design product tessellates each of its hundreds of pieces twice. Each
// polygon starts from a clean state, and the properties are set anew for every call. Null when
// GLU could not make one.
GLUtesselator* threadTessellator()
{
    thread_local TessPtr tess;
    if (!tess) {
        tess.reset(gluNewTess());
        if (!tess)
            return nullptr;
        gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(vertex));
        gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(begin));
        gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(combine));
        gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(edgeFlagData));
    }
    return tess.get();
}

// Pairs of edges tested to count or estimate the crossings of one tessellation: at least this
// many, and a few per edge.
constexpr size_t kCrossingTests = 200000;
constexpr size_t kCrossingTestsPerEdge = 8;
// Pairs of edges sharing a cell of the grid are cheap to test exactly: up to this many per edge
// before the grid gives way to sampling.
constexpr size_t kGridTestsPerEdge = 64;
// Up to this many pairs, testing each costs less than laying out the grid.
constexpr double kDirectPairs = 4096;
// An estimate from fewer sampled crossings than this is too rough to refuse a drawing on.
constexpr size_t kLeastSampledCrossings = 8;

struct Edge {
    double ax, ay, bx, by;
    size_t contour;  // index of its contour, and its place and count there, to skip neighbours
    size_t place;
    size_t count;
};

// The cells an edge's box spans on the grid of countOnGrid.
struct Span {
    uint32_t c0, c1, r0, r1;
};

// The lists one count of crossings works in, kept by each thread between counts: a design
// product counts the crossings of each of its thousands of small pieces two or three times, and
// making the lists afresh each time cost more than the counting. Lists grown past
// kKeptScratchEdges edges are let go after the count, so a huge drawing leaves no memory behind.
constexpr size_t kKeptScratchEdges = 1 << 16;

// An edge's box, for the count along x.
struct Start {
    double x0, x1, y0, y1;
    size_t edge;
};

struct CrossingScratch {
    std::vector<Edge> edges;
    std::vector<Start> starts;
    std::vector<Span> spans;
    std::vector<size_t> start;
    std::vector<uint32_t> members;
    std::vector<size_t> next;
};

CrossingScratch& threadScratch()
{
    thread_local CrossingScratch scratch;
    return scratch;
}

// Every edge of the contours into `edges`, which is emptied first.
void edgesOf(const FlatContours& contours, std::vector<Edge>& edges)
{
    edges.clear();
    size_t all = 0;
    for (const std::vector<float>& c : contours)
        all += c.size() / 2;
    edges.reserve(all);
    for (size_t c = 0; c < contours.size(); ++c) {
        const std::vector<float>& pts = contours[c];
        const size_t n = pts.size() / 2;
        if (n < 2 || !isFinite(pts))
            continue;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            edges.push_back({ pts[2 * i], pts[2 * i + 1], pts[2 * j], pts[2 * j + 1], c, i, n });
        }
    }
}

double side(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Whether two edges meet anywhere but at a shared corner of neighbours in one contour. Touching
// and overlapping count: the sweep has to split edges there just the same.
bool cross(const Edge& e, const Edge& f)
{
    if (e.contour == f.contour) {
        const size_t d = e.place > f.place ? e.place - f.place : f.place - e.place;
        if (d == 1 || d + 1 == e.count)
            return false;
    }
    if (std::max(e.ax, e.bx) < std::min(f.ax, f.bx) || std::max(f.ax, f.bx) < std::min(e.ax, e.bx)
        || std::max(e.ay, e.by) < std::min(f.ay, f.by) || std::max(f.ay, f.by) < std::min(e.ay, e.by))
        return false;
    const double d1 = side(e.ax, e.ay, e.bx, e.by, f.ax, f.ay);
    const double d2 = side(e.ax, e.ay, e.bx, e.by, f.bx, f.by);
    const double d3 = side(f.ax, f.ay, f.bx, f.by, e.ax, e.ay);
    const double d4 = side(f.ax, f.ay, f.bx, f.by, e.bx, e.by);
    return !((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0) || (d3 > 0 && d4 > 0) || (d3 < 0 && d4 < 0));
}

// Crossings counted exactly over a grid of cells about as many as the edges: a pair is tested
// only in the one cell where the overlap of their boxes begins. False, with nothing counted,
// when the edges spread over too many cells or crowd into too few for `budget` pair tests; the
// count stops once it passes `cap`.
bool countOnGrid(const std::vector<Edge>& edges, size_t cap, size_t budget, size_t& found)
{
    const size_t n = edges.size();
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Edge& e : edges) {
        minX = std::min({ minX, e.ax, e.bx });
        maxX = std::max({ maxX, e.ax, e.bx });
        minY = std::min({ minY, e.ay, e.by });
        maxY = std::max({ maxY, e.ay, e.by });
    }
    const size_t perSide = std::max<size_t>(1, size_t(std::sqrt(double(n))));
    const double cellW = (maxX - minX) / double(perSide), cellH = (maxY - minY) / double(perSide);
    const auto column = [&](double x) {
        return cellW > 0.0 ? std::min(perSide - 1, size_t(std::max(0.0, (x - minX) / cellW))) : size_t(0);
    };
    const auto row = [&](double y) {
        return cellH > 0.0 ? std::min(perSide - 1, size_t(std::max(0.0, (y - minY) / cellH))) : size_t(0);
    };
    // The cells each edge's box spans, worked out once.
    CrossingScratch& scratch = threadScratch();
    std::vector<Span>& spans = scratch.spans;
    spans.clear();
    spans.reserve(n);
    // The edges of each cell, cell after cell: counted first, then filled in.
    std::vector<size_t>& start = scratch.start;
    start.assign(perSide * perSide + 1, 0);
    size_t entries = 0;
    for (const Edge& e : edges) {
        const size_t c0 = column(std::min(e.ax, e.bx)), c1 = column(std::max(e.ax, e.bx));
        const size_t r0 = row(std::min(e.ay, e.by)), r1 = row(std::max(e.ay, e.by));
        entries += (c1 - c0 + 1) * (r1 - r0 + 1);
        if (entries > budget)
            return false;
        for (size_t r = r0; r <= r1; ++r)
            for (size_t c = c0; c <= c1; ++c)
                ++start[r * perSide + c + 1];
        spans.push_back({ uint32_t(c0), uint32_t(c1), uint32_t(r0), uint32_t(r1) });
    }
    size_t tests = 0;
    for (size_t cell = 0; cell < perSide * perSide; ++cell) {
        const size_t k = start[cell + 1];
        tests += k > 1 ? k * (k - 1) / 2 : 0;
        if (tests > budget)
            return false;
        start[cell + 1] += start[cell];
    }
    std::vector<uint32_t>& members = scratch.members;
    members.resize(entries);
    std::vector<size_t>& next = scratch.next;
    next.assign(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        const Span& b = spans[i];
        for (size_t r = b.r0; r <= b.r1; ++r)
            for (size_t c = b.c0; c <= b.c1; ++c)
                members[next[r * perSide + c]++] = uint32_t(i);
    }
    found = 0;
    for (size_t r = 0; r < perSide; ++r)
        for (size_t c = 0; c < perSide; ++c) {
            const size_t from = start[r * perSide + c], to = start[r * perSide + c + 1];
            for (size_t p = from; p < to; ++p)
                for (size_t q = p + 1; q < to; ++q) {
                    // The cell where the overlap of the two boxes begins: the cells are in the
                    // order of the coordinates, so it is the later of the two boxes' first cells.
                    const Span& a = spans[members[p]];
                    const Span& b = spans[members[q]];
                    if (std::max(a.c0, b.c0) != c || std::max(a.r0, b.r0) != r)
                        continue;
                    if (!cross(edges[members[p]], edges[members[q]]))
                        continue;
                    if (++found > cap)
                        return true;
                }
        }
    return true;
}

// The crossings of the edges, counted exactly up to one past `cap`: the edges in the order of
// their left ends, each tested against the ones that start before its right end and overlap it
// along y.
size_t countAlongX(const std::vector<Edge>& edges, size_t cap)
{
    std::vector<Start>& starts = threadScratch().starts;
    starts.clear();
    starts.reserve(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        starts.push_back({ std::min(e.ax, e.bx), std::max(e.ax, e.bx), std::min(e.ay, e.by), std::max(e.ay, e.by), i });
    }
    std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.x0 < b.x0; });
    size_t found = 0;
    for (size_t p = 0; p < starts.size(); ++p) {
        const Start& s = starts[p];
        for (size_t q = p + 1; q < starts.size() && starts[q].x0 <= s.x1; ++q) {
            if (starts[q].y0 > s.y1 || starts[q].y1 < s.y0)
                continue;
            if (cross(edges[s.edge], edges[starts[q].edge]) && ++found > cap)
                return found;
        }
    }
    return found;
}

// Whether the edges cross in more than `cap` places: counted for small inputs or well spread
// ones, and estimated from a fixed sample of edge pairs for the rest. The sweep spends its time on
// crossings, so this is the measure of the work it faces. `found` is the count or the estimate;
// without `mustCount` it stays 0 where the edges have too few pairs to pass the cap.
bool countCrossings(const FlatContours& contours, size_t cap, bool mustCount, size_t& found)
{
    found = 0;
    // No more pairs of edges than the allowance: nothing to count unless asked, and no list of
    // edges to make (most pieces of a design product are this small).
    size_t all = 0;
    for (const std::vector<float>& c : contours)
        all += c.size() / 2;
    if (!mustCount && (all < 2 || double(all) * double(all - 1) / 2.0 <= double(cap)))
        return false;
    std::vector<Edge>& edges = threadScratch().edges;
    edgesOf(contours, edges);
    const size_t n = edges.size();
    const double pairs = n > 1 ? double(n) * double(n - 1) / 2.0 : 0.0;
    if (pairs <= double(cap) && !mustCount)
        return false;
    const size_t tests = std::max(kCrossingTests, kCrossingTestsPerEdge * n);
    const size_t gridTests = std::max(kCrossingTests, kGridTestsPerEdge * n);
    // Few enough pairs to test every one: counted exactly, each pair for the fewest edges, else
    // only the pairs whose extents along x overlap.
    if (pairs <= double(tests)) {
        if (pairs <= kDirectPairs) {
            for (size_t i = 0; i < n && found <= cap; ++i)
                for (size_t j = i + 1; j < n && found <= cap; ++j)
                    found += cross(edges[i], edges[j]) ? 1 : 0;
        } else {
            found = countAlongX(edges, cap);
        }
        return found > cap;
    }
    if (n <= UINT32_MAX && countOnGrid(edges, cap, gridTests, found))
        return found > cap;
    found = 0;
    // A fixed seed: the same drawing is always judged the same way.
    std::mt19937_64 random(n);
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    size_t hits = 0;
    for (size_t k = 0; k < tests; ++k) {
        const size_t i = pick(random), j = pick(random);
        if (i != j && cross(edges[i], edges[j]))
            ++hits;
    }
    found = size_t(double(hits) * pairs / double(tests));
    return hits >= kLeastSampledCrossings && found > cap;
}

// countCrossings, letting go of the thread's lists when a large input grew them.
bool crossesMoreThan(const FlatContours& contours, size_t cap, bool mustCount, size_t& found)
{
    const bool more = countCrossings(contours, cap, mustCount, found);
    CrossingScratch& scratch = threadScratch();
    if (scratch.edges.capacity() > kKeptScratchEdges || scratch.members.capacity() > 4 * kKeptScratchEdges)
        scratch = CrossingScratch();
    return more;
}

// The crossings the calling thread's open work share has left, if one is open.
struct WorkShare {
    bool open = false;
    size_t left = 0;
};

WorkShare& threadShare()
{
    thread_local WorkShare share;
    return share;
}

}  // namespace

TessWorkShare::TessWorkShare()
{
    WorkShare& share = threadShare();
    if (share.open)
        return;
    share = { true, kMaxTessCrossings };
    m_outermost = true;
}

TessWorkShare::~TessWorkShare()
{
    if (!m_outermost)
        return;
    threadShare() = {};
    // The task is over: the lists kept for its many tessellations are let go.
    threadScratch() = CrossingScratch();
    threadVertices() = VertexStore();
    captri::releaseThreadTables();
}

// Whether the tessellator can take the contours in bounded time: not too many points, and not
// many crossings (a drawing that doubles back on itself thousands of times, or a band far wider
// than the wiggles it follows, can keep the sweep busy for minutes).
bool withinTessWork(const FlatContours& contours)
{
    size_t points = 0;
    for (const std::vector<float>& c : contours)
        points += c.size() / 2;
    if (points > kMaxTessPoints) {
        SDL_Log("Tessellation refused: %zu points, more than %zu", points, kMaxTessPoints);
        return false;
    }
    const size_t cap = kMaxTessCrossings + points / kPointsPerExtraCrossing;
    WorkShare& share = threadShare();
    size_t crossings = 0;
    if (crossesMoreThan(contours, cap, share.open, crossings)) {
        SDL_Log("Tessellation refused: about %zu crossings among %zu points, more than %zu", crossings, points, cap);
        return false;
    }
    if (!share.open)
        return true;
    // Within a share, the crossings come out of what the tessellations before left; each brings
    // the allowance of its own points, so one tessellation alone is bound exactly as without.
    const size_t allowance = share.left + points / kPointsPerExtraCrossing;
    if (crossings > allowance) {
        SDL_Log("Tessellation refused: about %zu crossings among %zu points, more than the %zu left of one task's work",
                crossings, points, allowance);
        return false;
    }
    share.left = allowance - crossings;
    return true;
}

bool tessellate(const FlatContours* contours, std::vector<float>* triangles, FlatContours* boundaries,
                bool boundaryOnly, double windingRule)
{
    if (!contours)
        return true;
    if (!withinTessWork(*contours))
        return false;
    GLUtesselator* tess = threadTessellator();
    if (!tess)
        return false;
    VertexStore& vertices = threadVertices();
    vertices.restart();
    std::vector<float> currentContour;
    TessContext_s ctx;
    ctx.vertices = &vertices;
    ctx.triangles = triangles;
    ctx.boundaryList = boundaries;
    ctx.currentContour = &currentContour;

    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? 1.0 : 0.0);
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, windingRule);

    gluTessBeginPolygon(tess, &ctx);
    const size_t leftOut = feedContours(tess, ctx, *contours);
    gluTessEndPolygon(tess);
    flushContour(&ctx);
    if (leftOut > 0)
        SDL_Log("Tessellation left out %zu contour(s) with non-finite coordinates", leftOut);
    return true;
}

bool tessunion(const FlatContours* contours, std::vector<float>* triangles, FlatContours* boundaries)
{
    if (!contours || contours->empty())
        return true;
    if (!tessellate(contours, nullptr, boundaries, true, kWindingNonZero))
        return false;
    if (boundaries && !boundaries->empty())
        return tessellate(boundaries, triangles, nullptr, false, kWindingNonZero);
    return true;
}

bool tessmerge(const FlatContours* contours, std::vector<float>* triangles, FlatContours* boundaries)
{
    if (!contours || contours->empty())
        return true;
    if (!tessellate(contours, nullptr, boundaries, true, kWindingOdd))
        return false;
    if (boundaries && !boundaries->empty())
        return tessellate(boundaries, triangles, nullptr, false, kWindingOdd);
    return true;
}

bool tessclean(const FlatContours* contours, FlatContours* boundaries, bool keepClockwise)
{
    if (!boundaries)
        return true;
    if (!tessellate(contours, nullptr, boundaries, true, kWindingOdd))
        return false;
    // Below 5 square units an outline is a sliver left by the union, not part of the design.
    std::erase_if(*boundaries, [keepClockwise](const std::vector<float>& c) {
        if (c.size() < 2)
            return true;
        const float s = polyArea(c);
        return keepClockwise ? !(s <= -10.0f) : !(s >= 10.0f);
    });
    return true;
}

float polyArea(const std::vector<float>& points)
{
    const size_t n = points.size() / 2;
    if (n == 0)
        return 0.0f;
    float s = 0.0f;
    size_t prev = n - 1;
    for (size_t i = 0; i < n; ++i) {
        s += points[2 * prev] * points[2 * i + 1] - points[2 * i] * points[2 * prev + 1];
        prev = i;
    }
    return s;
}

void reverseFlatContour(std::vector<float>& points)
{
    const size_t n = points.size() / 2;
    for (size_t i = 0, j = n - 1; n > 1 && i < j; ++i, --j) {
        std::swap(points[2 * i], points[2 * j]);
        std::swap(points[2 * i + 1], points[2 * j + 1]);
    }
}

void forceCCW(std::vector<float>& points)
{
    if (polyArea(points) < 0.0f)
        reverseFlatContour(points);
}
