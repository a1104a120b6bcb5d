// The application menu of the main window: each command reaches its operation on the current
// scene, check marks follow the scene, edit commands rest in print mode, and Edit > Duplicate
// records its undo step at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "sui/Lang.h"
#include "sui/MenuBar.h"
#include "sui/MenuPanel.h"
#include "tests/app/MainWindowKit.h"
#include "tests/support/TestEnvironment.h"

using apptest::MainWindow;

namespace {

// A main window whose current tab holds one opened and selected box, so that edit and object
// commands have something to act on. The checks in the constructor are EXPECT because ASSERT
// returns from the function, which a constructor does not allow.
struct OneModel : MainWindow {
    OneModel()
    {
        const std::string path = writeObj("box.obj");
        EXPECT_TRUE(screen->openSceneFromHD(path.c_str(), true, nullptr));
        EXPECT_EQ(scene().models.getSelectedCount(), 1u);
    }
    // The item found is used without a null check, so `id` must name an item of this very menu and
    // not of one of its sub-menus.
    bool checked(sui::PopupMenu* menu, const char* id) { return menu->findItemByName(id)->isChecked(); }
};

// Runs the main window's turns (with the steps the application adds to each) until `done`
// answers true; false when a minute went by first.
bool runUntil(MainWindow& w, const std::function<bool()>& done)
{
    // The steady clock does not jump when the system time is set, so the minute is a real one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        // The limit is looked at only after `done` has answered false. A condition that already
        // holds needs no turn, and what the last turn brought is still seen even if the minute ran
        // out during it.
        if (std::chrono::steady_clock::now() > until)
            return false;
        sui::testkit::runFor(w.fixture, 20);
        sui::engine().step();
    }
    return true;
}

}  // namespace

TEST(AppMenus, HelpLinksThatOpenNoPageSayWhyInTheWindow)
{
    struct Case {
        const char* item;
        // Becomes the script's exit status, which decides the message. Null leaves the folder on
        // PATH empty.
        const char* openerEnd;  // the stand-in xdg-open's last line; none: no xdg-open at all
        const char* messageKey;
    };
    const Case cases[] = {
        { "Manual", "exit 3", "msgNoBrowserInstalled" },  // xdg-open finding no browser
        { "InstructionalVideos", "exit 4", "msgBrowserFailed" },
        { "TZcom", nullptr, "msgCannotOpenBrowser" },
    };
    MainWindow w;
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    for (const Case& c : cases) {
        // Made anew for each case, so the last one, without an opener, does not find the script of
        // the case before.
        t3dtest::TempDir bin;
        t3dtest::ScopedEnv env;
        if (c.openerEnd) {
            const std::string script = bin.write("xdg-open", std::string("#!/bin/sh\n") + c.openerEnd + "\n");
            // The PATH search takes only files that may be executed.
            chmod(script.c_str(), 0755);
        }
        // PATH is this folder alone, so that an xdg-open installed on the machine cannot answer
        // instead. The script still runs, since it names /bin/sh in full and `exit` is built into
        // the shell.
        env.set("PATH", bin.path());
        // Drops what was recorded before the command, so that the count of one below belongs to
        // this case.
        gfx::AlertSink::takeRecords();
        w.choose(w.screen->helpMenu, c.item);
        // Taking the records empties the sink, so what each look finds is gathered here and
        // outlives the wait.
        std::vector<gfx::AlertRecord> shown;
        // The opener fails some time after the command has returned, so turns are run until its
        // alert is there.
        ASSERT_TRUE(runUntil(w, [&] {
            for (gfx::AlertRecord& r : gfx::AlertSink::takeRecords())
                shown.push_back(std::move(r));
            return !shown.empty();
        })) << c.item << ": no alert";
        ASSERT_EQ(shown.size(), 1u) << c.item;
        EXPECT_EQ(shown[0].kind, gfx::AlertKind::Error) << c.item;
        EXPECT_EQ(shown[0].title, lang->key("linkNotOpenedTitle")) << c.item;
        EXPECT_EQ(shown[0].message, lang->key(c.messageKey)) << c.item;
        // The comparison above would also hold if both sides were the bare key. This one rules
        // that out.
        EXPECT_NE(shown[0].message, c.messageKey) << "the message is translated";
    }
}

TEST(AppMenus, BothDuplicatesPlaceTheCopyAndRecordTheirStepAtOnce)
{
    // Walks over pointers to members, as both menus have an item named "Duplicate". Each gets a
    // window of its own, so the second starts again from one model and its own undo history.
    for (sui::PopupMenu* DesignScreen::*menu : { &DesignScreen::editMenu, &DesignScreen::objectMenu }) {
        OneModel w;
        // Counted after the box was opened, so that only the step of the duplicate makes the
        // difference.
        const size_t records = w.scene().undoHistory.records.size();
        // A copy and not a reference: adding the duplicate may move the models to other memory.
        const CIwFVec3 before = w.scene().models.models.front().modelMatrix.t;
        // The raw pointer is taken first because smart pointers offer no `->*`.
        w.choose(w.screen.get()->*menu, "Duplicate");
        ASSERT_EQ(w.scene().models.models.size(), 2u);
        EXPECT_EQ(w.scene().undoHistory.records.size(), records + 1) << "no step is left open for a later drag";
        // The copy is the last model, behind the one it was made from. With the box at x = 0 it
        // stands at x = 10, and likewise in z.
        const CIwFVec3 copy = w.scene().models.models.back().modelMatrix.t;
        EXPECT_FLOAT_EQ(copy.x - before.x, 10.0f);
        EXPECT_FLOAT_EQ(copy.z - before.z, 10.0f);
        w.scene().undo();
        size_t shown = 0;
        // An undone model may stay in the list marked as deleted, so the list's length proves
        // nothing. Two entries of which one is marked give 1.
        for (const SR3DsceneModel& model : w.scene().models.models)
            shown += model.deleted ? 0 : 1;
        EXPECT_EQ(shown, 1u) << "one undo takes the copy away";
    }
}

TEST(AppMenus, EditCommandsRestInPrintMode)
{
    OneModel w;
    // The box arrives selected. It is deselected first, because otherwise a Select All that did
    // nothing could not be told from one that worked.
    w.choose(w.screen->editMenu, "DeselectAll");
    EXPECT_EQ(w.scene().models.getSelectedCount(), 0u);
    w.scene().printMode = true;
    w.choose(w.screen->editMenu, "SelectAll");
    EXPECT_EQ(w.scene().models.getSelectedCount(), 0u);
    // The same command works again once print mode is off, so it was the mode that held it back
    // and not an empty scene.
    w.scene().printMode = false;
    w.choose(w.screen->editMenu, "SelectAll");
    EXPECT_EQ(w.scene().models.getSelectedCount(), 1u);
}

TEST(AppMenus, ViewCommandsSetTheSceneAndTheirCheckMarks)
{
    OneModel w;
    sui::PopupMenu* view = w.screen->viewMenu;
    // Wireframe and solid exclude each other here: choosing one clears the other's flag and mark,
    // as Orthographic does to Perspective below.
    w.choose(view, "Wireframe");
    EXPECT_TRUE(w.scene().wireframeShown);
    EXPECT_FALSE(w.scene().solidShown);
    EXPECT_TRUE(w.checked(view, "Wireframe"));
    EXPECT_FALSE(w.checked(view, "Solid"));
    w.choose(view, "Orthographic");
    EXPECT_TRUE(w.scene().orthographic);
    EXPECT_TRUE(w.checked(view, "Orthographic"));
    EXPECT_FALSE(w.checked(view, "Perspective"));
    // This item is a switch of its own: the first choice sets the flag, the second clears it.
    w.choose(view, "HideSnaps");
    EXPECT_TRUE(w.scene().snapsHidden);
    EXPECT_TRUE(w.checked(view, "HideSnaps"));
    w.choose(view, "HideSnaps");
    EXPECT_FALSE(w.scene().snapsHidden);

    // In print mode the camera items are disabled while the menu is open.
    w.scene().printMode = true;
    // The opening event is handed to the menu directly, with no popup on the screen. The flag was
    // set behind the menu's back, so this event is what lets the items follow it.
    sui::MenuEvent opening(sui::EventCode::MenuOpening);
    opening.source = opening.target = view;
    view->onSelected(opening);
    EXPECT_FALSE(view->findItemByName("Zoom")->isEnabled());
    // Shows that print mode does not disable the whole menu.
    EXPECT_TRUE(view->findItemByName("ShowDesignArea")->isEnabled());
}

TEST(AppMenus, AViewingAngleOrZoomAlreadyCheckedLeavesTheCameraAlone)
{
    OneModel w;
    w.choose(w.screen->viewingAngleMenu, "Top");
    EXPECT_TRUE(w.checked(w.screen->viewingAngleMenu, "Top"));
    EXPECT_FALSE(w.checked(w.screen->viewingAngleMenu, "Front"));
    // Read right after the command. The difference after 1500 ms of turns shows a movement over
    // time.
    const float pitch = w.scene().pitch;
    sui::testkit::runFor(w.fixture, 1500);
    const float turned = w.scene().pitch;
    EXPECT_NE(turned, pitch) << "the view animates to the top";
    // Moves the camera away while "Top" keeps its mark. If the second choice started the animation
    // again, the pitch would leave 0.3 within the 1500 ms that follow.
    w.scene().pitch = 0.3f;
    w.choose(w.screen->viewingAngleMenu, "Top");
    sui::testkit::runFor(w.fixture, 1500);
    EXPECT_FLOAT_EQ(w.scene().pitch, 0.3f);

    w.choose(w.screen->zoomMenu, "150");
    EXPECT_EQ(w.scene().zoomPercent, 150);
    EXPECT_TRUE(w.checked(w.screen->zoomMenu, "150"));
    // Set past the menu, so the mark still stands at 150. A command that ran again would write 150
    // over the 7.
    w.scene().zoomPercent = 7;
    w.choose(w.screen->zoomMenu, "150");
    EXPECT_EQ(w.scene().zoomPercent, 7) << "a checked percentage only keeps its mark";
    EXPECT_TRUE(w.checked(w.screen->zoomMenu, "150"));
}

TEST(AppMenus, ViewingAngleNames)
{
    // Codes 1 to 11 lie in the range, and the values on either side of it, 0 and 12, fall back to
    // "Front". The names serve as item names in the viewing angle menu too.
    EXPECT_STREQ(DesignScreen::getViewingAngleName(0), "Front");
    EXPECT_STREQ(DesignScreen::getViewingAngleName(1), "Front");
    EXPECT_STREQ(DesignScreen::getViewingAngleName(5), "Top");
    EXPECT_STREQ(DesignScreen::getViewingAngleName(11), "TiltedFront");
    EXPECT_STREQ(DesignScreen::getViewingAngleName(12), "Front");
}

TEST(AppMenus, TheMarksFollowTheSceneThatBecomesCurrent)
{
    OneModel w;
    // The fields are written directly, without menu commands, so the marks are out of step until
    // the call below makes the menus read the scene again.
    w.scene().zoomPercent = 150;
    w.scene().viewCode = 4;
    w.scene().orthographic = true;
    w.scene().wireframeShown = true;
    w.scene().solidShown = false;
    w.screen->onCurrentSceneChanged();
    EXPECT_TRUE(w.checked(w.screen->zoomMenu, "150"));
    EXPECT_FALSE(w.checked(w.screen->zoomMenu, "FitToWindow"));
    // View code 4, set above, is the item "Left".
    EXPECT_TRUE(w.checked(w.screen->viewingAngleMenu, "Left"));
    EXPECT_TRUE(w.checked(w.screen->viewMenu, "Orthographic"));
    EXPECT_FALSE(w.checked(w.screen->viewMenu, "Perspective"));
    EXPECT_TRUE(w.checked(w.screen->viewMenu, "Wireframe"));
    EXPECT_FALSE(w.checked(w.screen->viewMenu, "Solid"));

    // Back on the first tab: its own view.
    w.tabs()->selectTab("0", true);
    // Here nothing calls onCurrentSceneChanged by hand: switching the tab has to bring the marks
    // round by itself.
    EXPECT_TRUE(w.checked(w.screen->viewMenu, "Perspective"));
    EXPECT_TRUE(w.checked(w.screen->viewMenu, "Solid"));
}

TEST(AppMenus, FileNewOpensANamedTabAndObjectCommandsReachTheSelection)
{
    OneModel w;
    w.choose(w.screen->fileMenu, "New");
    // The window starts with "Untitled1". The box takes its file's name and uses up no number, so
    // the new tab is the second untitled one.
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1", "box", "Untitled2" })) << "numbered in sequence";
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled2");
    // Tabs are named by their position from 0, so "1" is the box's tab.
    w.tabs()->selectTab("1", true);
    ASSERT_EQ(w.scene().models.models.size(), 1u);
    const CIwFMat before = w.scene().models.models.front().modelMatrix;
    w.choose(w.screen->objectMenu, "RotateY90");
    // Only the `m` part is compared, without the translation `t`, so merely moving the box would
    // not pass for a rotation.
    EXPECT_NE(std::memcmp(&before.m, &w.scene().models.models.front().modelMatrix.m, sizeof before.m), 0);
    w.choose(w.screen->flipMenu, "FlipX");
    w.choose(w.screen->alignMenu, "AlignXC");
    w.choose(w.screen->mirrorMenu, "MirrorXR");
    // The box and its mirrored copy make 2, which also shows that the flip and the alignment
    // before it added no model.
    EXPECT_EQ(w.scene().models.models.size(), 2u) << "a mirror makes a mirrored copy";
}

// The help pages, the store and the usage-data page come from the cloud configuration's web sites,
// as the cloud's own pages do; an address that is not https leaves the built-in site in place.
TEST(AppMenus, HelpPagesAndTheStoreOpenTheConfiguredSites)
{
    t3dtest::ScopedEnv env;
    // This address ends in a slash and the store's does not. The pages expected below have exactly
    // one slash at the join either way, and the site's own folder "base" is kept. Both are set
    // before the window is made, so that its configuration can take them up.
    env.set("T3D_CLOUD_WEB_SITE_URL", "https://help.example.invalid/base/");
    env.set("T3D_CLOUD_PRINT_STORE_URL", "https://prints.example.invalid");
    MainWindow w;
    t3dtest::TempDir bin;
    const std::string opened = bin.file("opened");
    // Adds its first argument as one line to the file `opened`, so that the file lists the pages
    // in the order they were opened.
    const std::string script = bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened + "\"\n");
    chmod(script.c_str(), 0755);
    env.set("PATH", bin.path() + ":/usr/bin:/bin");

    struct Case {
        const char* item;  // a Help menu item; none: the store button
        const char* page;
    };
    const Case cases[] = {
        { "Manual", "https://help.example.invalid/base/tarnivelle3d/downloads/manual-en.pdf" },
        { "InstructionalVideos", "https://help.example.invalid/base/tarnivelle3d/videos" },
        { "TZcom", "https://help.example.invalid/base/tarnivelle3d/" },
        { nullptr, "https://prints.example.invalid/3d-print" },
    };
    std::string expected;
    for (const Case& c : cases) {
        if (c.item)
            w.choose(w.screen->helpMenu, c.item);
        else
            w.screen->gotoStore();
        expected += std::string(c.page) + "\n";
        EXPECT_TRUE(runUntil(w, [&] {
            struct stat info {};
            // The file keeps growing, so its existence says nothing from the second case on. It
            // must be as long as all lines expected so far, which also keeps the next page from
            // being opened before this one is written.
            return stat(opened.c_str(), &info) == 0 && t3dtest::TempDir::read(opened).size() >= expected.size();
        })) << (c.item ? c.item : "store");
    }
    EXPECT_EQ(t3dtest::TempDir::read(opened), expected);
    EXPECT_EQ(w.screen->usageDataInfoUrl("en"),
              "https://help.example.invalid/base/tarnivelle3d/usage-data?lang=en&product=3D&version=1.2.287");

    // Pages that could be read or changed on the way are not opened: the built-in sites are.
    CloudConfig plain = w.cloud->GetConfig();
    // Each address fails the https rule by itself. They are changed in a running window, so the
    // pages must be worked out from the configuration in force at the time of the call.
    plain.webSiteUrl = "http://help.example.invalid";
    plain.printStoreUrl = "ftp://prints.example.invalid";
    w.cloud->Configure(plain);
    EXPECT_EQ(w.screen->webPage(DesignScreen::WebPage::Home), "https://www.corvantis.example/tarnivelle3d/");
    EXPECT_EQ(w.screen->webPage(DesignScreen::WebPage::Store), "https://store.tarnivelle3d.example/3d-print");
}

// Object > Flip, Object > Mirror copy and View > Viewing angle open beside their menu, which stays
// open; Escape closes the sub-menu and then the menu, as in any desktop application.
TEST(AppMenus, SubMenusOpenBesideTheirMenuAndEscapeClosesTheInnermostFirst)
{
    OneModel w;
    sui::testkit::pushFocusGained(*w.screen);
    auto* bar = w.widgets.findWidget<sui::MenuBar>("menuBar");
    ASSERT_NE(bar, nullptr);
    // The popup on top if it is a menu panel; null when there is none or it is of another kind.
    auto open = [] { return std::dynamic_pointer_cast<sui::MenuPanel>(sui::engine().popup); };
    struct Case {
        const char* menuFirstRow;  // tells the bar's menu
        const char* row;           // the row that opens the sub-menu
        const char* subFirstRow;
    };
    // The first two cases use the same menu, once through its first row and once through a later
    // one.
    for (const Case& c : { Case { "Flip", "Flip", "Flip left to right" }, Case { "Flip", "Mirror copy", "To the left" },
                           Case { "Viewing angle", "Viewing angle", "Front" } }) {
        std::shared_ptr<sui::MenuPanel> menu;
        // The entries are opened in turn until one shows the wanted first row. The loop then
        // stops, which leaves that menu open for the rest of the case.
        for (size_t i = 0; i < bar->entryCount() && !menu; ++i) {
            bar->openEntry(static_cast<int>(i));
            sui::testkit::runFor(w.fixture, 30);
            if (open() && open()->rowTitle(0) == c.menuFirstRow)
                menu = open();
        }
        ASSERT_NE(menu, nullptr) << c.menuFirstRow;
        int row = -1;
        for (int r = 0; r < static_cast<int>(menu->rowCount()); ++r)
            if (menu->rowTitle(r) == c.row)
                row = r;
        ASSERT_GE(row, 0) << c.row;
        // The row's middle, found as the pointer finds it.
        const int x = static_cast<int>(menu->screenPos.x) + 30;
        int y = static_cast<int>(menu->screenPos.y);
        // Stops at the top edge of the row, or at the panel's bottom if the row is never met. The
        // 8 added below lead from the edge into the row.
        while (menu->rowAt(x, y) != row && y < static_cast<int>(menu->screenPos.y + menu->size.y))
            ++y;
        sui::testkit::pushMotion(*w.screen, x, y + 8);
        sui::testkit::click(w.fixture, *w.screen, x, y + 8);
        sui::testkit::runFor(w.fixture, 50);
        auto sub = open();
        ASSERT_NE(sub, nullptr) << c.row;
        // `open` would also answer if no sub-menu had appeared, namely with the outer menu. The
        // first row tells the two apart.
        EXPECT_EQ(sub->rowTitle(0), c.subFirstRow);
        EXPECT_EQ(menu->parent, w.screen.get()) << c.row << ": the menu closed and left its sub-menu alone";
        EXPECT_TRUE(sui::MenuPanel::shows(menu.get()));
        if (std::string(c.row) == "Mirror copy") {
            const std::string folder = sui::testkit::outputDir("app_menus");
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/mirror-submenu.png"));
        }

        // A press and its release, as a second Escape should count as a new key press.
        sui::testkit::pushKey(*w.screen, SDLK_ESCAPE);
        sui::testkit::pushKey(*w.screen, SDLK_ESCAPE, 0, false);
        sui::testkit::runFor(w.fixture, 30);
        EXPECT_EQ(open(), menu) << c.row << ": Escape closes the sub-menu first";
        // The shared pointer keeps the closed panel alive, so its parent can still be read.
        EXPECT_EQ(sub->parent, nullptr);
        sui::testkit::pushKey(*w.screen, SDLK_ESCAPE);
        sui::testkit::pushKey(*w.screen, SDLK_ESCAPE, 0, false);
        sui::testkit::runFor(w.fixture, 30);
        EXPECT_EQ(sui::engine().popup, nullptr) << c.row << ": then the menu";
        EXPECT_EQ(menu->parent, nullptr);
    }
}
