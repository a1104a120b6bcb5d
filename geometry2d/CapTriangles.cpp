#include "geometry2d/CapTriangles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <cstdint>
#include <unordered_map>

namespace captri {

namespace {

constexpr size_t kStride = 9;
// Splitting a neighbour can leave it flat in turn; a few rounds settle every cap met in practice,
// and the bound keeps a pathological one from looping.
constexpr int kMaxRounds = 16;
constexpr double kNearlyFlatRelative = 1e-5;
constexpr int kMaxTurnRounds = 64;

// A corner by its exact bits; -0 and +0 are one corner.
uint64_t cornerKey(float x, float y)
{
    return (uint64_t(std::bit_cast<uint32_t>(x + 0.0f)) << 32) | std::bit_cast<uint32_t>(y + 0.0f);
}

struct EdgeKey {
    uint64_t from, to;
    bool operator==(const EdgeKey&) const = default;
};

struct EdgeHash {
    size_t operator()(const EdgeKey& e) const { return std::hash<uint64_t>()(e.from * 0x9e3779b97f4a7c15ull ^ e.to); }
};

struct Corner {
    float x, y, z;
};

Corner corner(const std::vector<float>& t, size_t tri, int k)
{
    const size_t i = tri * kStride + size_t(k) * 3;
    return { t[i], t[i + 1], t[i + 2] };
}

double cross(const Corner& a, const Corner& b, const Corner& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

bool isFlat(const std::vector<float>& t, size_t tri)
{
    return cross(corner(t, tri, 0), corner(t, tri, 1), corner(t, tri, 2)) == 0.0;
}

double length2(const Corner& a, const Corner& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
}

// The triangle's longest edge, from corner k to corner k + 1; its squared length in longest2.
int longestEdge(const std::vector<float>& t, size_t tri, double& longest2)
{
    int k = 0;
    longest2 = -1;
    for (int e = 0; e < 3; ++e) {
        const double l = length2(corner(t, tri, e), corner(t, tri, (e + 1) % 3));
        if (l > longest2) {
            longest2 = l;
            k = e;
        }
    }
    return k;
}

EdgeKey edgeOf(const std::vector<float>& t, size_t tri, int k)
{
    const Corner a = corner(t, tri, k), b = corner(t, tri, (k + 1) % 3);
    return { cornerKey(a.x, a.y), cornerKey(b.x, b.y) };
}

// One round: every flat triangle goes, splitting the neighbour on its long edge. True when a
// split made a triangle that may be flat again.
bool removeFlatRound(std::vector<float>& t)
{
    const size_t count = t.size() / kStride;
    std::unordered_map<EdgeKey, size_t, EdgeHash> owner;
    for (size_t tri = 0; tri < count; ++tri)
        for (int k = 0; k < 3; ++k)
            owner.emplace(edgeOf(t, tri, k), tri);
    std::vector<bool> dropped(count, false);
    std::vector<float> added;
    bool split = false;
    for (size_t tri = 0; tri < count; ++tri) {
        if (dropped[tri] || !isFlat(t, tri))
            continue;
        dropped[tri] = true;
        // The long edge runs from corner k to corner k + 1; the remaining corner lies on it.
        double longest = -1;
        const int k = longestEdge(t, tri, longest);
        const Corner middle = corner(t, tri, (k + 2) % 3);
        const Corner a = corner(t, tri, k), b = corner(t, tri, (k + 1) % 3);
        if (cornerKey(middle.x, middle.y) == cornerKey(a.x, a.y) || cornerKey(middle.x, middle.y) == cornerKey(b.x, b.y))
            continue;  // two corners in one: a doubled edge that covers nothing
        const auto found = owner.find({ cornerKey(b.x, b.y), cornerKey(a.x, a.y) });
        if (found == owner.end() || dropped[found->second])
            continue;  // the long edge is on the border: the border runs through the middle corner
        // The neighbour u -> v -> x, with u -> v the long edge reversed, becomes u -> m -> x and
        // m -> v -> x.
        const size_t n = found->second;
        int j = 0;
        while (j < 3 && !(edgeOf(t, n, j) == EdgeKey { cornerKey(b.x, b.y), cornerKey(a.x, a.y) }))
            ++j;
        if (j == 3)
            continue;
        const Corner u = corner(t, n, j), v = corner(t, n, (j + 1) % 3), x = corner(t, n, (j + 2) % 3);
        dropped[n] = true;
        for (const Corner& c : { u, middle, x, middle, v, x })
            added.insert(added.end(), { c.x, c.y, c.z });
        split = true;
    }
    std::vector<float> kept;
    kept.reserve(t.size() + added.size());
    for (size_t tri = 0; tri < count; ++tri)
        if (!dropped[tri])
            kept.insert(kept.end(), t.begin() + long(tri * kStride), t.begin() + long((tri + 1) * kStride));
    kept.insert(kept.end(), added.begin(), added.end());
    t.swap(kept);
    return split;
}

// Nearly flat: a corner lies on the opposite edge to within some tens of units in the last place
// of the coordinates, as points of one straight stretch worked out by interpolation do.
bool isNearlyFlat(const Corner& a, const Corner& b, const Corner& c, double longest2)
{
    const double size = std::max({ 1.0, double(std::fabs(a.x)), double(std::fabs(a.y)), double(std::fabs(b.x)),
                                   double(std::fabs(b.y)), double(std::fabs(c.x)), double(std::fabs(c.y)) });
    return std::fabs(cross(a, b, c)) < kNearlyFlatRelative * size * std::sqrt(longest2);
}

void setCorner(std::vector<float>& t, size_t tri, int k, const Corner& c)
{
    const size_t i = tri * kStride + size_t(k) * 3;
    t[i] = c.x;
    t[i + 1] = c.y;
    t[i + 2] = c.z;
}

// Whether the triangle is nearly flat; its long edge, from corner longEdge to the next, either way.
bool nearlyFlat(const std::vector<float>& t, size_t tri, int& longEdge)
{
    double longest = -1;
    longEdge = longestEdge(t, tri, longest);
    return longest > 0.0
        && isNearlyFlat(corner(t, tri, longEdge), corner(t, tri, (longEdge + 1) % 3), corner(t, tri, (longEdge + 2) % 3),
                        longest);
}

// One round of turning: each nearly flat triangle and its neighbour across the long edge become
// two sound triangles. A triangle turned in this round waits for the next. True when any turned.
bool turnFlatRound(std::vector<float>& t)
{
    const size_t count = t.size() / kStride;
    // Most caps have none: they are found before any map of edges is made.
    bool anyFlat = false;
    for (size_t tri = 0; tri < count && !anyFlat; ++tri) {
        int longEdge = 0;
        anyFlat = nearlyFlat(t, tri, longEdge);
    }
    if (!anyFlat)
        return false;
    std::unordered_map<EdgeKey, size_t, EdgeHash> owner;
    for (size_t tri = 0; tri < count; ++tri)
        for (int k = 0; k < 3; ++k)
            owner.emplace(edgeOf(t, tri, k), tri);
    std::vector<bool> turned(count, false);
    bool any = false;
    for (size_t tri = 0; tri < count; ++tri) {
        if (turned[tri])
            continue;
        int k = 0;
        if (!nearlyFlat(t, tri, k))
            continue;
        const Corner a = corner(t, tri, k), b = corner(t, tri, (k + 1) % 3), c = corner(t, tri, (k + 2) % 3);
        const auto found = owner.find({ cornerKey(b.x, b.y), cornerKey(a.x, a.y) });
        if (found == owner.end() || found->second == tri || turned[found->second])
            continue;
        const size_t n = found->second;
        int j = 0;
        while (j < 3 && !(edgeOf(t, n, j) == EdgeKey { cornerKey(b.x, b.y), cornerKey(a.x, a.y) }))
            ++j;
        if (j == 3)
            continue;
        const Corner d = corner(t, n, (j + 2) % 3);
        // Only where the turned pair keeps the winding: c lies within the edge, d across it.
        const double winding = cross(b, a, d);
        if (cross(a, d, c) * winding <= 0.0 || cross(d, b, c) * winding <= 0.0)
            continue;
        const Corner first[3] = { a, d, c }, second[3] = { d, b, c };
        for (int q = 0; q < 3; ++q) {
            setCorner(t, tri, q, first[q]);
            setCorner(t, n, q, second[q]);
        }
        turned[tri] = turned[n] = true;
        any = true;
    }
    return any;
}

// Finds the set of a lobe around a touching corner (union-find over the corner's triangles).
size_t rootOf(std::vector<size_t>& parent, size_t i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

// Moves the corner `key` of the lobe's triangles to `to`; false, with nothing moved, when a
// triangle would turn over or go flat.
bool moveCorner(std::vector<float>& t, const std::vector<size_t>& lobe, uint64_t key, float tx, float ty)
{
    for (size_t tri : lobe) {
        Corner c[3] = { corner(t, tri, 0), corner(t, tri, 1), corner(t, tri, 2) };
        const double before = cross(c[0], c[1], c[2]);
        for (Corner& k : c)
            if (cornerKey(k.x, k.y) == key)
                k.x = tx, k.y = ty;
        const double after = cross(c[0], c[1], c[2]);
        if (after == 0.0 || (after > 0.0) != (before > 0.0))
            return false;
    }
    for (size_t tri : lobe)
        for (int k = 0; k < 3; ++k) {
            const size_t i = tri * kStride + size_t(k) * 3;
            if (cornerKey(t[i], t[i + 1]) == key) {
                t[i] = tx;
                t[i + 1] = ty;
            }
        }
    return true;
}

}  // namespace

namespace {

// One round; true when it found corners to separate.
bool separateRound(std::vector<float>& triangles)
{
    const size_t count = triangles.size() / kStride;
    // Corners where more than one stretch of the border starts.
    std::unordered_map<uint64_t, int> starts;
    for (const BorderEdge& e : borderEdges(triangles))
        ++starts[cornerKey(e.ax, e.ay)];
    std::unordered_map<uint64_t, std::vector<size_t>> around;
    for (const auto& [key, n] : starts)
        if (n > 1)
            around[key];
    if (around.empty())
        return false;
    for (size_t tri = 0; tri < count; ++tri)
        for (int k = 0; k < 3; ++k) {
            const Corner c = corner(triangles, tri, k);
            if (auto found = around.find(cornerKey(c.x, c.y)); found != around.end())
                found->second.push_back(tri);
        }
    for (auto& [key, tris] : around) {
        // Triangles sharing an edge from the corner belong to one lobe.
        std::vector<size_t> parent(tris.size());
        std::iota(parent.begin(), parent.end(), size_t(0));
        std::unordered_map<uint64_t, size_t> firstAcross;
        for (size_t i = 0; i < tris.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                const Corner c = corner(triangles, tris[i], k);
                const uint64_t other = cornerKey(c.x, c.y);
                if (other == key)
                    continue;
                const auto [it, fresh] = firstAcross.emplace(other, i);
                if (!fresh)
                    parent[rootOf(parent, i)] = rootOf(parent, it->second);
            }
        std::vector<std::vector<size_t>> lobes;
        std::unordered_map<size_t, size_t> lobeOf;
        for (size_t i = 0; i < tris.size(); ++i) {
            const size_t r = rootOf(parent, i);
            const auto [it, fresh] = lobeOf.emplace(r, lobes.size());
            if (fresh)
                lobes.emplace_back();
            lobes[it->second].push_back(tris[i]);
        }
        const float vx = std::bit_cast<float>(uint32_t(key >> 32)), vy = std::bit_cast<float>(uint32_t(key));
        for (size_t l = 1; l < lobes.size(); ++l) {
            // Into the lobe, towards the middle of its triangles, by a hundredth of its shortest
            // edge from the corner, at most a ten-thousandth of a unit (a tenth of a micrometre in
            // millimetre designs), at least a few float steps.
            double mx = 0, my = 0, shortest = 1e30;
            for (size_t tri : lobes[l])
                for (int k = 0; k < 3; ++k) {
                    const Corner c = corner(triangles, tri, k);
                    mx += c.x;
                    my += c.y;
                    if (cornerKey(c.x, c.y) != key)
                        shortest = std::min(shortest, std::hypot(double(c.x) - vx, double(c.y) - vy));
                }
            mx = mx / double(3 * lobes[l].size()) - vx;
            my = my / double(3 * lobes[l].size()) - vy;
            const double length = std::hypot(mx, my);
            if (!(length > 0.0))
                continue;
            const double ulp = double(std::nextafter(std::max(std::fabs(vx), std::fabs(vy)), 1e30f))
                - double(std::max(std::fabs(vx), std::fabs(vy)));
            double step = std::max(std::min(0.01 * shortest, 1e-4), 8.0 * ulp);
            for (int tries = 0; tries < 6; ++tries, step /= 2.0) {
                const float tx = float(vx + mx / length * step), ty = float(vy + my / length * step);
                if (cornerKey(tx, ty) != key && moveCorner(triangles, lobes[l], key, tx, ty))
                    break;
            }
        }
    }
    return true;
}

}  // namespace

void separateTouchingCorners(std::vector<float>& triangles)
{
    // A corner moved into a lobe of slivers can meet another stretch of the border there: a few
    // rounds settle it.
    for (int round = 0; round < 4 && separateRound(triangles); ++round) {
    }
}

void removeFlat(std::vector<float>& triangles)
{
    triangles.resize(triangles.size() - triangles.size() % kStride);
    for (int round = 0; round < kMaxRounds; ++round) {
        bool anyFlat = false;
        for (size_t tri = 0; tri < triangles.size() / kStride && !anyFlat; ++tri)
            anyFlat = isFlat(triangles, tri);
        if (!anyFlat || !removeFlatRound(triangles))
            return;
    }
}

void turnNearlyFlat(std::vector<float>& triangles)
{
    triangles.resize(triangles.size() - triangles.size() % kStride);
    // One whose neighbour is nearly flat too waits for a round after the neighbour's turn; a run
    // of collinear points settles in a few rounds, and the bound keeps a pathological cap (every
    // round a pass over all its triangles) from taking long.
    for (int round = 0; round < kMaxTurnRounds && turnFlatRound(triangles); ++round) {
    }
}

std::vector<BorderEdge> borderEdges(const std::vector<float>& triangles)
{
    const size_t count = triangles.size() / kStride;
    // How often each directed edge is used; an edge used both ways is inside the cap.
    std::unordered_map<EdgeKey, int, EdgeHash> uses;
    uses.reserve(count * 3);
    for (size_t tri = 0; tri < count; ++tri)
        for (int k = 0; k < 3; ++k)
            ++uses[edgeOf(triangles, tri, k)];
    std::vector<BorderEdge> border;
    for (size_t tri = 0; tri < count; ++tri) {
        for (int k = 0; k < 3; ++k) {
            const EdgeKey e = edgeOf(triangles, tri, k);
            if (e.from == e.to)
                continue;
            int& mine = uses[e];
            const auto other = uses.find({ e.to, e.from });
            if (mine <= 0)
                continue;
            if (other != uses.end() && other->second > 0) {
                // Paired with a use the other way: neither is on the border.
                --mine;
                --other->second;
                continue;
            }
            --mine;
            const Corner a = corner(triangles, tri, k), b = corner(triangles, tri, (k + 1) % 3);
            border.push_back({ a.x, a.y, b.x, b.y });
        }
    }
    return border;
}

std::vector<BorderEdge> wallEdges(const std::vector<std::vector<float>>& outlines, const std::vector<float>& triangles)
{
    const std::vector<BorderEdge> border = borderEdges(triangles);
    std::unordered_map<EdgeKey, int, EdgeHash> open;
    for (const BorderEdge& e : border)
        ++open[{ cornerKey(e.ax, e.ay), cornerKey(e.bx, e.by) }];
    std::vector<BorderEdge> walls;
    walls.reserve(border.size());
    const auto take = [&](const BorderEdge& e) {
        const auto found = open.find({ cornerKey(e.ax, e.ay), cornerKey(e.bx, e.by) });
        if (found == open.end() || found->second <= 0)
            return;
        --found->second;
        walls.push_back(e);
    };
    for (const std::vector<float>& outline : outlines) {
        const size_t n = outline.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            take({ outline[2 * i], outline[2 * i + 1], outline[2 * j], outline[2 * j + 1] });
        }
    }
    for (const BorderEdge& e : border)
        take(e);
    return walls;
}

}  // namespace captri
