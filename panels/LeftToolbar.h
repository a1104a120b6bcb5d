#pragma once

#include <memory>

#include "app/ILeftToolbar.h"
#include "app/MainScreenPart.h"
#include "sui/Container.h"

class DesignScreen;
class PopOutIcon;
class SRscene;
class TextEditDialog;

namespace sui {
class SelectionList;
}

// The vertical tool bar at the left of the 3D view. Its tool list chooses the current scene's
// editing tool; two pop-out icons open the palette of primitive shapes and the palette of
// boolean operations (whose hover previews the operands' colours); the text button opens the
// text dialog and turns its text into a 3D text model.
class LeftToolbar : public sui::Container, public MainScreenPart, public ILeftToolbar {
public:
    // The colour of the subtracted operands in the boolean preview.
    static constexpr unsigned kBooleanPreviewColour = 0xff4040ff;

    LeftToolbar() = default;
    LeftToolbar(const LeftToolbar&) = default;
    LeftToolbar& operator=(const LeftToolbar&) = default;
    ~LeftToolbar() override;

    void init(DesignScreen* screen) override;
    void enableAlignTools(bool enable) override;
    void setDefaultTool() override;
    void showTextToolDialog() override;

    static void onToolbarTouch(sui::Event& event);
    static void onToolbarTouchEnd(sui::Event& event);
    static void onFlexiShapesAction(sui::Event& event);
    static void onBoolTouch(sui::Event& event);
    static void onBoolAction(sui::Event& event);
    static void onBooleanButtonPress(sui::Event& event);
    static void onTextToolDialogAction(sui::Event& event);
    static void onToolPopupIconTouch(sui::Event& event);
    static void onScreenTouch(sui::Event& event);

    DesignScreen* designScreen { nullptr };
    sui::SelectionList* toolList { nullptr };
    std::shared_ptr<TextEditDialog> textDialog;
    sui::Widget* alignButton { nullptr };
    PopOutIcon* shapesIcon { nullptr };
    PopOutIcon* booleanIcon { nullptr };
    std::shared_ptr<sui::Widget> openPopOut;

private:
    SRscene* scene() const;
    void refreshDynamicToolbar() const;
    void chooseTool(const std::string& item);
    void addShape(const std::string& button);
};
