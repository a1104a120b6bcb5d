// The orientation cube in the top-right corner of the real main window, as a person sees it: a
// whole cube inside its widget, its faces told apart by their shading, each visible face carrying
// its label, and turning with the view. The screenshots go to <build>/test-output/app_orientation_cube/.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/OrientationCube.h"
#include "tests/app/MainWindowKit.h"
#include "tests/support/Contrast.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb channels(uint32_t p) { return { int(p & 0xff), int(p >> 8 & 0xff), int(p >> 16 & 0xff) }; }
int brightness(const Rgb& p) { return p[0] + p[1] + p[2]; }
int distance(const Rgb& a, const Rgb& b) { return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]); }

// What the screenshot shows inside the cube's widget.
struct CubeOnScreen {
    int left { 0 }, top { 0 }, right { 0 }, bottom { 0 };  // the widget, in window pixels
    int minX { 1 << 30 }, minY { 1 << 30 }, maxX { -1 }, maxY { -1 };  // the cube's pixels
    int pixels { 0 };
    std::vector<std::pair<int, Rgb>> rows;  // each cube pixel with its row

    // The median brightness of the face colour (not the dark labels or rims) between two rows.
    int faceBrightness(int fromY, int toY) const
    {
        std::vector<int> values;
        for (const auto& [y, p] : rows)
            if (y >= fromY && y < toY && brightness(p) > 450)
                values.push_back(brightness(p));
        if (values.empty())
            return -1;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }
    // How many label pixels (dark text) lie between two rows.
    int labelPixels(int fromY, int toY) const
    {
        int n = 0;
        for (const auto& [y, p] : rows)
            n += y >= fromY && y < toY && brightness(p) < 200;
        return n;
    }
};

CubeOnScreen look(apptest::MainWindow& w, const OrientationCube& cube, const std::string& name)
{
    const std::string folder = sui::testkit::outputDir("app_orientation_cube");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/" + name + ".png"));
    CubeOnScreen seen;
    seen.left = int(cube.screenPos.x);
    seen.top = int(cube.screenPos.y);
    seen.right = int(cube.screenPos.x + cube.size.x);
    seen.bottom = int(cube.screenPos.y + cube.size.y);
    // The 3D view's own background shows in the widget's corner, which the cube never reaches.
    const Rgb background = channels(sui::testkit::pixelAt(*w.screen, seen.left + 1, seen.top + 1));
    for (int y = seen.top; y < seen.bottom; ++y)
        for (int x = seen.left; x < seen.right; ++x) {
            const Rgb p = channels(sui::testkit::pixelAt(*w.screen, x, y));
            if (distance(p, background) <= 24)
                continue;
            ++seen.pixels;
            seen.minX = std::min(seen.minX, x);
            seen.maxX = std::max(seen.maxX, x);
            seen.minY = std::min(seen.minY, y);
            seen.maxY = std::max(seen.maxY, y);
            seen.rows.push_back({ y, p });
        }
    return seen;
}

TEST(app_orientation_cube, showsAWholeShadedCubeWithItsLabels)
{
    apptest::MainWindow w;
    auto* cube = w.widgets.findWidget<OrientationCube>("orientationCube");
    ASSERT_NE(cube, nullptr);
    ASSERT_GT(cube->size.x, 0.0f);

    // The default view looks at the front from above: the top face above the front face.
    const CubeOnScreen seen = look(w, *cube, "default_view");
    ASSERT_GT(seen.pixels, 3000) << "no cube drawn";
    EXPECT_GT(seen.minX, seen.left + 1) << "the cube is cut at the widget's left edge";
    EXPECT_LT(seen.maxX, seen.right - 2) << "the cube is cut at the widget's right edge";
    EXPECT_GT(seen.minY, seen.top + 1) << "the cube is cut at the widget's top edge";
    EXPECT_LT(seen.maxY, seen.bottom - 2) << "the cube is cut at the widget's bottom edge";
    const int middle = (seen.minY + seen.maxY) / 2;
    const int top = seen.faceBrightness(seen.minY, middle - 8);
    const int front = seen.faceBrightness(middle + 8, seen.maxY + 1);
    ASSERT_GT(top, 0);
    ASSERT_GT(front, 0);
    EXPECT_GE(std::abs(top - front), 30) << "the top and the front face are lit alike: " << top << " and " << front;
    EXPECT_GT(seen.labelPixels(seen.minY, middle), 30) << "the top face shows no label";
    EXPECT_GT(seen.labelPixels(middle, seen.maxY + 1), 30) << "the front face shows no label";

    // Turned a quarter to the side, a third face comes into view: the cube follows the view and
    // is still whole.
    w.scene().yaw += 0.6f;
    const CubeOnScreen turned = look(w, *cube, "turned_view");
    EXPECT_GT(turned.maxX - turned.minX, seen.maxX - seen.minX + 10) << "the side face does not show";
    EXPECT_GT(turned.minX, turned.left + 1);
    EXPECT_LT(turned.maxX, turned.right - 2);
}

}  // namespace

namespace {

double relativeLuminance(const Rgb& c) { return t3dtest::relativeLuminance({ c[0], c[1], c[2] }); }

double contrastRatio(const Rgb& a, const Rgb& b)
{
    return t3dtest::contrastRatio({ a[0], a[1], a[2] }, { b[0], b[1], b[2] });
}

// The front face as the front view shows it, straight on: its ground (the colour most of its
// middle has) and its label (the middle's pixel that stands out most from the ground).
struct FaceLook {
    Rgb ground { 0, 0, 0 };
    Rgb label { 0, 0, 0 };
};

FaceLook frontFace(apptest::MainWindow& w, const CubeOnScreen& seen)
{
    // The middle half of what differs from the view's background (the face's rim, its label,
    // the arrows beside it), every pixel of it: a light face may be as light as the view.
    const int cx = (seen.minX + seen.maxX) / 2, cy = (seen.minY + seen.maxY) / 2;
    const int rx = (seen.maxX - seen.minX) / 4, ry = (seen.maxY - seen.minY) / 4;
    std::vector<Rgb> middle;
    for (int y = cy - ry; y <= cy + ry; ++y)
        for (int x = cx - rx; x <= cx + rx; ++x)
            middle.push_back(channels(sui::testkit::pixelAt(*w.screen, x, y)));
    FaceLook look;
    if (middle.empty())
        return look;
    // The ground: the commonest colour, its channels taken to 8 levels.
    std::map<int, std::pair<int, Rgb>> counts;
    for (const Rgb& p : middle) {
        auto& slot = counts[(p[0] >> 5) << 6 | (p[1] >> 5) << 3 | (p[2] >> 5)];
        if (slot.first++ == 0)
            slot.second = p;
    }
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    look.ground = commonest->second.second;
    look.label = look.ground;
    for (const Rgb& p : middle)
        if (contrastRatio(p, look.ground) > contrastRatio(look.label, look.ground))
            look.label = p;
    return look;
}

}  // namespace

// The cube wears the theme chosen while the program runs, at once: light faces with dark labels
// in the light theme, dark faces with light labels in the dark theme, the labels at 4.5 : 1 or
// more against their face (lit as the cube's light lights it) in both.
TEST(app_orientation_cube, facesAndLabelsFollowTheThemeAndStayLegible)
{
    apptest::MainWindow w;
    auto* cube = w.widgets.findWidget<OrientationCube>("orientationCube");
    ASSERT_NE(cube, nullptr);
    for (const char* theme : { "light", "dark", "light" }) {
        SCOPED_TRACE(theme);
        w.settings->theme = theme;
        w.screen->changeTheme();
        w.scene().rotateScene(1, false);
        sui::testkit::runFor(w.fixture, 600);
        const CubeOnScreen seen = look(w, *cube, std::string("front_") + theme);
        ASSERT_GT(seen.pixels, 1000) << "no cube drawn";
        const FaceLook face = frontFace(w, seen);
        const bool dark = std::string(theme) == "dark";
        if (dark)
            EXPECT_LT(relativeLuminance(face.ground), 0.12) << "a light face in the dark theme";
        else
            EXPECT_GT(relativeLuminance(face.ground), 0.6) << "a dark face in the light theme";
        EXPECT_GE(contrastRatio(face.label, face.ground), 4.5)
            << "label " << face.label[0] << "," << face.label[1] << "," << face.label[2] << " on " << face.ground[0] << ","
            << face.ground[1] << "," << face.ground[2];
        EXPECT_EQ(relativeLuminance(face.label) > relativeLuminance(face.ground), dark) << "the labels are light on dark faces only";
    }
}
