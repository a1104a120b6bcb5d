#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/ISceneScreen.h"

class OrientationCube;
class SR3Dcanvas;
class SRscene;

namespace sui {
class PopupMenu;
class Widget;
}  // namespace sui

// What the 3D view and the orientation cube need of the main screen that holds them, on top of
// what every scene needs: the current-scene notification, saving, the scene tab bar, the menus of
// the main UI description file and the dynamic tool bar's brush sliders. The main screen
// implements it; the scene editor sits below it in the build order and knows it only by this.
class ICanvasScreen : public ISceneScreen {
public:
    // The 3D view of the main screen; null before the UI file is loaded.
    virtual SR3Dcanvas* canvas() = 0;
    // The orientation cube over the 3D view, or null when the UI file has none.
    virtual OrientationCube* orientationCube() = 0;
    // The widget whose key events the 3D view follows: the main screen itself, where key events
    // bubble to from the focused widget.
    virtual sui::Widget* keyEventSource() = 0;
    // A menu of the main UI description file by name ("canvasContextMenu"), null when absent.
    virtual sui::PopupMenu* findMenu(const std::string& name) = 0;
    // The main window's title, for the save questions.
    virtual std::string windowTitle() = 0;

    // The current scene of the 3D view changed (another tab, a zoom, a view turn).
    virtual void onCurrentSceneChanged() = 0;
    // Saves the scene (asking for a place when it has none); false when the save failed or the
    // user abandoned it.
    virtual bool saveScene(SRscene* scene) = 0;
    // The scene tab bar: the display names of all tabs in order, and selecting the tab of a scene
    // (as the user would, so the bar's own handlers run) with the main screen laid out again.
    virtual std::vector<std::string> tabDisplayNames() = 0;
    virtual void selectSceneTab(int16_t sceneId) = 0;
    // Switches the main screen to object mode.
    virtual void setObjectMode() = 0;
    // Opens the text editor on the selected text model's text.
    virtual void showTextEditDialog(const std::string& text) = 0;
    // A widget is being dragged over the main screen (drag and drop between panels).
    virtual bool widgetDragInProgress() = 0;

    // The autosaves of changed designs could not be written (a full disk, a file-size limit), or,
    // after such a failure, were written again. Told once per change.
    virtual void recoveryCopiesFailing(bool /*failing*/) {}

    // The dynamic tool bar's sculpt sliders: "brushStrengthSlider" and "brushSizeSlider".
    virtual float toolbarSliderValue(const std::string& name) = 0;
    virtual void setToolbarSliderValue(const std::string& name, float value) = 0;
};
