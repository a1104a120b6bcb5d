// Cancel in the slicing dialog on the built application, with a window manager and without one:
// the slicing engine the bed started is ended (no engine left among the application's
// processes), no G-code of that bed is written afterwards, and the bed's tile no longer says it
// is being sliced.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/E2eScene.h"
#include "tests/support/StlWriter.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::ScreenImage;
using t3dtest::WindowBox;

// The slicing dialog's Cancel button, from the dialog's lower right corner.
constexpr int kCancelFromCorner[] = { 60, 37 };

// The dialog over the dimmed window: the tallest block of rows holding a long run of white,
// grown over the rows where both its side margins are white.
// Found from the pixels, as a window manager's frame moves the window away from where the X
// server reports it (and its title's white letters and edges are no such block).
WindowBox whiteDialog(const ScreenImage& shot)
{
    auto white = [&](int x, int y) {
        const auto p = shot.at(x, y);
        return p[0] >= 250 && p[1] >= 250 && p[2] >= 250;
    };
    WindowBox best, current;
    for (int y = 0; y <= shot.height; ++y) {
        int runStart = -1, bestStart = 0, bestLength = 0;
        for (int x = 0; y < shot.height && x <= shot.width; ++x) {
            if (x < shot.width && white(x, y)) {
                if (runStart < 0)
                    runStart = x;
            } else if (runStart >= 0) {
                if (x - runStart > bestLength) {
                    bestStart = runStart;
                    bestLength = x - runStart;
                }
                runStart = -1;
            }
        }
        if (bestLength >= 300) {
            if (current.h == 0)
                current = { bestStart, y, bestLength, 0 };
            current.h = y - current.y + 1;
            continue;
        }
        if (current.h > best.h)
            best = current;
        current = {};
    }
    // Rows of the title, the progress bar and the buttons break the runs: the dialog goes on up
    // and down as far as both its side margins are white.
    if (best.h > 0) {
        const int left = best.x + 3, right = best.x + best.w - 4;
        while (best.y > 0 && white(left, best.y - 1) && white(right, best.y - 1)) {
            --best.y;
            ++best.h;
        }
        while (best.y + best.h < shot.height && white(left, best.y + best.h) && white(right, best.y + best.h))
            ++best.h;
    }
    return best;
}

// A field of thin pillars: few triangles to read at start-up, but every layer holds hundreds of
// islands with walls and infill, so the engine is still at work when Cancel is pressed.
std::string writePillarField(const std::string& path, int perSide, float pitch, float side, float height)
{
    std::vector<t3dtest::StlFacet> facets;
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    for (int i = 0; i < perSide; ++i)
        for (int j = 0; j < perSide; ++j) {
            const float x = i * pitch, y = j * pitch;
            const CIwFVec3 v[8] = { { x, y, 0 }, { x + side, y, 0 }, { x + side, y + side, 0 }, { x, y + side, 0 },
                                    { x, y, height }, { x + side, y, height }, { x + side, y + side, height },
                                    { x, y + side, height } };
            for (const auto& f : faces)
                facets.push_back(t3dtest::facetOf(v[f[0]], v[f[1]], v[f[2]]));
        }
    return t3dtest::writeStlFacets(path, facets) ? path : std::string();
}

// The slicing engines running below the process: its children and their children, from /proc.
std::vector<pid_t> enginesBelow(pid_t root)
{
    std::map<pid_t, std::vector<std::pair<pid_t, std::string>>> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
            std::string stat;
            std::getline(in, stat);
            // "pid (comm) state ppid ...": the name may hold spaces and brackets, so the last ")" ends it.
            const size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
                continue;
            const pid_t parent = std::atoi(stat.c_str() + close + 4);
            children[parent].push_back({ pid, stat.substr(open + 1, close - open - 1) });
        }
        closedir(proc);
    }
    std::vector<pid_t> engines;
    std::vector<pid_t> todo { root };
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        for (const auto& [pid, name] : children[parent]) {
            if (name == "CuraEngine")
                engines.push_back(pid);
            todo.push_back(pid);
        }
    }
    return engines;
}

// The G-code files of the job folder.
std::vector<std::string> gcodeFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.find(".gcode") != std::string::npos)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The bed tile's caption, from the slicing dialog's centre (the dialog is centred on the window).
constexpr int kCaptionFromCentre[] = { -412, 302, -290, 326 };

// The caption's letters: the pixels clearly darker than the brightest of its box, so that a
// caption under the dialog's dimming and the same caption undimmed give the same marks.
std::vector<bool> captionInk(const ScreenImage& shot, const WindowBox& dialog)
{
    const int cx = dialog.centreX(), cy = dialog.centreY();
    const int left = cx + kCaptionFromCentre[0], top = cy + kCaptionFromCentre[1];
    const int right = cx + kCaptionFromCentre[2], bottom = cy + kCaptionFromCentre[3];
    int brightest = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const auto p = shot.at(x, y);
            brightest = std::max(brightest, p[0] + p[1] + p[2]);
        }
    std::vector<bool> ink;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const auto p = shot.at(x, y);
            ink.push_back(p[0] + p[1] + p[2] < brightest / 2);
        }
    return ink;
}

int differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

class PrintCancel : public t3dtest::WithAndWithoutManager {};

TEST_P(PrintCancel, cancelWhileSlicingEndsTheEngineAndWritesNoGcode)
{
    AppSession& app = *session;
    app.seedFirstStartAnswers();
    const std::string field = writePillarField(app.scratch().file("pillars.stl"), 30, 2.5f, 1.0f, 60.0f);
    ASSERT_FALSE(field.empty());
    // Under a window manager xdotool's sizes include the frame, which the drawn-window wait reads:
    // the log says when the window is up.
    ASSERT_TRUE(app.start({ field }, false) && app.waitForLog("Main window shown", 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return e2etest::modelsOnScreen(app).pixels > 400; }, 60000, 100))
        << "the pillars are not on the bed\n" << app.logText();
    app.waitForStillScreen();

    app.key("ctrl+p");
    ASSERT_TRUE(app.waitForLog("Opening slicing bar ...", 120000)) << app.logText();
    std::vector<pid_t> engines;
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !(engines = enginesBelow(app.process())).empty(); }, 120000, 20))
        << "no slicing engine was started\n" << app.logText();
    // The engine starts while the print mode is still being drawn (its beds' pictures are rendered
    // after their engines are started): the dialog and the bed's tile are waited for on the screen.
    ScreenImage slicing;
    WindowBox w;
    std::vector<bool> slicingCaption;
    ASSERT_TRUE(t3dtest::waitUntil([&] {
        slicing = ScreenImage::grab();
        w = whiteDialog(slicing);
        // The window beside the dialog is dimmed: the white block is the dialog, not a bright
        // stretch of the design screen still on show.
        if (w.w <= 300 || w.x < 20)
            return false;
        const auto beside = slicing.at(w.x - 20, w.centreY());
        if (beside[0] >= 200 || beside[1] >= 200 || beside[2] >= 200)
            return false;
        slicingCaption = captionInk(slicing, w);
        return std::count(slicingCaption.begin(), slicingCaption.end(), true) > 40;
    }, 120000, 100)) << "no slicing dialog over a bed tile's caption on the screen\n" << app.logText();
    EXPECT_FALSE(app.screenshot("printcancel_slicing" + suffix()).empty());
    ASSERT_FALSE(enginesBelow(app.process()).empty()) << "the engine ended before Cancel could be pressed";

    // Cancel, at the dialog's lower right.
    app.click(w.x + w.w - kCancelFromCorner[0], w.y + w.h - kCancelFromCorner[1]);
    ASSERT_TRUE(app.waitForLogPrefix("Slicing of print job", 30000)) << "Cancel was not taken\n" << app.logText();
    EXPECT_TRUE(app.waitForLogPrefix("The slicing engine was ended on", 30000)) << app.logText();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return enginesBelow(app.process()).empty(); }, 30000, 50))
        << "the slicing engine still runs after Cancel\n" << app.logText();
    // With no engine left nothing can write the bed's G-code any more: none is there.
    const std::string jobs = app.userFolder() + "/temp gcode files";
    const std::vector<std::string> written = gcodeFiles(jobs);
    EXPECT_TRUE(written.empty()) << written.front();
    EXPECT_EQ(app.logText().find("Finished GCode file"), std::string::npos) << app.logText();
    // The cancelled run's input and settings go with it; the bed's own file stays for a slice again.
    EXPECT_TRUE(t3dtest::waitUntil([&] {
        return e2etest::filesEndingWith(jobs, ".stl").empty() && e2etest::filesEndingWith(jobs, ".stl.json").empty();
    }, 30000, 100)) << "left after the cancel: " << e2etest::filesEndingWith(jobs, ".stl.json").size() << " settings, "
                    << e2etest::filesEndingWith(jobs, ".stl").size() << " engine inputs";
    EXPECT_EQ(e2etest::filesEndingWith(jobs, ".stl.bed").size(), 1u);

    // The tile's caption changes from "Slicing…" to what became of the bed.
    EXPECT_TRUE(t3dtest::waitUntil([&] { return differing(captionInk(ScreenImage::grab(), w), slicingCaption) > 40; }, 30000, 100))
        << "the tile still says it is being sliced\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("printcancel_cancelled" + suffix()).empty());
    app.killHard();
}

INSTANTIATE_TEST_SUITE_P(e2e_printcancel, PrintCancel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "withWindowManager" : "withoutWindowManager"; });

}  // namespace
