// The SVG reader against an independent renderer: rsvg-convert draws each file with black fill
// and no stroke; the reader's paths are rasterised here with the file's fill rule; the two masks
// must overlap with an intersection over union of at least 0.98.
#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "designformats/svg/SVGHelper.h"
#include "designformats/svg/SVGNumbers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

// Each drawing goes through two routes to a mask of equal size, and the masks are compared. One
// route has rsvg-convert write a PNG whose alpha is thresholded. The other parses the file with
// SVGHelper, flattens the curves into edges and fills them by scan lines. userSize ties the two
// together: it gives the scale at which a user unit covers the same pixels in both. The second
// test needs no renderer and compares the reader with itself on rewritten text. This variable is
// the environment handed to the started program.
extern char** environ;

namespace {

// Icons of the Adwaita theme (package adwaita-icon-theme), chosen for arcs, quadratic and smooth
// segments, even-odd fills and groups.
const char* const kIcons[] = {
    "actions/document-page-setup-symbolic.svg",
    "apps/help-contents-symbolic.svg",
    "categories/applications-engineering-symbolic.svg",
    "devices/input-dialpad-symbolic.svg",
    "devices/input-mouse-symbolic.svg",
    "emotes/face-glasses-symbolic.svg",
    "emotes/face-sick-symbolic.svg",
    "legacy/help-contents-symbolic.svg",
    "legacy/preferences-desktop-keyboard-shortcuts-symbolic.svg",
    "legacy/preferences-desktop-screensaver-symbolic.svg",
    "legacy/text-editor-symbolic.svg",
    "legacy/web-browser-symbolic.svg",
    "status/bluetooth-acquiring-symbolic.svg",
    "status/image-missing-symbolic.svg",
    "ui/list-drag-handle-symbolic.svg",
    "places/folder-symbolic.svg",
    "places/user-home-symbolic.svg",
};

// Reference drawings of Debian's librsvg2-tests whose features the reader supports (no text,
// clips, masks or percentages): small arcs, reflections after zero-length segments, negative
// corner radii, duplicate ids, comments inside styles.
const char* const kRendererTests[] = {
    "reftests/bugs/372-small-arcs.svg",
    "reftests/bugs/718-rect-negative-rx-ry.svg",
    "reftests/bugs/738367.svg",
    "reftests/bugs/181-inheritable-attrs-in-svg.svg",
    "reftests/duplicate-id.svg",
    "reftests/specificity.svg",
    "reftests/style-with-xml-comments.svg",
    "primitive_geometries/rect.svg",
};

constexpr double kMinimumIoU = 0.98;
constexpr int kTargetSize = 512;  // pixels of the longer side of both renderings

// One byte a pixel, row after row, so pixel (x, y) is at y * width + x. A mask with no bytes means
// that the image could not be loaded.
struct Mask {
    int width { 0 };
    int height { 0 };
    std::vector<unsigned char> on;
};

// Binary mode keeps line ends as they are, which the line end test depends on. A file that cannot
// be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the program's exit status, or -1 when it could not be started or did not end by itself, so
// 0 is the one value that means success.
int run(const std::vector<std::string>& args)
{
    // The pointers lead into the strings of args, which stay in place until the call returns; the
    // list must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    // Waiting here ensures the output file is finished before the caller loads it.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Mask loadAlpha(const std::string& png)
{
    Mask mask;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded)
        return mask;
    // In this format a little-endian machine stores the bytes as R, G, B, A, which puts alpha at
    // offset 3 of each pixel.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba)
        return mask;
    mask.width = rgba->w;
    mask.height = rgba->h;
    mask.on.resize(static_cast<std::size_t>(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y) {
        // Rows are stepped by pitch because a surface may pad them beyond width * 4 bytes.
        const auto* row = static_cast<const unsigned char*>(rgba->pixels) + y * rgba->pitch;
        // A pixel is on when it is at least about half covered, which matches the test of pixel
        // centres in rasterise. Colour is not needed, since the style sheet makes every fill
        // black.
        for (int x = 0; x < mask.width; ++x)
            mask.on[y * mask.width + x] = row[x * 4 + 3] >= 128;
    }
    SDL_FreeSurface(rgba);
    return mask;
}

// The direction from a to b matters: the non-zero rule counts downward and upward edges with
// opposite signs.
struct Edge {
    CIwFVec2 a;
    CIwFVec2 b;
};

// Every contour flattened and closed, as a fill closes it.
std::vector<Edge> edgesOf(const std::vector<BezierPath>& paths, float zoom)
{
    std::vector<Edge> edges;
    for (const BezierPath& path : paths) {
        for (const BezierContour& c : path.contours) {
            const std::size_t n = c.anchors.size();
            if (n < 2)
                continue;
            std::vector<CIwFVec2> points;
            // A closed contour has one more segment, from the last anchor back to the first. With
            // 4 anchors that is 4 segments instead of 3.
            const std::size_t segments = c.closed ? n : n - 1;
            for (std::size_t i = 0; i < segments; ++i) {
                const std::size_t j = (i + 1) % n;
                const CIwFVec2 p0 = c.anchors[i];
                // The reader hands out handles as offsets, so each is added to its own anchor to
                // get the control point.
                const CIwFVec2 p1 = p0 + c.outHandles[i];
                const CIwFVec2 p3 = c.anchors[j];
                const CIwFVec2 p2 = p3 + c.inHandles[j];
                // t stops at 31/32 because the end of a segment is the first point of the next
                // one.
                for (int k = 0; k < 32; ++k) {
                    const float t = k / 32.0f;
                    const float u = 1 - t;
                    points.push_back((p0 * (u * u * u) + p1 * (3 * t * u * u) + p2 * (3 * t * t * u) + p3 * (t * t * t)) * zoom);
                }
            }
            // An open contour has no next segment to supply its last anchor, so it is added here.
            if (!c.closed)
                points.push_back(c.anchors.back() * zoom);
            // The modulo joins the last point to the first, which closes open contours as well.
            for (std::size_t i = 0; i < points.size(); ++i)
                edges.push_back({ points[i], points[(i + 1) % points.size()] });
        }
    }
    return edges;
}

// Pixel centres inside the edges, by the even-odd or the non-zero rule.
Mask rasterise(const std::vector<Edge>& edges, int width, int height, bool evenOdd)
{
    Mask mask { width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height) };
    for (int y = 0; y < height; ++y) {
        const float cy = y + 0.5f;
        std::vector<std::pair<float, int>> crossings;
        for (const Edge& e : edges) {
            // An edge counts when just one end is at or above the scan line. A corner exactly on
            // the line is so counted once, not twice: at 2.5, an edge from 0 to 2.5 is skipped and
            // the next, from 2.5 to 5, is taken. Level edges are skipped too, which keeps the
            // division below from dividing by 0.
            if ((e.a.y <= cy) == (e.b.y <= cy))
                continue;
            const float x = e.a.x + (cy - e.a.y) / (e.b.y - e.a.y) * (e.b.x - e.a.x);
            crossings.push_back({ x, e.b.y > e.a.y ? 1 : -1 });
        }
        // The spans between neighbouring crossings are only meaningful from left to right.
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            // Even-odd counts crossings, non-zero adds directions. Two nested contours that run
            // the same way reach 2 in the middle: a hole for even-odd, filled for non-zero.
            winding += evenOdd ? 1 : crossings[i].second;
            const bool inside = evenOdd ? (winding % 2) != 0 : winding != 0;
            if (!inside)
                continue;
            // A pixel belongs to the span when its centre does. Crossings at 1.2 and 4.0 give from
            // = 1 and to = 3, the centres 1.5 to 3.5. A centre on the right end is left to the
            // next span, and both ends are clamped to the mask.
            const int from = std::max(0, static_cast<int>(std::ceil(crossings[i].first - 0.5f)));
            const int to = std::min(width - 1, static_cast<int>(std::ceil(crossings[i + 1].first - 0.5f)) - 1);
            for (int x = from; x <= to; ++x)
                mask.on[y * width + x] = 1;
        }
    }
    return mask;
}

// Both masks must have the same size, as the index runs over the first. Two empty masks count as
// equal. With 95 pixels shared and 100 set in either, the result is 0.95.
double intersectionOverUnion(const Mask& a, const Mask& b)
{
    std::size_t both = 0;
    std::size_t either = 0;
    for (std::size_t i = 0; i < a.on.size(); ++i) {
        both += a.on[i] && b.on[i];
        either += a.on[i] || b.on[i];
    }
    return either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
}

// The size of the drawing in user units: the viewBox when it starts at (0, 0), else a width and
// height in pixels. The renderer is then asked for exactly that size (times the zoom), so one user
// unit is one pixel before zooming, as the reader's output is.
bool userSize(const std::string& text, float& width, float& height)
{
    const std::size_t root = text.find("<svg");
    if (root == std::string::npos)
        return false;
    const std::string tag = text.substr(root, text.find('>', root) - root);
    // The white space before the name keeps width from matching inside stroke-width. The 3 skips
    // that character, the equals sign and the opening quote. An attribute that is not found gives
    // an empty string.
    const auto attribute = [&](const std::string& name) {
        for (const char* before : { " ", "\n", "\t" }) {
            const std::size_t at = tag.find(before + name + "=\"");
            if (at != std::string::npos) {
                const std::size_t start = at + name.size() + 3;
                return tag.substr(start, tag.find('"', start) - start);
            }
        }
        return std::string();
    };
    const std::vector<float> box = svgnumbers::numberList(attribute("viewBox"));
    // A viewBox decides alone once it holds numbers: if it starts elsewhere than (0, 0), the
    // drawing is refused, even when width and height are usable.
    if (!box.empty()) {
        width = box.size() == 4 ? box[2] : 0;
        height = box.size() == 4 ? box[3] : 0;
        return box.size() == 4 && box[0] == 0 && box[1] == 0 && width > 0 && height > 0;
    }
    const auto pixels = [&](const std::string& name, float& value) {
        const std::string text = attribute(name);
        std::size_t end = 0;
        // The number must be followed by nothing or by px: 16 and 16px pass, while 16mm does not.
        return svgnumbers::scanNumber(text, end, value) && (end == text.size() || text.substr(end) == "px");
    };
    return pixels("width", width) && pixels("height", height) && width > 0 && height > 0;
}

struct Comparison {
    double iou { 0 };
    std::string error;
};

Comparison compare(const std::string& file, const t3dtest::TempDir& dir)
{
    const std::string text = readText(file);
    float width = 0;
    float height = 0;
    if (!userSize(text, width, height))
        return { 0, "the drawing has no size in user units" };
    // A drawing of 200 by 100 gets a zoom of 2.56 and renders at 512 by 256.
    const float zoom = kTargetSize / std::max(width, height);
    const int pixelsWide = static_cast<int>(std::lround(width * zoom));
    const int pixelsHigh = static_cast<int>(std::lround(height * zoom));
    const std::string png = dir.file("rendered.png");
    const std::string css = dir.write("black.css",
        "* { fill: #000 !important; fill-opacity: 1 !important; stroke: none !important; opacity: 1 !important; }\n");
    // The PNG has the same name for every file, so a failed run must end the comparison here;
    // otherwise the picture of an earlier file could be compared.
    if (run({ "rsvg-convert", "-s", css, "-w", std::to_string(pixelsWide), "-h", std::to_string(pixelsHigh), "-o", png, file }) != 0)
        return { 0, "rsvg-convert failed" };
    const Mask reference = loadAlpha(png);
    if (reference.on.empty())
        return { 0, "cannot load the rendering" };

    SVGHelper reader(file);
    std::vector<BezierPath> paths;
    reader.parse(paths);
    // The word anywhere in the file sets the rule for all of its paths.
    const bool evenOdd = text.find("evenodd") != std::string::npos;
    // The paths do not tell which came from one element: the subpaths of one path element fill
    // together (a letter's hole), while separate elements are painted one over the other. Both
    // readings are tried; wrong geometry fails under either.
    const Mask together = rasterise(edgesOf(paths, zoom), reference.width, reference.height, evenOdd);
    Mask apart { reference.width, reference.height, std::vector<unsigned char>(reference.on.size()) };
    for (const BezierPath& path : paths) {
        // Filled alone, a path cannot cancel another: two overlapping shapes under even-odd leave
        // a gap in the joint mask, but stay filled here because the masks are merged with or.
        const Mask one = rasterise(edgesOf({ path }, zoom), reference.width, reference.height, evenOdd);
        for (std::size_t i = 0; i < one.on.size(); ++i)
            apart.on[i] = apart.on[i] || one.on[i];
    }
    return { std::max(intersectionOverUnion(reference, together), intersectionOverUnion(reference, apart)), {} };
}

std::vector<std::string> corpus()
{
    std::vector<std::string> files;
    // The variable replaces the built-in list with paths separated by colons. Set but empty, it
    // gives no files, and the loops of both tests then do nothing.
    if (const char* listed = std::getenv("T3D_SVG_RENDER_FILES")) {
        std::istringstream in(listed);
        for (std::string f; std::getline(in, f, ':');)
            files.push_back(f);
        return files;
    }
    for (const char* name : { "shapes.svg", "transforms.svg", "paths.svg", "use.svg" })
        files.push_back(t3dtest::fixture(std::string("designformats/svg/") + name));
    for (const char* icon : kIcons)
        files.push_back(std::string("/usr/share/icons/Adwaita/scalable/") + icon);
    for (const char* test : kRendererTests)
        files.push_back(std::string("/usr/libexec/installed-tests/RSVG/fixtures/") + test);
    return files;
}

}  // namespace

TEST(designformats_svg_render, matchesAnIndependentRenderer)
{
    if (!t3dtest::haveProgram("rsvg-convert"))
        T3D_SKIP_WITHOUT_TOOL("rsvg-convert is not installed");
    t3dtest::TempDir dir;
    for (const std::string& file : corpus()) {
        SCOPED_TRACE(file);
        const Comparison c = compare(file, dir);
        // These checks do not stop the test, so each file is still measured after one fails. A
        // comparison that ends with an error has a score of 0 and fails the next check as well.
        EXPECT_TRUE(c.error.empty()) << c.error;
        EXPECT_GE(c.iou, kMinimumIoU);
        std::printf("%.4f %s\n", c.iou, file.c_str());
    }
}

// The same drawing with CR LF line ends, and with lines broken after every tag name, gives the
// same paths.
TEST(designformats_svg_render, lineEndsDoNotChangeThePaths)
{
    t3dtest::TempDir dir;
    for (const std::string& file : corpus()) {
        SCOPED_TRACE(file);
        std::string text = readText(file);
        std::string crlf;
        for (char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        std::string broken;
        for (std::size_t i = 0; i < crlf.size(); ++i) {
            broken += crlf[i];
            // Only a letter after the bracket marks a start tag, so end tags, comments and the XML
            // declaration stay whole. The inner loop copies the name and moves i past it, and the
            // break follows: <path d= becomes <path, CR LF, then d= after its space.
            if (crlf[i] == '<' && i + 1 < crlf.size() && std::isalpha(static_cast<unsigned char>(crlf[i + 1]))) {
                while (i + 1 < crlf.size() && std::isalnum(static_cast<unsigned char>(crlf[i + 1])))
                    broken += crlf[++i];
                broken += "\r\n";
            }
        }
        std::vector<BezierPath> original;
        SVGHelper(file).parse(original);
        // Without this, a file that cannot be read would pass, as empty lists are equal.
        ASSERT_FALSE(original.empty());
        for (const std::string& variant : { crlf, broken }) {
            std::vector<BezierPath> paths;
            // Both variants use one file name, so each is parsed before the next is written.
            SVGHelper(dir.write("variant.svg", variant)).parse(paths);
            ASSERT_EQ(paths.size(), original.size());
            for (std::size_t i = 0; i < paths.size(); ++i) {
                ASSERT_EQ(paths[i].contours.size(), original[i].contours.size());
                if (!paths[i].contours.empty()) {
                    // The anchors must be exactly equal, with no tolerance, because the same
                    // digits are read in each variant. Paths without contours are compared by
                    // their count alone.
                    EXPECT_EQ(paths[i].contours[0].anchors, original[i].contours[0].anchors);
                }
            }
        }
    }
}
