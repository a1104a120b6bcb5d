#include "printui/AddCustomPrinter.h"

#include "app/DesignScreen.h"
#include "graphics/SDLwindow.h"
#include "panels/ChildLookup.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/SelectionList.h"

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
    // The form itself (not a copy) becomes the window's content.
    std::shared_ptr<sui::Widget> content = screen->widgets["addcustomprinterdialog"];
    if (!content) {
        SDL_Log("AddCustomPrinter: the UI file has no \"addcustomprinterdialog\"");
        return;
    }
    addChild(content);
    autoSize();
    // The title does not follow later language changes.
    const Lang* lang = sui::Engine::language();
    setWindowTitle(lang ? lang->c_key("addcustomprinterdialog") : "addcustomprinterdialog");

    // The form's parts; its buttons sit on the right.
    form.find(content.get());
    okButton = panels::sharedAt(form.rightSide, { "buttons", "okButton" });
    cancelButton = panels::sharedAt(form.rightSide, { "buttons", "cancelButton" });

    // The form starts on the square bed it makes until a shape is pressed.
    if (form.shapeSelect)
        form.shapeSelect->selectItem("squareButton", false);

    if (form.squareButton)
        form.squareButton->addListener(sui::EventCode::Release, &AddCustomPrinter::onSquareButtonPress, this);
    if (form.circleButton)
        form.circleButton->addListener(sui::EventCode::Release, &AddCustomPrinter::onCircleButtonPress, this);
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

void AddCustomPrinter::onSquareButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AddCustomPrinter*>(event.data))
        self->form.bedShape = 0;
}

void AddCustomPrinter::onCircleButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AddCustomPrinter*>(event.data))
        self->form.bedShape = 1;
}

void AddCustomPrinter::onOKButtonAction(sui::Event& event)
{
    auto* self = static_cast<AddCustomPrinter*>(event.data);
    if (!self || !self->designScreen)
        return;
    self->addedKey.clear();
    // A form that cannot make a printer says so and stays open with what was typed.
    if (const char* problem = self->form.problem()) {
        const Lang* lang = sui::Engine::language();
        sui::engine().showMessageBox(32, lang ? lang->c_key(problem) : problem, nullptr);
        return;
    }
    self->addedKey = self->designScreen->printerManager.addCustPrinter(self->form.record());
    sui::engine().update();
    self->close();
}

void AddCustomPrinter::onCancelButtonAction(sui::Event& event)
{
    if (auto* self = static_cast<AddCustomPrinter*>(event.data))
        self->close();
}
