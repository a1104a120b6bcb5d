/*
 * Builds a 480 by 360 pixel window around a 3D view and answers the view's requests with canned or
 * recorded replies, so a test can drive input and then read what was asked. The constructor
 * creates the widgets, hands the host to them and runs the engine briefly, so a test begins with a
 * shown, focused window. Input helpers queue events and then run frames, since an event takes
 * effect only when the engine turns. Replies come from public fields a test may set beforehand,
 * and requests pile up in public lists that are never cleared here.
 */
#pragma once

// What the 3D view tests share: a stand-in main screen with a real (offscreen) window that holds
// the 3D view and the orientation cube, a context menu with the edit items, and a record of what
// the view asked of the main screen.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/SR3DmeshPool.h"
#include "scene/ICanvasScreen.h"
#include "scene/OrientationCube.h"
#include "scene/SR3Dcanvas.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"

namespace canvastest {

constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr int kCubeSize = 100;

class Host : public ICanvasScreen {
public:
    explicit Host(bool withCube = true) : fixture(sui::testkit::resourcesDir(), 1.0f, sui::testkit::Samples::asTheApplication)
    {
        // Registration comes first because the view is created below by its class name.
        SR3Dcanvas::registerWidgetClasses();
        // Emptied here and again on destruction, so one host's meshes do not shift the mesh
        // indices of the next.
        meshes.meshList.clear();
        screen = std::make_shared<sui::Screen>();
        screen->setWindowWidth(float(kWidth), sui::Unit::Px);
        screen->setWindowHeight(float(kHeight), sui::Unit::Px);
        screen->title = "Host";
        screen->open();
        canvasWidget = std::shared_ptr<SR3Dcanvas>(static_cast<SR3Dcanvas*>(sui::Engine::createWidget("SR3Dcanvas")));
        canvasWidget->name = "canvas";
        canvasWidget->width = float(kWidth);
        canvasWidget->height = float(kHeight);
        canvasWidget->backgroundColor = CIwColour { 244, 245, 247, 255 };
        screen->addChild(canvasWidget);
        if (withCube) {
            cube = std::shared_ptr<OrientationCube>(
                static_cast<OrientationCube*>(sui::Engine::createWidget("OrientationCube")));
            cube->name = "orientationCube";
            cube->width = cube->height = float(kCubeSize);
            cube->visibility = sui::Overlapping;
            cube->gravity = sui::End;
            screen->addChild(cube);
            cube->init(this);
        }
        menu = std::make_shared<sui::PopupMenu>();
        for (const char* item : { "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Duplicate", "Group", "Ungroup",
                                  "RemoveBackground" }) {
            auto entry = std::make_shared<sui::PopupMenuItem>(item);
            entry->setText(item);
            menu->addChild(entry);
        }
        canvasWidget->setobjectTabToolbarCB(&Host::onTab, this);
        canvasWidget->setdynamicToolbarCB(&Host::onToolbar, this);
        // Runs after the menu, the cube and both callbacks are in place, so anything the view asks
        // of its host during init gets the final answer.
        canvasWidget->init(this);
        sui::engine().addScreen(screen);
        screen->show();
        sui::testkit::pushFocusGained(*screen);
        sui::testkit::runFor(fixture, 100);
    }
    ~Host() override
    {
        // The screen leaves the engine while the view, cube and menu still exist, since members
        // are destroyed only after this body.
        sui::engine().removeScreen(screen);
        meshes.meshList.clear();
    }
    // The view and the cube were given this object's address, which a copy would not share.
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    SR3Dcanvas& view() { return *canvasWidget; }
    // Looked up on each call, so a reference kept across a change of scene may no longer be the
    // current one.
    SRscene& scene() { return *canvasWidget->currentScene(); }

    // Appends a box model to the current scene, standing on the bed at `centre`.
    int addBox(CIwFVec3 half, CIwFVec3 centre = {}, bool selected = false, SRscene* into = nullptr)
    {
        // The box is built with its middle at half its height, so a half size of 10 spans heights
        // 0 to 20. The later move by `centre` therefore places the middle of its bottom.
        SRscene& s = into ? *into : scene();
        SR3Dmesh mesh = SR3Dshapes::cuboid({ 0, half.y, 0 }, half, 1, s.createColour, false);
        meshes.appendMesh(mesh);
        SR3DsceneModel model(unsigned(meshes.meshList.size() - 1), &meshes);
        model.material.ambient = model.material.diffuse = s.createColour;
        model.colour = s.lineColour;
        model.Translate(centre);
        model.selected = selected ? 1 : 0;
        s.models.append(model);
        // Follows the append so that the new model is part of the selection being updated.
        if (selected)
            s.editBoxSelectSelection(true);
        return int(s.models.models.size() - 1);
    }

    // Three frames are 51 ms of time in steps of 17 ms.
    void frames(int count = 3) { sui::testkit::runFor(fixture, uint64_t(count) * 17, 17); }
    void move(int x, int y)
    {
        sui::testkit::pushMotion(*screen, x, y);
        // Five frames make 85 ms, past that interval; the default three, 51 ms, would fall short.
        frames(5);  // an idle frame is due every 66 ms
    }
    // The pointer moves there first, as a real one would, so the picking pass has seen it.
    void press(int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint8_t clicks = 1)
    {
        move(x, y);
        sui::testkit::pushButton(fixture, *screen, true, x, y, button, clicks);
        frames(1);
    }
    // Sends no motion first, so a drag needs move() between press() and release().
    void release(int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint8_t clicks = 1)
    {
        sui::testkit::pushButton(fixture, *screen, false, x, y, button, clicks);
        frames(1);
    }
    void key(SDL_Keycode k, uint16_t mod = 0)
    {
        // Down and up are queued together before any frame runs, so this cannot hold a key down.
        sui::testkit::pushKey(*screen, k, mod);
        sui::testkit::pushKey(*screen, k, mod, false);
        frames(1);
    }

    // ICanvasScreen
    float getBrimWidth() override { return 0.0f; }
    void enableAlignTools(bool) override {}
    void setDefaultTool() override { calls.push_back("setDefaultTool"); }
    void hideToolInfoNotification() override {}
    void notifyObjectsListChange() override { calls.push_back("notifyObjectsListChange"); }
    std::string getUserDataFolder() override { return dataFolder; }
    std::string getUserEmail() override { return {}; }
    std::string getFontPath(const FontFileRef& font) override { return font.path; }
    std::string getFontPath(const std::string&, const std::string& fontFile) override { return fontFile; }
    void renameFontPlaceholder(std::string&, std::string&) override {}
    void booleanErrorShow(const std::string& reasonKey) override
    {
        // The log gets only the name; the reason is kept apart, and a later one overwrites it.
        calls.push_back("booleanErrorShow");
        booleanErrorReason = reasonKey;
    }
    std::string booleanErrorReason;
    SR3Dcanvas* canvas() override { return canvasWidget.get(); }
    OrientationCube* orientationCube() override { return cube.get(); }
    sui::Widget* keyEventSource() override { return screen.get(); }
    sui::PopupMenu* findMenu(const std::string& name) override
    {
        return name == "canvasContextMenu" ? menu.get() : nullptr;
    }
    std::string windowTitle() override { return "Host"; }
    void onCurrentSceneChanged() override { ++sceneChanges; }
    bool saveScene(SRscene* s) override
    {
        // The attempt is recorded even when it is set to fail, and a failed save leaves the
        // scene's changed mark alone.
        saved.push_back(s->sceneId);
        if (saveSucceeds)
            s->undoHistory.setChanged(false);
        return saveSucceeds;
    }
    std::vector<std::string> tabDisplayNames() override { return tabNames; }
    void selectSceneTab(int16_t id) override { selectedTabs.push_back(id); }
    void setObjectMode() override { calls.push_back("setObjectMode"); }
    void showTextEditDialog(const std::string& text) override { calls.push_back("showTextEditDialog " + text); }
    bool widgetDragInProgress() override { return false; }
    // Reading a slider that was never set adds it with the value 0.
    float toolbarSliderValue(const std::string& name) override { return sliders[name]; }
    void setToolbarSliderValue(const std::string& name, float value) override { sliders[name] = value; }

    static void onTab(void* data, uint16_t id) { static_cast<Host*>(data)->tabs.push_back(id); }
    static void onToolbar(void* data, bool full) { static_cast<Host*>(data)->toolbarCalls.push_back(full); }

    // Declared before the widgets, so it is constructed before them and destroyed after them.
    sui::testkit::EngineFixture fixture;
    std::shared_ptr<sui::Screen> screen;
    std::shared_ptr<SR3Dcanvas> canvasWidget;
    std::shared_ptr<OrientationCube> cube;
    std::shared_ptr<sui::PopupMenu> menu;
    std::vector<std::string> calls;
    std::vector<uint16_t> tabs;
    std::vector<bool> toolbarCalls;
    std::vector<int16_t> saved;
    std::vector<int16_t> selectedTabs;
    std::vector<std::string> tabNames;
    std::map<std::string, float> sliders;
    std::string dataFolder;
    bool saveSucceeds = true;
    int sceneChanges = 0;
};

}  // namespace canvastest
