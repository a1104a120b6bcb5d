/*
 * Pins down the exact text and bytes that GPGL produces for moves, lines, clipping, the document
 * header and whole paths. Coordinates are multiplied by 20, cut to integers and written y before
 * x, so the point (1, 2) becomes 40,20. A GPGL object carries its position and current line form
 * from call to call, which is why some tests clear output yet keep using the same object. The
 * constructor takes relative from the working folder, so tests that depend on it set it
 * themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "designformats/trazio/GPGL.h"
#include "geometry2d/BezierPath.h"

namespace {

// A std::string rather than a char, so that a literal + ETX joins text instead of doing pointer
// arithmetic.
const std::string ETX = "\x03";

GPGL writer(bool relative, bool binary = false)
{
    GPGL g;
    g.relative = relative;
    g.binary = binary;
    return g;
}

BezierContour trazioGpglSquare(float x, float y, float side)
{
    BezierContour c;
    c.addPoint({ x, y });
    c.addPoint({ x + side, y });
    c.addPoint({ x + side, y + side });
    c.addPoint({ x, y + side });
    c.closed = 1;
    return c;
}

// Takes ints because values above 127, such as 244, would be a narrowing error in a list of signed
// chars.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) {
        s += static_cast<char>(v);
    }
    return s;
}

}  // namespace

TEST(designformats_trazio_gpgl, AbsoluteMoveThenDraw)
{
    GPGL g = writer(false);
    g.gmove(1, 2);
    g.gline(3, 4);
    EXPECT_EQ(g.output, "M40,20" + ETX + "D40,20,80,60");
}

TEST(designformats_trazio_gpgl, RelativeMoveThenDraw)
{
    GPGL g = writer(true);
    g.gmove(1, 2);
    // The relative form starts with 0,0 and then gives the step, (4 - 2) * 20 and (3 - 1) * 20,
    // instead of repeating the start point.
    g.gline(3, 4);
    EXPECT_EQ(g.output, "M40,20" + ETX + "E0,0,40,40");
}

TEST(designformats_trazio_gpgl, NegativeCoordinatesTruncateTowardZero)
{
    GPGL g = writer(false);
    // -0.07 * 20 is -1.4, which becomes -1; rounding down would give -2.
    g.gline(-0.07f, 0);
    EXPECT_EQ(g.output, ",0,-1");
}

TEST(designformats_trazio_gpgl, BinaryFormsGrowWithTheStep)
{
    GPGL g = writer(true, true);
    g.gline(5.0f, -2.5f);  // dx 100, dy -50
    // The shortest form holds one byte per axis, y first, each with 144 added: -50 + 144 = 94 and
    // 100 + 144 = 244. A step of 200 would need 344, so the next line has to change form.
    EXPECT_EQ(g.output, "BE1" + bytes({ 94, 244 }));
    g.output.clear();
    g.gline(15.0f, -2.5f);  // dx 200, dy 0
    EXPECT_EQ(g.output, ETX + "BE2" + bytes({ 140, 208, 157 }));
    g.output.clear();
    g.gline(115.0f, -2.5f);  // dx 2000
    ASSERT_EQ(g.output.size(), 1u + 3u + 5u);
    EXPECT_EQ(g.output.substr(0, 4), ETX + "BE3");
    // Absolute target (2300, -50): r = 2300 * 750964 - 50 - 1494001406 modulo 2^32.
    const uint32_t r = 2300u * 750964u + static_cast<uint32_t>(-50) - 1494001406u;
    // The five bytes are base-224 digits, lowest first, each with 32 added. Here r is 233215744,
    // whose remainder by 224 is 160, so this byte is 192.
    EXPECT_EQ(static_cast<unsigned char>(g.output[4]), r % 224 + 32);
    // 0x960FFFFF is 224^4 - 1, so the fifth digit is 1 above it and 0 otherwise; a 32-bit value
    // cannot reach 2.
    EXPECT_EQ(static_cast<unsigned char>(g.output[8]), r > 0x960FFFFFu ? 33 : 32);
    for (char c : g.output) {
        EXPECT_NE(c, '\0');
    }
    // Staying in a form writes no new name; a move ends the binary run.
    g.output.clear();
    g.gline(115.0f, 2.5f);  // dy 100
    EXPECT_EQ(g.output, ETX + "BE1" + bytes({ 244, 144 }));
    g.output.clear();
    g.gline(115.05f, 2.5f);  // dx 1
    EXPECT_EQ(g.output, bytes({ 144, 145 }));
    g.output.clear();
    g.gmove(0, 0);
    EXPECT_EQ(g.output, ETX + "M0,0" + ETX);
}

TEST(designformats_trazio_gpgl, DocumentHeader)
{
    GPGL g;
    const std::string tail = "!5,0" + ETX + "FC0" + ETX + "body";
    // FY0 appears only when the flag is true and the FX value is 19; 18 with the flag, or 25
    // without it, gives FY1.
    EXPECT_EQ(g.documentGPGL("body", true, 18, 5, 0), "FX18,0" + ETX + "FY1" + ETX + tail);
    EXPECT_EQ(g.documentGPGL("body", true, 19, 5, 0), "FX19,0" + ETX + "FY0" + ETX + tail);
    EXPECT_EQ(g.documentGPGL("body", false, 25, 5, 1),
              "FX25,0" + ETX + "FY1" + ETX + "!5,0" + ETX + "FC18" + ETX + "body");
}

TEST(designformats_trazio_gpgl, ClippingAgainstTheBox)
{
    struct Case {
        float x0, y0, x1, y1;
        bool penUp;
        std::string expected;
    };
    const Case cases[] = {
        { -5, 1, -1, 2, false, "" },                          // entirely left
        { -5, 5, 5, 5, false, "M100,0" + ETX + "D100,0,100,100" },  // enters from the left
        { 5, 5, 15, 5, false, ",100,200" },                   // leaves to the right
        { 12, 5, 15, 6, false, "" },                          // beyond the right edge
        { 1, 1, 2, 2, true, "M20,20" + ETX + "D20,20,40,40" },  // pen up: moves first
    };
    for (const Case& c : cases) {
        GPGL g = writer(false);
        // clipDraw reads penUp to decide whether a move must come first, even for a line wholly
        // inside the box.
        g.penUp = c.penUp;
        boundingBox box({ 0, 0 }, { 10, 10 });
        g.clipDraw(c.x0, c.y0, c.x1, c.y1, box);
        EXPECT_EQ(g.output, c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST(designformats_trazio_gpgl, LeavingAndReenteringMovesAgain)
{
    GPGL g = writer(false);
    g.clipBox = boundingBox({ 0, 0 }, { 10, 10 });
    g.move({ 5, 5 });
    g.draw({ 15, 5 }, true);
    // This line runs wholly outside, so it writes nothing, but the position still advances to (15,
    // 6). The next draw then enters at x = 10, which gives the new move to 120,200.
    g.draw({ 15, 6 }, true);
    g.draw({ 5, 6 }, true);
    EXPECT_EQ(g.output, "M100,100" + ETX + "D100,100,100,200" + "M120,200" + ETX + "D120,200,120,100");
}

TEST(designformats_trazio_gpgl, InnerContourIsCutBeforeOuter)
{
    // Both insertion orders are tried, so the result cannot come from the order of the contours in
    // the path.
    for (bool innerFirst : { false, true }) {
        BezierPath path;
        if (innerFirst) {
            path.contours.push_back(trazioGpglSquare(2, 2, 2));
        }
        path.contours.push_back(trazioGpglSquare(0, 0, 10));
        if (!innerFirst) {
            path.contours.push_back(trazioGpglSquare(2, 2, 2));
        }
        GPGL g;
        const std::string out = g.path2GPGL(path, { 0, 0 }, 1.0f, boundingBox({ -100, -100 }, { 100, 100 }), false);
        EXPECT_TRUE(g.output.empty());
        // Moves are absolute in both line forms, so this search works whatever relative is. The 39
        // is one step under 2 * 20, so the string depends on the exact arithmetic in path2GPGL.
        const size_t inner = out.find("M39,40");
        const size_t outer = out.find("M0,0");
        ASSERT_NE(inner, std::string::npos) << out;
        ASSERT_NE(outer, std::string::npos) << out;
        EXPECT_LT(inner, outer);
    }
}

TEST(designformats_trazio_gpgl, SideBySideContoursCutLeftFirst)
{
    BezierPath path;
    path.contours.push_back(trazioGpglSquare(20, 0, 5));
    path.contours.push_back(trazioGpglSquare(0, 0, 5));
    BezierContour single;
    single.addPoint({ 50, 50 });
    path.contours.push_back(single);  // under two anchors: skipped
    GPGL g;
    g.relative = false;
    const std::string out = g.path2GPGL(path, { 0, 0 }, 1.0f, boundingBox({ -100, -100 }, { 100, 100 }), false);
    const size_t left = out.find("M0,0");
    const size_t right = out.find("M0,400");
    ASSERT_NE(left, std::string::npos) << out;
    ASSERT_NE(right, std::string::npos) << out;
    EXPECT_LT(left, right);
    // The lone point at 50 would show up as 50 * 20 = 1000.
    EXPECT_EQ(out.find("1000"), std::string::npos);
}

TEST(designformats_trazio_gpgl, SwitchFileInTheWorkingFolderSelectsRelativeDraws)
{
    const auto previous = std::filesystem::current_path();
    // The process id keeps test processes running side by side out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("gpgl_switch_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    EXPECT_FALSE(GPGL().relative);
    // The temporary stream closes at the end of this statement, so the file exists before the next
    // GPGL is constructed.
    std::ofstream("GPGLrelative").put('\n');
    EXPECT_TRUE(GPGL().relative);
    // The working folder belongs to the whole process, so it is restored for later tests, and
    // before the folder is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}
