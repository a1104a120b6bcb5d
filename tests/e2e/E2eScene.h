#pragma once

// What the end-to-end roads check in the files the application writes and on the screen it shows.
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "tests/support/AppSession.h"

namespace e2etest {

// A scene file as the reader sees it: its top-level models' boxes and its errors.
struct SavedScene {
    std::vector<bbox3d> boxes;
    std::vector<std::string> errors;
    int meshModels { 0 };
    int groupModels { 0 };
};

// The files of a folder whose names end with suffix.
inline std::vector<std::string> filesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}


inline SavedScene readScene(const std::string& path)
{
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string profile;
    Y3Dfile reader;
    reader.Y3Dimport(path, &pool, group, profile, 0);
    SavedScene scene;
    scene.errors = reader.errors;
    CIwFMat identity;
    for (auto& model : group.models) {
        if (model.deleted)
            continue;
        bbox3d box;
        model.calcBBoxFromMeshes(&pool, box, identity);
        scene.boxes.push_back(box);
        if (model.isGroup())
            ++scene.groupModels;
        else
            ++scene.meshModels;
    }
    return scene;
}

// The blue of the models the scene shows (selected or not), not the teal bed and grid.
inline bool modelBlue(const t3dtest::ScreenImage::Rgb& p)
{
    return p[2] > 170 && p[0] < 110 && p[1] > 90 && p[1] < 190 && p[2] - p[1] > 40;
}

// The part of the main window where the 3D view shows the bed: below the menu, tool and tab bars,
// above the dynamic tool bar, right of the left tool bar. The mode buttons share the models' blue.
inline t3dtest::WindowBox bedArea(const t3dtest::WindowBox& window)
{
    return { window.x + 70, window.y + 120, window.w - 100, window.h - 170 };
}

// Where the models are on the screen: the centre of their blue pixels over the bed, and how many
// there are.
struct BlueSpot {
    int pixels { 0 };
    double x { 0 }, y { 0 };
    // Where a user takes hold of the model: the middle of its lower half, the face turned to the
    // viewer. The middle of the whole spot lies on the selection's edge line, where a handle
    // stands, and a press there takes the handle instead of the model.
    double grabX { 0 }, grabY { 0 };
};

inline BlueSpot blueSpot(const t3dtest::ScreenImage& shot, const t3dtest::WindowBox& window)
{
    const t3dtest::WindowBox area = bedArea(window);
    BlueSpot spot;
    double sx = 0, sy = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
            if (modelBlue(shot.at(x, y))) {
                ++spot.pixels;
                sx += x;
                sy += y;
            }
    if (spot.pixels == 0)
        return spot;
    spot.x = sx / spot.pixels;
    spot.y = sy / spot.pixels;
    int lower = 0;
    double gx = 0, gy = 0;
    for (int y = static_cast<int>(spot.y) + 1; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x)
            if (modelBlue(shot.at(x, y))) {
                ++lower;
                gx += x;
                gy += y;
            }
    spot.grabX = lower > 0 ? gx / lower : spot.x;
    spot.grabY = lower > 0 ? gy / lower : spot.y;
    return spot;
}

// A place in the main window, from its top-left corner.
struct WindowPlace {
    int x, y;
};

// The left tool bar's buttons and their pop-outs' items, as the main UI file lays them out in the
// window's first size.
inline constexpr WindowPlace kShapesButton { 36, 389 };
inline constexpr WindowPlace kCubeInPopOut { 75, 396 };
inline constexpr WindowPlace kCylinderInPopOut { 140, 396 };
inline constexpr WindowPlace kBooleanButton { 36, 421 };
inline constexpr WindowPlace kDifferenceInPopOut { 107, 428 };

// The menu bar's File title and its "Save to library…" row, from the main window's top-left; in
// the save window, from its top-left corner, the name field and the save and cancel buttons.
inline constexpr WindowPlace kFileMenu { 26, 14 };
inline constexpr WindowPlace kSaveToLibraryInFileMenu { 84, 251 };
inline constexpr const char* kSaveWindowTitle = "Save to library";
inline constexpr WindowPlace kNameField { 239, 433 };
inline constexpr WindowPlace kSaveButton { 419, 485 };
inline constexpr WindowPlace kCancelButton { 339, 485 };

inline void clickInWindow(t3dtest::AppSession& app, WindowPlace place)
{
    const t3dtest::WindowBox w = app.mainWindow();
    app.click(w.x + place.x, w.y + place.y);
}

inline BlueSpot modelsOnScreen(t3dtest::AppSession& app)
{
    return blueSpot(t3dtest::ScreenImage::grab(), app.mainWindow());
}

// Opens a pop-out of the left tool bar and waits until its item is drawn.
inline bool openPopOut(t3dtest::AppSession& app, WindowPlace button, WindowPlace item)
{
    clickInWindow(app, button);
    return t3dtest::waitUntil(
        [&] {
            const t3dtest::WindowBox w = app.mainWindow();
            const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
            const int x = w.x + item.x, y = w.y + item.y;
            return shot.count(x - 12, y - 12, x + 12, y + 12, [](const auto& p) { return p[0] + p[1] + p[2] < 200; }) > 15;
        },
        10000, 100);
}

// Adds a shape from the shapes pop-out and waits until the models' blue on the screen grew by
// more than minPixels.
inline bool addShape(t3dtest::AppSession& app, WindowPlace shape, int minPixels)
{
    if (!openPopOut(app, kShapesButton, shape))
        return false;
    const BlueSpot before = modelsOnScreen(app);
    clickInWindow(app, shape);
    const bool grew = t3dtest::waitUntil([&] { return modelsOnScreen(app).pixels - before.pixels > minPixels; }, 20000, 100);
    app.waitForStillScreen();
    return grew;
}

// A place in the main window counted from its top-right corner (dx leftwards), as the side
// panel is laid out whatever the window's width.
struct FromRight {
    int dx, y;
};

inline void clickFromRight(t3dtest::AppSession& app, FromRight place)
{
    const t3dtest::WindowBox w = app.mainWindow();
    app.click(w.x + w.w - place.dx, w.y + place.y);
}

// Clicks a text field, selects what it holds and types over it.
inline void typeInto(t3dtest::AppSession& app, int x, int y, const std::string& text)
{
    app.click(x, y);
    t3dtest::xdotool({ "key", "ctrl+a" });
    t3dtest::xdotool({ "type", "--delay", "30", text });
}

// The side panel's sign-in form.
inline constexpr FromRight kEmailField { 144, 184 };
inline constexpr FromRight kPasswordField { 144, 220 };
inline constexpr FromRight kSignInButton { 144, 289 };

// Signs in from the side panel's form.
inline void signInFromSidePanel(t3dtest::AppSession& app, const std::string& email, const std::string& password)
{
    const t3dtest::WindowBox w = app.mainWindow();
    typeInto(app, w.x + w.w - kEmailField.dx, w.y + kEmailField.y, email);
    typeInto(app, w.x + w.w - kPasswordField.dx, w.y + kPasswordField.y, password);
    clickFromRight(app, kSignInButton);
}

// A double click of the left button where the pointer is moved to.
inline void doubleClickAt(t3dtest::AppSession& app, int x, int y)
{
    app.moveTo(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    t3dtest::xdotool({ "click", "--repeat", "2", "--delay", "90", "1" });
}

// Opens the folder at that place of a library page (the side panel, or a window's folder picker)
// with a double click; false when no folder opened. On a loaded machine the application may
// take the two clicks as single ones, a pump of its events apart, or the page may still be
// filling: the double click is made again, as a user would, until the page says it opened one.
// A double click that opened nothing leaves a screenshot and says which window it reached and
// how the windows lie, bottom to top, for the run's output.
inline bool openFolderAt(t3dtest::AppSession& app, int x, int y)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        app.logWatch().poll();
        const int from = static_cast<int>(app.logWatch().size());
        doubleClickAt(app, x, y);
        if (app.waitForLogPrefix("The library page opened the folder ", 30000, from))
            return true;
        std::string windows;
        for (const auto& [title, box] : app.visibleWindows())
            windows += " \"" + title + "\" at " + std::to_string(box.x) + "," + std::to_string(box.y) + " "
                + std::to_string(box.w) + "x" + std::to_string(box.h) + ";";
        std::cerr << "The double click at " << x << "," << y << " opened no folder. It reached the window \""
                  << app.windowUnderPointer() << "\"; the windows, bottom to top:" << windows << " Screenshot: "
                  << app.screenshot("openfolder_missed_" + std::to_string(attempt)) << "\n";
    }
    return false;
}

// The run gives itself 2.5 s after the desktop's request before it ends the process itself; on a
// loaded machine the process may take longer to be gone, so a test waits on the end itself, well
// past that budget, and records how long it took instead of holding the machine to a clock.
constexpr int kDesktopPatienceMs = 30000;

// Sends the signal and waits for the run to end; its exit status (-1 when it had to be killed
// after the desktop's patience) and how long it took.
struct Ending {
    int status { -1 };
    long long ms { 0 };
};

inline Ending endBySignal(t3dtest::AppSession& app, int signal)
{
    Ending ending;
    const pid_t pid = app.process();
    if (pid <= 0)
        return ending;
    const auto asked = t3dtest::Clock::now();
    kill(pid, signal);
    ending.status = t3dtest::waitForExit(pid, kDesktopPatienceMs);
    ending.ms = std::chrono::duration_cast<std::chrono::milliseconds>(t3dtest::Clock::now() - asked).count();
    app.running();
    return ending;
}

}  // namespace e2etest
