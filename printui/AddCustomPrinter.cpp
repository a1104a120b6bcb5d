#include "printui/AddCustomPrinter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/DesignScreen.h"
#include "graphics/SDLwindow.h"
#include "printing/PSAPrinter.h"
#include "printui/AdvancedPrintSettings.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"

namespace {

template <class T>
T* at(const sui::Widget* from, std::initializer_list<const char*> path)
{
    return dynamic_cast<T*>(AdvancedPrintSettings::widgetAt(from, path).get());
}

std::string textOf(const sui::TextField* field)
{
    return field ? field->getText() : std::string();
}

bool isOn(sui::MultiStateButton* button)
{
    return button && button->getState() != 0;
}

}  // namespace

AddCustomPrinter::AddCustomPrinter()
{
    setWindowWidth(600, sui::Unit::Pt);
    setWindowHeight(498, sui::Unit::Pt);
}

AddCustomPrinter::~AddCustomPrinter() = default;

void AddCustomPrinter::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    // 1. The form itself (not a copy) becomes the window's content.
    std::shared_ptr<sui::Widget> form = screen->widgets["addcustomprinterdialog"];
    if (!form) {
        SDL_Log("AddCustomPrinter: the UI file has no \"addcustomprinterdialog\"");
        return;
    }
    addChild(form);
    autoSize();
    // 2. The title does not follow later language changes.
    const Lang* lang = sui::Engine::language();
    setWindowTitle(lang ? lang->c_key("addcustomprinterdialog") : "addcustomprinterdialog");

    // 3. The form's parts.
    leftSide = at<sui::Container>(form.get(), { "leftSide" });
    printerNameTextInput = at<sui::TextField>(leftSide, { "printerNameTextInput" });
    shapeSelect = AdvancedPrintSettings::widgetAt(leftSide, { "shapeSelect" });
    heatBed = at<sui::MultiStateButton>(leftSide, { "checkBoxes", "heatBed" });
    centerOrigin = at<sui::MultiStateButton>(leftSide, { "checkBoxes", "centerOrigin" });
    widthTextInput = at<sui::TextField>(leftSide, { "Width", "widthTextInput" });
    heightTextInput = at<sui::TextField>(leftSide, { "Height", "heightTextInput" });
    depthTextInput = at<sui::TextField>(leftSide, { "Depth", "depthTextInput" });
    addWipe = at<sui::MultiStateButton>(leftSide, { "addonsBoxes", "addWipe" });
    squareButton = at<sui::Widget>(leftSide, { "shapeSelect", "squareButton" });
    circleButton = at<sui::Widget>(leftSide, { "shapeSelect", "circleButton" });
    rightSide = at<sui::Container>(form.get(), { "rightSide" });
    startGcodeTextInput = at<sui::TextField>(rightSide, { "startGcodeTextInput", "scrollContainer", "GcodeTextInput" });
    endGcodeTextInput = at<sui::TextField>(rightSide, { "endGcodeTextInput", "scrollContainer", "GcodeTextInput" });
    okButton = AdvancedPrintSettings::widgetAt(rightSide, { "buttons", "okButton" });
    cancelButton = AdvancedPrintSettings::widgetAt(rightSide, { "buttons", "cancelButton" });

    // The form starts on the square bed it makes until a shape is pressed.
    if (auto* shapes = dynamic_cast<sui::SelectionList*>(shapeSelect.get()))
        shapes->selectItem("squareButton", false);

    // 4. Listeners.
    if (squareButton)
        squareButton->addListener(sui::EventCode::Release, &AddCustomPrinter::onSquareButtonPress, this);
    if (circleButton)
        circleButton->addListener(sui::EventCode::Release, &AddCustomPrinter::onCircleButtonPress, this);
    if (okButton)
        okButton->addListener(sui::EventCode::Action, &AddCustomPrinter::onOKButtonAction, this);
    if (cancelButton)
        cancelButton->addListener(sui::EventCode::Action, &AddCustomPrinter::onCancelButtonAction, this);
}

void AddCustomPrinter::open()
{
    if (getWindow())
        return;
    // OpenGL and hidden: the opener shows it.
    setNewWindow(SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (getWindow())
        getWindow()->move(SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

float AddCustomPrinter::sizeOf(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

const char* AddCustomPrinter::formProblem() const
{
    if (textOf(printerNameTextInput).find_first_not_of(" \t\r\n") == std::string::npos)
        return kInvalidName;
    // A bed needs a real, positive size on every axis.
    for (const sui::TextField* field : { widthTextInput, heightTextInput, depthTextInput }) {
        const float size = sizeOf(textOf(field));
        if (!std::isfinite(size) || size <= 0.0f)
            return kInvalidSize;
    }
    return nullptr;
}

void AddCustomPrinter::onSquareButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AddCustomPrinter*>(event.data))
        self->bedShape = 0;
}

void AddCustomPrinter::onCircleButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AddCustomPrinter*>(event.data))
        self->bedShape = 1;
}

void AddCustomPrinter::onOKButtonAction(sui::Event& event)
{
    auto* self = static_cast<AddCustomPrinter*>(event.data);
    if (!self || !self->designScreen)
        return;
    self->addedKey.clear();
    // A form that cannot make a printer says so and stays open with what was typed.
    if (const char* problem = self->formProblem()) {
        const Lang* lang = sui::Engine::language();
        sui::engine().showMessageBox(32, lang ? lang->c_key(problem) : problem, nullptr);
        return;
    }
    const std::vector<float> size = { sizeOf(textOf(self->widthTextInput)), sizeOf(textOf(self->heightTextInput)),
                                      sizeOf(textOf(self->depthTextInput)) };
    PSAPrinter printer(std::string(), textOf(self->printerNameTextInput), isOn(self->centerOrigin), size,
                       isOn(self->heatBed), self->bedShape, textOf(self->startGcodeTextInput),
                       textOf(self->endGcodeTextInput), isOn(self->addWipe));
    self->addedKey = self->designScreen->printerManager.addCustPrinter(printer);
    sui::engine().update();
    self->close();
}

void AddCustomPrinter::onCancelButtonAction(sui::Event& event)
{
    if (auto* self = static_cast<AddCustomPrinter*>(event.data))
        self->close();
}
