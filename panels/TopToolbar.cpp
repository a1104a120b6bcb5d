#include "panels/TopToolbar.h"

#include <SDL_log.h>

#include <functional>
#include <map>
#include <string>

#include "app/DesignScreen.h"
#include "panels/PressRelease.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/MoreButton.h"
#include "sui/SelectionList.h"

TopToolbar::~TopToolbar() = default;

void TopToolbar::init(DesignScreen* screen)
{
    // The main screen and its mode list; without a screen the bar stays inert.
    designScreen = screen;
    if (!screen)
        return;
    sui::WidgetsMap& map = screen->widgets;
    panelsToolbar = map.findWidget<sui::SelectionList>("panelsToolbar");

    // Only a widget named "sep" separates the icons the more-tools button moves.
    if (auto* more = map.findWidget<sui::MoreButton>("moreToolsButton"))
        more->isSeparator = &TopToolbar::isSeparator;
    else
        SDL_Log("TopToolbar: no more-tools button");

    // The store button and the mode switch.
    if (panelsToolbar) {
        if (const auto& store = panelsToolbar->findWidgetByName("storeButton"))
            store->addListener(sui::EventCode::Release, &TopToolbar::storeListener, this);
        panelsToolbar->addListener(sui::EventCode::Action, &TopToolbar::modeListener, this);
    } else {
        SDL_Log("TopToolbar: no mode switch \"panelsToolbar\"");
    }

    // Presses on the icons bubble up to the bar, or to the more-tools pop-up, whose clones
    // keep the names of the icons they copy.
    if (auto* bar = map.findWidget<sui::Widget>("topToolbar"))
        bar->addListener(sui::EventCode::Press, &TopToolbar::iconListener, this);
    if (auto* popup = map.findWidget<sui::Widget>("moreTools"))
        popup->addListener(sui::EventCode::Press, &TopToolbar::iconListener, this);
}

bool TopToolbar::isSeparator(sui::Widget* widget)
{
    return widget && widget->name == "sep";
}

void TopToolbar::modeListener(sui::Event& event)
{
    if (auto* bar = static_cast<TopToolbar*>(event.data))
        bar->onTarnivelleButtonAction(event);
}

void TopToolbar::storeListener(sui::Event& event)
{
    auto* bar = static_cast<TopToolbar*>(event.data);
    if (auto* touch = dynamic_cast<sui::TouchEvent*>(&event); bar && touch)
        bar->onStoreButtonTouchEnd(*touch);
}

void TopToolbar::iconListener(sui::Event& event)
{
    if (auto* bar = static_cast<TopToolbar*>(event.data))
        bar->onEditIconsButtonAction(event);
}

void TopToolbar::onTarnivelleButtonAction(sui::Event&)
{
    // The mode of the item selected; the store and any other item change nothing.
    const char* selected = panelsToolbar ? panelsToolbar->getSelectItemName() : nullptr;
    const std::string name = selected ? selected : "";
    if (designScreen && name == "designButton")
        designScreen->setSceneMode();
    else if (designScreen && name == "printButton")
        designScreen->setPrintMode();
    // Lay out and redraw the window for the new mode.
    if (sui::Engine::running())
        sui::engine().update();
}

void TopToolbar::onStoreButtonTouchEnd(sui::TouchEvent& event)
{
    // A press and release both on the store button.
    if (!panels::completesPress(event))
        return;
    if (designScreen)
        designScreen->gotoStore();
    // No click follows this release.
    event.cancel = true;
}

bool TopToolbar::runIconCommand(const std::string& name)
{
    DesignScreen& screen = *designScreen;
    SR3Dcanvas* canvas = screen.canvas();
    SRscene* scene = canvas ? canvas->currentScene() : nullptr;
    // The file commands need no scene.
    if (name == "newfileBtn") {
        screen.newFile();
        return false;
    }
    if (name == "openfileBtn") {
        screen.showOpenDialog(false);
        return false;
    }
    if (name == "saveBtn") {
        screen.saveCurrentScene();
        return false;
    }
    if (!scene)
        return false;
    // The clipboard belongs to the 3D view, so models cut in one tab paste into another.
    using Command = std::function<void()>;
    const std::map<std::string, std::pair<Command, bool>> commands = {
        { "cutBtn", { [&] { scene->deleteSelections(&canvas->clipboard); }, false } },
        { "copyBtn", { [&] { scene->copy(canvas->clipboard); }, false } },
        { "pasteBtn", { [&] { scene->paste(canvas->clipboard); }, false } },
        { "undoBtn", { [&] { scene->undo(); }, false } },
        { "redoBtn", { [&] { scene->redo(); }, false } },
        { "selectAllButton", { [&] { scene->selectAll(true); }, false } },
        { "deselectAllButton", { [&] { scene->selectAll(false); }, false } },
        { "wireframeBtn", { [&] { scene->toggleWireframe(); }, true } },
        { "solidBtn", { [&] { scene->toggleSolid(); }, true } },
        { "orthoBtn", { [&] { scene->orthographic = true; }, true } },
        { "perspBtn", { [&] { scene->orthographic = false; }, true } },
        { "zoomInBtn", { [&] { scene->zoom(10.0f, true, true); }, true } },
        { "zoomOutBtn", { [&] { scene->zoom(-10.0f, true, true); }, true } },
        { "zoomSelectBtn", { [&] { scene->zoomToSelection(); }, true } },
        { "centralBtn", { [&] { scene->centraliseView(); }, true } },
        { "panBtn", { [&] {
             // The next drag in the view pans the camera, under the hand cursor.
             canvas->panMode = true;
             canvas->showCursor(SR3Dcanvas::CursorOpenHand);
         }, false } },
    };
    auto command = commands.find(name);
    if (command == commands.end())
        return false;
    command->second.first();
    return command->second.second;
}

void TopToolbar::onEditIconsButtonAction(sui::Event& event)
{
    if (!designScreen)
        return;
    // The icon goes down and acts at once, told apart by its name.
    const std::string name = event.source ? event.source->name : "";
    if (runIconCommand(name))
        designScreen->onCurrentSceneChanged();
    // The context tool bar follows whatever changed.
    if (SR3Dcanvas* canvas = designScreen->canvas())
        canvas->updateToolbar(true);
    if (sui::Engine::running())
        sui::engine().update();
}
