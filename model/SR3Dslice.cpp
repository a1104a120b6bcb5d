#include "model/SR3Dslice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// More layers than this (a thickness far below any printer's) are refused rather than allocated.
constexpr float kMaxLayers = 1000000.0f;
// Two stored positions farther than this from the line between the last vertex and the newest
// pixel end a straight run of the outline.
constexpr float kStraightTolerance = 1.02f;
// A corner sharper than this (radians) keeps its pixel as a vertex of its own.
constexpr float kCornerAngle = 2.6f;

bool finite(CIwFVec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Box3 {
    CIwFVec3 min { 1e30f, 1e30f, 1e30f };
    CIwFVec3 max { -1e30f, -1e30f, -1e30f };
    bool empty() const { return min.x > max.x; }
};

// The box of the vertices; a not-finite vertex makes the whole box unusable (reported as empty).
Box3 boxOf(const std::vector<CIwFVec3>& vertices)
{
    Box3 b;
    for (const CIwFVec3& v : vertices) {
        if (!finite(v))
            return Box3();
        b.min = { std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z) };
        b.max = { std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z) };
    }
    return b;
}

// The layers from y = 0 to the top of the box for a cut every `step` (scaled units), the first
// layer the box reaches (never below 0), or false when the step or the count is unusable.
bool layerRange(const Box3& box, float step, int& layers, int& first)
{
    if (!(step > 0.0f) || !std::isfinite(step))
        return false;
    const float n = 1.0f / step;
    const float top = std::floor(box.max.y * n);
    if (!std::isfinite(top) || top > kMaxLayers) {
        SDL_Log("Slicing refused: %g layers", double(top));
        return false;
    }
    layers = int(top);
    first = int(std::max(0.0f, std::floor(box.min.y * n)));
    return true;
}

// The triangle's corners sorted by y, or false when an index is out of range or two corners
// are identical (such a triangle has no section).
bool sortedCorners(const std::vector<CIwFVec3>& vertices, const uint32_t* tri, CIwFVec3 corner[3])
{
    for (int k = 0; k < 3; ++k) {
        if (tri[k] >= vertices.size())
            return false;
        corner[k] = vertices[tri[k]];
    }
    if (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2])
        return false;
    std::sort(corner, corner + 3, [](const CIwFVec3& a, const CIwFVec3& b) { return a.y < b.y; });
    return true;
}

// The layers whose cut can cross the span of heights lo .. hi, clamped to the layers that exist.
void layersSpanned(float lo, float hi, float n, int layers, int& from, int& to)
{
    from = int(std::clamp(lo * n, 0.0f, float(layers)));
    to = int(std::clamp(hi * n, -1.0f, float(layers - 1)));
}

// Cuts every usable triangle at each layer it spans (layer i at step x (i + 0.5), all in scaled
// units) and hands the crossings to `emit(layer, first, second)`. Triangles marked -1 in `marked`
// (when given) are skipped.
template <typename Emit>
void forEachSection(const std::vector<CIwFVec3>& scaled, const std::vector<uint32_t>& indices, size_t usable,
                    int layers, float step, const std::vector<int>* marked, Emit emit)
{
    const float n = 1.0f / step;
    for (size_t t = 0; t < usable; t += 3) {
        if (marked && (*marked)[t] == -1)
            continue;
        CIwFVec3 c[3];
        if (!sortedCorners(scaled, &indices[t], c))
            continue;
        int from = 0, to = -1;
        layersSpanned(c[0].y, c[2].y, n, layers, from, to);
        for (int i = from; i <= to; ++i) {
            CIwFVec2 p0, p1;
            if (SR3Dslice::trislice(step * (float(i) + 0.5f), c[0], c[1], c[2], p0, p1))
                emit(i, p0, p1);
        }
    }
}

}  // namespace

const int SR3Dslice::r[16] = { 0, -1, 1, -1, 1, 0, 1, 1, 0, 1, -1, 1, -1, 0, -1, -1 };
const float SR3Dslice::hr[16] = { 0.0f,  -0.5f, 0.5f,  -0.5f, 0.5f,  0.0f,  0.5f,  0.5f,
                                  0.0f,  0.5f,  -0.5f, 0.5f,  -0.5f, 0.0f,  -0.5f, -0.5f };
std::vector<int> SR3Dslice::points(2 * SR3Dslice::kPointStoreSize);

void SR3Dslice::sliceMeshImage(std::vector<std::vector<uint32_t>>&, std::vector<LinearPath>& paths, float thickness,
                               CIwFMat&, std::vector<CIwFVec3>& vertices, std::vector<uint32_t>& indices,
                               uint32_t count)
{
    const auto started = std::chrono::steady_clock::now();
    if (count == 0)
        return;
    indexCount = count;
    const size_t usable = std::min<size_t>(count, indices.size()) / 3 * 3;

    // Scale to pixels and find the raster round the section.
    std::vector<CIwFVec3> scaled(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        scaled[i] = vertices[i] * kRasterScale;
    const Box3 box = boxOf(scaled);
    if (box.empty() || box.max.y < 0.0f)
        return;
    const float rasterWidth = box.max.x - box.min.x + 3.0f;
    const float rasterHeight = box.max.z - box.min.z + 5.0f;
    if (!(rasterWidth * rasterHeight <= float(kMaxRasterPixels))) {
        SDL_Log("Slicing refused: a raster of %g x %g pixels", double(rasterWidth), double(rasterHeight));
        return;
    }
    int layers = 0, first = 0;
    if (!layerRange(box, kRasterScale * thickness, layers, first))
        return;
    width = int32_t(rasterWidth);
    height = int32_t(rasterHeight);
    image.assign(size_t(width) * size_t(height), kEmpty);
    paths.clear();
    paths.resize(size_t(layers));

    // Gather every layer's section segments in one pass over the triangles, in pixels.
    const CIwFVec2 origin(box.min.x - 1.0f, box.min.z - 1.0f);
    std::vector<std::vector<CIwFVec2>> segments(static_cast<size_t>(layers));
    forEachSection(scaled, indices, usable, layers, kRasterScale * thickness, nullptr,
                   [&](int i, CIwFVec2 p0, CIwFVec2 p1) {
                       segments[size_t(i)].push_back(p0 - origin);
                       segments[size_t(i)].push_back(p1 - origin);
                   });

    std::vector<std::vector<uint32_t>> recorded(static_cast<size_t>(height));
    for (int i = first; i < layers; ++i) {
        std::fill(image.begin(), image.end(), kEmpty);
        for (auto& row : recorded)
            row.clear();
        // Draw the section, recording each segment's upper end where it starts a new pixel.
        const std::vector<CIwFVec2>& layer = segments[size_t(i)];
        for (size_t k = 0; k + 1 < layer.size(); k += 2) {
            const int x0 = int(std::lround(layer[k].x)), y0 = int(std::lround(layer[k].y));
            const int x1 = int(std::lround(layer[k + 1].x)), y1 = int(std::lround(layer[k + 1].y));
            const int tx = y0 < y1 ? x0 : x1;
            const int ty = y0 < y1 ? y0 : y1;
            const uint32_t top = uint32_t(ty) * uint32_t(width) + uint32_t(tx);
            if (image[top] == kEmpty)
                recorded[size_t(ty)].push_back(top);
            drawLine(image.data(), x0, y0, x1, y1, kLine);
        }
        // Seeds: the top-left pixel of every outline, row by row.
        std::vector<uint32_t> seeds;
        for (const auto& row : recorded) {
            for (uint32_t pixel : row) {
                uint32_t leftmost = pixel;
                if (nopixelsabove(image, leftmost)) {
                    image[leftmost] = kSeed;
                    seeds.push_back(leftmost);
                }
            }
        }
        crawlImage(image, uint32_t(width), uint32_t(height), paths[size_t(i)], seeds);
    }
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - started;
    SDL_Log("Time taken to slice = %f", taken.count());
}

bool SR3Dslice::trislice(float y, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec2& first, CIwFVec2& second)
{
    if (!(a.y < y && y < c.y))
        return false;
    // Ratios and products in double precision, rounded to float at the end.
    auto fromTop = [&](CIwFVec3 other) {
        const double s = (double(c.y) - double(y)) / (double(c.y) - double(other.y));
        return CIwFVec2(float(double(c.x) - (double(c.x) - double(other.x)) * s),
                        float(double(c.z) - (double(c.z) - double(other.z)) * s));
    };
    auto fromBottom = [&](CIwFVec3 other) {
        const double s = (double(y) - double(a.y)) / (double(other.y) - double(a.y));
        return CIwFVec2(float(double(a.x) + (double(other.x) - double(a.x)) * s),
                        float(double(a.z) + (double(other.z) - double(a.z)) * s));
    };
    if (y > b.y) {
        first = fromTop(b);
        second = fromTop(a);
    } else {
        first = fromBottom(b);
        second = fromBottom(c);
    }
    return true;
}

void SR3Dslice::drawLine(uint32_t* raster, int x0, int y0, int x1, int y1, uint32_t value)
{
    auto plot = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            raster[size_t(y) * size_t(width) + size_t(x)] = value;
    };
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    if (dy < dx) {
        int error = dx / 2;
        for (int x = x0, y = y0; x != x1; x += sx) {
            plot(x, y);
            error -= dy;
            if (error < 0) {
                y += sy;
                error += dx;
            }
        }
    } else {
        int error = dy / 2;
        for (int x = x0, y = y0; y != y1; y += sy) {
            plot(x, y);
            error -= dx;
            if (error < 0) {
                x += sx;
                error += dy;
            }
        }
    }
    plot(x1, y1);
}

bool SR3Dslice::isSet(const std::vector<uint32_t>& raster, int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const size_t i = size_t(y) * size_t(width) + size_t(x);
    return i < raster.size() && (raster[i] & 0xffu) != 0;
}

bool SR3Dslice::nopixelsabove(const std::vector<uint32_t>& raster, uint32_t& index) const
{
    if (width <= 0)
        return false;
    const int x = int(index % uint32_t(width));
    const int row = int(index / uint32_t(width));
    // Walk left along the run while nothing touches it from above.
    int left = x;
    while (left > 1 && isSet(raster, left - 1, row) && !isSet(raster, left - 1, row - 1))
        --left;
    index = uint32_t(row) * uint32_t(width) + uint32_t(left);
    if (left >= 2 && (isSet(raster, left - 1, row) || isSet(raster, left - 1, row - 1)))
        return false;
    if (isSet(raster, x, row - 1))
        return false;
    // Walk right the same way; the pixel past the run must have nothing above it either.
    int right = x;
    while (isSet(raster, right + 1, row) && !isSet(raster, right + 1, row - 1))
        ++right;
    if (isSet(raster, right + 1, row - 1))
        return false;
    return raster[index] != kSeed;
}

bool SR3Dslice::lonepixel(const std::vector<uint32_t>& raster, uint32_t x, uint32_t rowOffset) const
{
    if (width <= 0)
        return true;
    const int px = int(x), py = int(rowOffset / uint32_t(width));
    for (int d = 0; d < 16; d += 2) {
        if (isSet(raster, px + r[d], py + r[d + 1]))
            return false;
    }
    return true;
}

bool SR3Dslice::cleanStart(const std::vector<uint32_t>& raster, uint32_t index, uint32_t value) const
{
    if (width <= 0 || index >= raster.size() || raster[index] != kSeed)
        return false;
    const int px = int(index % uint32_t(width)), py = int(index / uint32_t(width));
    for (int d = 0; d < 16; d += 2) {
        const int x = px + r[d], y = py + r[d + 1];
        if (x >= 0 && y >= 0 && x < width && y < height && raster[size_t(y) * size_t(width) + size_t(x)] == value)
            return false;
    }
    return true;
}

bool SR3Dslice::checkSurroundPixels(const std::vector<uint32_t>& raster, uint32_t index, uint32_t rasterWidth,
                                    uint32_t value)
{
    auto holds = [&](size_t i) { return i < raster.size() && raster[i] == value; };
    const size_t below = size_t(index) + rasterWidth;
    return holds(size_t(index) + 1) || (below >= 1 && holds(below - 1)) || holds(below) || holds(below + 1);
}

float SR3Dslice::linePoint(float sx, float sy, float ex, float ey, float px, float py)
{
    const float dx = std::trunc(ex - sx), dy = std::trunc(ey - sy);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return std::hypot(px - sx, py - sy);
    return (dx * (py - sy) - dy * (px - sx)) / length;
}

float SR3Dslice::angleBetweenTwoVectors(int ax, int ay, int bx, int by)
{
    const double la = std::hypot(double(ax), double(ay)), lb = std::hypot(double(bx), double(by));
    if (la == 0.0 || lb == 0.0)
        return 0.0f;
    const double c = (double(ax) * bx + double(ay) * by) / (la * lb);
    return float(std::acos(std::clamp(c, -1.0, 1.0)));
}

void SR3Dslice::crawlImage(std::vector<uint32_t>& raster, uint32_t rasterWidth, uint32_t rasterHeight,
                           LinearPath& path, std::vector<uint32_t>& seeds)
{
    width = int32_t(rasterWidth);
    height = int32_t(rasterHeight);
    for (uint32_t seed : seeds) {
        if (!cleanStart(raster, seed, kVisited))
            continue;
        path.contours.emplace_back();
        LinearContour& contour = path.contours.back();
        // A lone pixel has no outline to follow.
        if (lonepixel(raster, seed % rasterWidth, seed - seed % rasterWidth))
            continue;
        traceOutline(raster, seed, contour);
    }
}

void SR3Dslice::traceOutline(std::vector<uint32_t>& raster, uint32_t seed, LinearContour& contour)
{
    std::vector<int>& p = points;
    const int sx = int(seed % uint32_t(width)), sy = int(seed / uint32_t(width));
    contour.points.emplace_back(float(sx), float(sy));
    p[0] = sx;
    p[1] = sy;
    size_t n = 1, f = 0;
    int ex = sx, ey = sy;  // the last emitted vertex
    int cx = sx, cy = sy;
    int dir = 0;
    int px = cx + r[dir], py = cy + r[dir + 1];
    // Every pixel is entered at most once from each of its eight neighbours and probes at most
    // eight directions from there; a walk beyond that is going round in circles.
    const size_t maxProbes = size_t(width) * size_t(height) * 64 + 64;
    auto emit = [&](size_t k) {
        contour.points.emplace_back(float(p[2 * k]), float(p[2 * k + 1]));
    };
    for (size_t probes = 0; !(px == sx && py == sy) && probes < maxProbes; ++probes) {
        if (!isSet(raster, px, py)) {
            dir = (dir + 2) % 16;
            px = cx + r[dir];
            py = cy + r[dir + 1];
            continue;
        }
        // Close the straight run at the first stored position too far from the line to the new pixel.
        if (n - f >= 2) {
            for (size_t k = f + 1; k < n; ++k) {
                if (std::fabs(linePoint(float(ex), float(ey), float(px), float(py), float(p[2 * k]),
                                        float(p[2 * k + 1]))) < kStraightTolerance)
                    continue;
                const int bx = p[2 * (n - 2)], by = p[2 * (n - 2) + 1];
                const int lx = p[2 * (n - 1)], ly = p[2 * (n - 1) + 1];
                if (angleBetweenTwoVectors(ex - bx, ey - by, lx - bx, ly - by) < kCornerAngle &&
                    !(bx == ex && by == ey))
                    emit(n - 2);
                emit(n - 1);
                ex = lx;
                ey = ly;
                f = n;
                break;
            }
        }
        // A full store ends the run at its last position and starts over from there, so an outline
        // longer than the store loses nothing.
        if (n == kPointStoreSize) {
            const int lx = p[2 * (n - 1)], ly = p[2 * (n - 1) + 1];
            if (lx != ex || ly != ey)
                emit(n - 1);
            ex = p[0] = lx;
            ey = p[1] = ly;
            n = 1;
            f = 0;
        }
        p[2 * n] = px;
        p[2 * n + 1] = py;
        ++n;
        raster[size_t(py) * size_t(width) + size_t(px)] = kVisited;
        cx = px;
        cy = py;
        dir = (dir + 12) % 16;
        px = cx + r[dir];
        py = cy + r[dir + 1];
    }
    contour.points.emplace_back(float(sx), float(sy));
}

bool SR3Dslice::crawlLine(const std::vector<uint32_t>& raster, int& x, int& y, int history[6],
                          LinearContour& contour) const
{
    const int d = ((history[0] % 16) + 16) % 16 & ~1;
    const int nx = x + r[d], ny = y + r[d + 1];
    if (nx < 0 || ny < 0 || nx >= width || ny >= height ||
        raster[size_t(ny) * size_t(width) + size_t(nx)] != kLine)
        return false;
    if (nx == startX && ny == startY)
        return true;
    const bool straight = history[0] == history[3] && history[1] == history[4] && history[2] == history[5];
    const bool backAndForth = history[3] == history[1] && history[2] == history[0];
    if (!straight && !backAndForth && history[0] != history[1])
        contour.points.emplace_back(float(x) + hr[d], float(y) + hr[d + 1]);
    x = nx;
    y = ny;
    for (int k = 5; k > 0; --k)
        history[k] = history[k - 1];
    history[0] = (d + 10) % 16;
    return false;
}

void SR3Dslice::fill(std::vector<uint32_t>& raster, uint32_t rasterWidth, uint32_t rasterHeight, uint32_t value,
                     uint32_t boundary)
{
    if (size_t(rasterWidth) * rasterHeight > raster.size())
        return;
    for (uint32_t y = 0; y < rasterHeight; ++y) {
        uint32_t* row = raster.data() + size_t(y) * rasterWidth;
        // A run of boundary pixels is one crossing; only empty pixels inside are filled.
        bool inside = false;
        for (uint32_t x = 0; x < rasterWidth; ++x) {
            if (row[x] == boundary) {
                if (x == 0 || row[x - 1] != boundary)
                    inside = !inside;
                continue;
            }
            if (inside && row[x] == kEmpty)
                row[x] = value;
        }
        // A row that ends inside crossed an open outline: take its filling back.
        if (inside) {
            for (uint32_t x = rasterWidth; x-- > 0 && row[x] != boundary;)
                if (row[x] == value)
                    row[x] = kEmpty;
        }
    }
}

void SR3Dslice::cleanMesh(const std::vector<CIwFVec3>& vertices, std::vector<int>& indices, uint32_t count)
{
    const size_t usable = std::min<size_t>(count, indices.size()) / 3 * 3;
    for (size_t t = 0; t < usable; t += 3) {
        const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a < 0 || b < 0 || c < 0 || size_t(a) >= vertices.size() || size_t(b) >= vertices.size() ||
            size_t(c) >= vertices.size())
            continue;
        if (vertices[size_t(a)] == vertices[size_t(b)] || vertices[size_t(b)] == vertices[size_t(c)] ||
            vertices[size_t(a)] == vertices[size_t(c)])
            indices[t] = -1;
    }
}

int SR3Dslice::addMapPoint(std::vector<std::vector<int>>& nodes, std::vector<uint32_t>& map,
                           std::vector<uint32_t>& touched, uint32_t cell, int value)
{
    if (cell < map.size() && map[cell] > 0) {
        const int node = int(map[cell]) - 1;
        nodes[size_t(node)].push_back(value);
        return node;
    }
    nodes.push_back({ int(cell), value });
    if (cell < map.size()) {
        map[cell] = uint32_t(nodes.size());
        touched.push_back(cell);
    }
    return int(nodes.size()) - 1;
}

void SR3Dslice::sliceMesh(std::vector<LinearPath>& paths, float thickness, std::vector<CIwFVec3>& vertices,
                          std::vector<uint32_t>& indices, uint32_t count, float scale)
{
    indexCount = count;
    if (count == 0 || !(scale > 0.0f) || !std::isfinite(scale))
        return;
    std::vector<CIwFVec3> scaled(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        scaled[i] = vertices[i] * scale;
    const Box3 box = boxOf(scaled);
    if (box.empty() || box.max.y < 0.0f)
        return;
    // Cells start at the box's corner, whatever the mesh's placement; a point rounds to at most
    // the extent's nearest whole number, so the map is one cell larger than that.
    const CIwFVec2 shift(-box.min.x, -box.min.z);
    const float columnsF = std::floor(box.max.x - box.min.x + 0.5f) + 1.0f;
    const float rowsF = std::floor(box.max.z - box.min.z + 0.5f) + 1.0f;
    if (!(columnsF * rowsF <= float(kMaxRasterPixels))) {
        SDL_Log("Slicing refused: a cell map of %g x %g cells", double(columnsF), double(rowsF));
        return;
    }
    int layers = 0, first = 0;
    if (!layerRange(box, scale * thickness, layers, first))
        return;
    const uint32_t columns = uint32_t(columnsF);
    paths.clear();
    paths.resize(size_t(layers));

    const size_t usable = std::min<size_t>(count, indices.size()) / 3 * 3;
    std::vector<int> cleaned(indices.begin(), indices.begin() + long(usable));
    for (int& i : cleaned)
        i = i < 0 ? -1 : i;
    cleanMesh(scaled, cleaned, uint32_t(usable));
    std::vector<std::vector<int>> segments(static_cast<size_t>(layers));
    forEachSection(scaled, indices, usable, layers, scale * thickness, &cleaned, [&](int i, CIwFVec2 p0, CIwFVec2 p1) {
        if (!std::isfinite(p0.x) || !std::isfinite(p0.y) || !std::isfinite(p1.x) || !std::isfinite(p1.y))
            return;
        const int cells[4] = { int(std::lround(p0.x + shift.x)), int(std::lround(p0.y + shift.y)),
                               int(std::lround(p1.x + shift.x)), int(std::lround(p1.y + shift.y)) };
        if (cells[0] != cells[2] || cells[1] != cells[3])
            segments[size_t(i)].insert(segments[size_t(i)].end(), cells, cells + 4);
    });

    std::vector<uint32_t> map(size_t(columnsF) * size_t(rowsF), 0);
    std::vector<uint32_t> touched;
    std::vector<std::vector<int>> nodes;
    for (int i = first; i < layers; ++i) {
        // Link the segments' end cells: each node lists the nodes it joins.
        nodes.clear();
        const std::vector<int>& layer = segments[size_t(i)];
        for (size_t k = 0; k + 3 < layer.size(); k += 4) {
            const uint32_t from = uint32_t(layer[k + 1]) * columns + uint32_t(layer[k]);
            const uint32_t to = uint32_t(layer[k + 3]) * columns + uint32_t(layer[k + 2]);
            const int start = addMapPoint(nodes, map, touched, from, -1);
            const int end = addMapPoint(nodes, map, touched, to, start);
            nodes[size_t(start)].back() = end;
        }
        for (uint32_t cell : touched)
            map[cell] = 0;
        touched.clear();
        // Follow the links from every node not yet reached; at a node of more than two links the
        // first link not yet followed wins.
        std::vector<bool> reached(nodes.size(), false);
        for (size_t startNode = 0; startNode < nodes.size(); ++startNode) {
            LinearContour contour;
            for (int node = int(startNode); node >= 0 && !reached[size_t(node)];) {
                reached[size_t(node)] = true;
                const uint32_t cell = uint32_t(nodes[size_t(node)][0]);
                contour.points.emplace_back((float(cell % columns) - shift.x) / scale,
                                            (float(cell / columns) - shift.y) / scale);
                int next = -1;
                for (size_t l = 1; l < nodes[size_t(node)].size(); ++l) {
                    const int candidate = nodes[size_t(node)][l];
                    if (candidate >= 0 && !reached[size_t(candidate)]) {
                        next = candidate;
                        break;
                    }
                }
                node = next;
            }
            if (!contour.points.empty())
                paths[size_t(i)].contours.push_back(std::move(contour));
        }
    }
}
