#pragma once

#include "app/MainScreenPart.h"
#include "sui/Container.h"

class DesignScreen;

namespace sui {
class SelectionList;
}

// The bar across the top of the main window: the mode switch (design or print, with the store
// beside them), the icon buttons of the file, edit and view commands, and the more-tools button
// that offers the icons the bar has no room for. It keeps no document state: every command goes
// to the main screen or to the 3D view's current scene.
class TopToolbar : public sui::Container, public MainScreenPart {
public:
    TopToolbar() = default;
    TopToolbar(const TopToolbar&) = default;
    TopToolbar& operator=(const TopToolbar&) = default;
    ~TopToolbar() override;

    void init(DesignScreen* screen) override;
    void onTarnivelleButtonAction(sui::Event& event);
    void onStoreButtonTouchEnd(sui::TouchEvent& event);
    void onEditIconsButtonAction(sui::Event& event);
    // The more-tools button's separators: a widget named exactly "sep".
    static bool isSeparator(sui::Widget* widget);

    DesignScreen* designScreen { nullptr };
    sui::SelectionList* panelsToolbar { nullptr };

private:
    static void modeListener(sui::Event& event);
    static void storeListener(sui::Event& event);
    static void iconListener(sui::Event& event);
    // Runs the command of an icon button by its name; true when the view changed, so the View
    // menu's marks follow.
    bool runIconCommand(const std::string& name);
};
