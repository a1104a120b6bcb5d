#include "geometry2d/CapTriangles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace captri {

namespace {

constexpr size_t kStride = 9;
// Splitting a neighbour can leave it flat in turn; a few rounds settle every cap met in practice,
// and the bound keeps a pathological one from looping.
constexpr int kMaxRounds = 16;
constexpr double kNearlyFlatRelative = 1e-5;
constexpr size_t kMaxTurnsPerTriangle = 64;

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

// How far a triangle is from flat, whatever its size: twice its area over its longest edge
// squared (0 when flat).
double fullness(const Corner& a, const Corner& b, const Corner& c)
{
    const double longest2 = std::max({ length2(a, b), length2(b, c), length2(c, a) });
    return longest2 > 0.0 ? std::fabs(cross(a, b, c)) / longest2 : 0.0;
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

// The triangles of the cap by their directed edges, kept up to date while pairs are turned, so
// that the turning costs a few map updates per turn instead of a pass over the whole cap.
class EdgeOwners {
public:
    explicit EdgeOwners(const std::vector<float>& t)
    {
        const size_t count = t.size() / kStride;
        m_owner.reserve(count * 3);
        for (size_t tri = 0; tri < count; ++tri)
            add(t, tri);
    }

    // The triangle that holds the directed edge, or none.
    bool find(const EdgeKey& e, size_t& tri) const
    {
        const auto found = m_owner.find(e);
        if (found == m_owner.end())
            return false;
        tri = found->second;
        return true;
    }

    // The first triangle to claim an edge keeps it, as in a single pass over the list.
    void add(const std::vector<float>& t, size_t tri)
    {
        for (int k = 0; k < 3; ++k)
            m_owner.emplace(edgeOf(t, tri, k), tri);
    }

    void remove(const std::vector<float>& t, size_t tri)
    {
        for (int k = 0; k < 3; ++k) {
            const auto found = m_owner.find(edgeOf(t, tri, k));
            if (found != m_owner.end() && found->second == tri)
                m_owner.erase(found);
        }
    }

private:
    std::unordered_map<EdgeKey, size_t, EdgeHash> m_owner;
};

// Turns the nearly flat triangle `tri` (long edge from corner k) with its neighbour across that
// edge; the neighbour's index in `other`. False, with nothing changed, when there is no neighbour
// or the turned pair would not keep the winding.
bool turnPair(std::vector<float>& t, EdgeOwners& owners, size_t tri, int k, size_t& other)
{
    const Corner a = corner(t, tri, k), b = corner(t, tri, (k + 1) % 3), c = corner(t, tri, (k + 2) % 3);
    const EdgeKey across { cornerKey(b.x, b.y), cornerKey(a.x, a.y) };
    size_t n = 0;
    if (!owners.find(across, n) || n == tri)
        return false;
    int j = 0;
    while (j < 3 && !(edgeOf(t, n, j) == across))
        ++j;
    if (j == 3)
        return false;
    const Corner d = corner(t, n, (j + 2) % 3);
    // Only where the turned pair keeps the winding: c lies within the edge, d across it.
    const double winding = cross(b, a, d);
    if (cross(a, d, c) * winding <= 0.0 || cross(d, b, c) * winding <= 0.0)
        return false;
    // And only where the flatter of the two gets fuller: every turn then raises the cap's flattest
    // triangles, so no turn can undo an earlier one and a cap of many nearly collinear points
    // settles instead of turning its pairs back and forth until the work bound.
    if (std::min(fullness(a, d, c), fullness(d, b, c)) <= std::min(fullness(a, b, c), fullness(b, a, d)))
        return false;
    owners.remove(t, tri);
    owners.remove(t, n);
    const Corner first[3] = { a, d, c }, second[3] = { d, b, c };
    for (int q = 0; q < 3; ++q) {
        setCorner(t, tri, q, first[q]);
        setCorner(t, n, q, second[q]);
    }
    owners.add(t, tri);
    owners.add(t, n);
    other = n;
    return true;
}

// Every triangle that shares an edge with `tri`.
void neighboursOf(const std::vector<float>& t, const EdgeOwners& owners, size_t tri, std::vector<size_t>& out)
{
    for (int k = 0; k < 3; ++k) {
        const Corner a = corner(t, tri, k), b = corner(t, tri, (k + 1) % 3);
        size_t n = 0;
        if (owners.find({ cornerKey(b.x, b.y), cornerKey(a.x, a.y) }, n) && n != tri)
            out.push_back(n);
    }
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

// Numbers the edges met, by the keys of their two corners: the first edge met is group 0, the next
// new one group 1, and so on. An open-addressed table that each thread keeps from one cap to the
// next (a design product reads the border of thousands of small caps), up to kKeptSlots slots.
class EdgeGroups {
public:
    // Ready for up to `edges` edges, none of them met yet.
    void restart(size_t edges)
    {
        size_t size = 16;
        while (size < 2 * edges)
            size *= 2;
        // A table grown past kKeptSlots for a large cap is made small again for a small one.
        const bool shrink = m_slots.size() > kKeptSlots && size <= kKeptSlots;
        if (size > m_slots.size() || shrink || m_generation == UINT32_MAX) {
            m_slots.assign(size, Slot {});
            m_generation = 0;
        }
        ++m_generation;
        m_mask = m_slots.size() - 1;
        m_groups = 0;
    }

    // The group of the edge between the two corner keys, a new one when it was not met before.
    uint32_t find(uint64_t low, uint64_t high)
    {
        uint64_t h = (low ^ (high * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
        for (size_t i = size_t(h ^ (h >> 31)) & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.generation != m_generation) {
                slot = { low, high, m_groups, m_generation };
                return m_groups++;
            }
            if (slot.low == low && slot.high == high)
                return slot.group;
        }
    }

private:
    struct Slot {
        uint64_t low = 0, high = 0;
        uint32_t group = 0;
        uint32_t generation = 0;
    };
    static constexpr size_t kKeptSlots = size_t(1) << 15;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    uint32_t m_generation = 0;
    uint32_t m_groups = 0;
};

EdgeGroups& threadEdgeGroups()
{
    thread_local EdgeGroups groups;
    return groups;
}

}  // namespace

void releaseThreadTables()
{
    threadEdgeGroups() = EdgeGroups();
}

namespace {

// Whether some corner starts more than one stretch of the border.
bool sharedStart(const std::vector<BorderEdge>& border)
{
    std::vector<uint64_t> keys;
    keys.reserve(border.size());
    for (const BorderEdge& e : border)
        keys.push_back(cornerKey(e.ax, e.ay));
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// One round over the cap whose border edges are given; true when it found corners to separate.
bool separateRound(std::vector<float>& triangles, const std::vector<BorderEdge>& border)
{
    // Most caps touch themselves nowhere: they are told apart without the maps below.
    if (!sharedStart(border))
        return false;
    const size_t count = triangles.size() / kStride;
    // Corners where more than one stretch of the border starts.
    std::unordered_map<uint64_t, int> starts;
    for (const BorderEdge& e : border)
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
    std::vector<BorderEdge> border;
    separateTouchingCorners(triangles, border);
}

void separateTouchingCorners(std::vector<float>& triangles, std::vector<BorderEdge>& border)
{
    // A corner moved into a lobe of slivers can meet another stretch of the border there: a few
    // rounds settle it.
    border = borderEdges(triangles);
    for (int round = 0; round < 4 && separateRound(triangles, border); ++round)
        border = borderEdges(triangles);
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
    const size_t count = triangles.size() / kStride;
    // Most caps have none: they are found before any map of edges is made.
    std::deque<size_t> work;
    for (size_t tri = 0; tri < count; ++tri) {
        int longEdge = 0;
        if (nearlyFlat(triangles, tri, longEdge))
            work.push_back(tri);
    }
    if (work.empty())
        return;
    EdgeOwners owners(triangles);
    std::vector<bool> queued(count, false);
    for (size_t tri : work)
        queued[tri] = true;
    // A run of collinear points settles after a few turns per triangle; the bound keeps a
    // pathological cap, whose turns could undo one another, within work in proportion to its size.
    size_t budget = kMaxTurnsPerTriangle * work.size();
    std::vector<size_t> touched;
    while (!work.empty() && budget > 0) {
        --budget;
        const size_t tri = work.front();
        work.pop_front();
        queued[tri] = false;
        int k = 0;
        size_t other = 0;
        if (!nearlyFlat(triangles, tri, k) || !turnPair(triangles, owners, tri, k, other))
            continue;
        // The turned pair and the triangles around it may be nearly flat now, or may now have a
        // neighbour to turn with where they had none that kept the winding.
        touched.assign({ tri, other });
        neighboursOf(triangles, owners, tri, touched);
        neighboursOf(triangles, owners, other, touched);
        for (size_t n : touched) {
            int longEdge = 0;
            if (!queued[n] && nearlyFlat(triangles, n, longEdge)) {
                queued[n] = true;
                work.push_back(n);
            }
        }
    }
}

std::vector<BorderEdge> borderEdges(const std::vector<float>& triangles)
{
    const size_t count = triangles.size() / kStride;
    // Every use of an edge goes to the group of its two corners in one order, so that the uses of
    // an edge in both directions meet; a group's uses come in the order of the triangles.
    EdgeGroups& groups = threadEdgeGroups();
    groups.restart(count * 3);
    // One use per triangle corner (triangle * 3 + corner, the edge from that corner to the next);
    // an edge whose two corners are one is no use.
    constexpr uint32_t kNoUse = UINT32_MAX;
    struct Use {
        uint32_t group = kNoUse;
        bool forward = false;  // the edge runs from the lower corner key to the higher
    };
    std::vector<Use> uses(count * 3);
    std::vector<uint32_t> start(1, 0);  // how many uses each group has, then where its uses start
    for (size_t tri = 0; tri < count; ++tri)
        for (int k = 0; k < 3; ++k) {
            const EdgeKey e = edgeOf(triangles, tri, k);
            if (e.from == e.to)
                continue;
            const uint32_t g = groups.find(std::min(e.from, e.to), std::max(e.from, e.to));
            if (g + 1 == start.size())
                start.push_back(0);
            ++start[g + 1];
            uses[tri * 3 + size_t(k)] = { g, e.from < e.to };
        }
    // The uses group after group, each group's in the order of the triangles.
    for (size_t g = 1; g < start.size(); ++g)
        start[g] += start[g - 1];
    std::vector<uint32_t> order(start.back());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t place = 0; place < uses.size(); ++place)
        if (uses[place].group != kNoUse)
            order[next[uses[place].group]++] = uint32_t(place);
    // Within a group, a use paired with a remaining use the other way is inside the cap; the uses
    // of the more frequent direction left over once the other is used up are on the border.
    std::vector<bool> onBorder(count * 3, false);
    for (size_t g = 0; g + 1 < start.size(); ++g) {
        size_t left[2] = { 0, 0 };
        for (size_t i = start[g]; i < start[g + 1]; ++i)
            ++left[uses[order[i]].forward ? 1 : 0];
        for (size_t i = start[g]; i < start[g + 1]; ++i) {
            const bool forward = uses[order[i]].forward;
            size_t& mine = left[forward ? 1 : 0];
            size_t& other = left[forward ? 0 : 1];
            if (mine == 0)
                continue;
            --mine;
            if (other > 0)
                --other;
            else
                onBorder[order[i]] = true;
        }
    }
    std::vector<BorderEdge> out;
    out.reserve(size_t(std::count(onBorder.begin(), onBorder.end(), true)));
    for (size_t place = 0; place < onBorder.size(); ++place) {
        if (!onBorder[place])
            continue;
        const size_t tri = place / 3;
        const int k = int(place % 3);
        const Corner a = corner(triangles, tri, k), b = corner(triangles, tri, (k + 1) % 3);
        out.push_back({ a.x, a.y, b.x, b.y });
    }
    return out;
}

std::vector<BorderEdge> wallEdges(const std::vector<std::vector<float>>& outlines, const std::vector<float>& triangles)
{
    return wallEdgesOf(outlines, borderEdges(triangles));
}

std::vector<BorderEdge> wallEdgesOf(const std::vector<std::vector<float>>& outlines, const std::vector<BorderEdge>& border)
{
    // The border edges not yet stood on, numbered by their corners, with how often each is left
    // (an edge can be on the border more than once). The outlines' edges are looked up in the same
    // table, so it has room for them too.
    size_t outlineEdges = 0;
    for (const std::vector<float>& outline : outlines)
        outlineEdges += outline.size() / 2;
    EdgeGroups& edges = threadEdgeGroups();
    edges.restart(border.size() + outlineEdges);
    std::vector<size_t> left;
    left.reserve(border.size());
    const auto edgeOf = [&](const BorderEdge& e) {
        const uint32_t g = edges.find(cornerKey(e.ax, e.ay), cornerKey(e.bx, e.by));
        if (g == left.size())
            left.push_back(0);
        return g;
    };
    for (const BorderEdge& e : border)
        ++left[edgeOf(e)];
    std::vector<BorderEdge> walls;
    walls.reserve(border.size());
    const auto take = [&](const BorderEdge& e) {
        const uint32_t g = edgeOf(e);
        if (left[g] == 0)
            return;
        --left[g];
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
