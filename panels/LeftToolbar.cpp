/*
 * Turns pointer events on the tool list, the two pop-out palettes and the text dialog into tool
 * changes and model operations on the current scene. init looks the widgets up by name and
 * registers static handlers, which get the toolbar back from event.data. A press in the list goes
 * through chooseTool, a release in a palette adds a shape or runs a boolean operation, and the
 * dialog's action creates the text model. While a palette is open the list has no selected item;
 * onScreenTouch restores the select tool's highlight after the palette has closed.
 */
#include "panels/LeftToolbar.h"

#include <string>

#include "app/DesignScreen.h"
#include "app/IDynamicToolbar.h"
#include "core/ResourceLocator.h"
#include "panels/PopOutIcon.h"
#include "panels/TextEditDialog.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/BackStack.h"
#include "sui/SelectionList.h"

namespace {

// Has to equal the select row's id in kToolItems and the item's id in the UI file, since the list
// is reset to it by this word.
constexpr const char* kSelectButton = "selectButton";

// The tools of the list: the item's word, the edit box's handle type (-1 leaves it) and the tool.
struct ToolItem {
    const char* id;
    int handleType;
    SRscene::EDTOOLS tool;
};
// The ids serve twice: they are matched against the pressed item and passed to toolList to
// highlight it. The text button has no row because chooseTool handles it separately.
constexpr ToolItem kToolItems[] = {
    { "selectButton", editBox3D::SELECT, SRscene::TOOL_SELECT },
    { "mirrorButton", editBox3D::MIRROR, SRscene::TOOL_MIRROR },
    { "alignButton", editBox3D::ALIGN, SRscene::TOOL_ALIGN },
    { "knifeButton", editBox3D::OUTLINE, SRscene::TOOL_KNIFE },
    { "stretchButton", editBox3D::OUTLINE, SRscene::TOOL_STRETCH },
    { "sculptButton", -1, SRscene::TOOL_SCULPT },
    { "supportButton", -1, SRscene::TOOL_SUPPORT },
};

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned: a text shorter than the
    // ending would wrap to a huge position and make compare throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

LeftToolbar::~LeftToolbar()
{
    textDialog.reset();
    openPopOut.reset();
}

void LeftToolbar::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    sui::WidgetsMap& widgets = screen->widgets;
    // These lookups may give null when the UI file lacks a widget, so the code using the pointers
    // tests them first.
    toolList = widgets.findWidget<sui::SelectionList>("selectTab");
    if (toolList)
        toolList->selectItem(kSelectButton, false);
    shapesIcon = widgets.findWidget<PopOutIcon>("flexiShapesButton");
    booleanIcon = widgets.findWidget<PopOutIcon>("booleanButton");
    auto dialog = widgets.find("textToolDialog");
    textDialog = dialog == widgets.end() ? nullptr : std::dynamic_pointer_cast<TextEditDialog>(dialog->second);
    if (textDialog)
        textDialog->init(screen);
    alignButton = widgets.findWidget<sui::Widget>("alignButton");
    // Aligning starts out disabled and stays so until enableAlignTools(true) is called.
    if (alignButton)
        alignButton->enable(false);

    // A name without a widget is skipped silently. Passing this as the listener's data is what
    // lets the static handlers find the toolbar.
    auto listen = [&widgets, this](const char* name, int code, sui::EventDispatcher::Listener fn) {
        if (sui::Widget* w = widgets.findWidget<sui::Widget>(name))
            w->addListener(code, fn, this);
    };
    listen("flexiShapesPopOutWidget", sui::EventCode::Release, &LeftToolbar::onFlexiShapesAction);
    listen("booleanPopOutWidget", sui::EventCode::Release, &LeftToolbar::onBoolAction);
    listen("booleanPopOutWidget", sui::EventCode::Move, &LeftToolbar::onBoolTouch);
    listen("booleanButton", sui::EventCode::Press, &LeftToolbar::onBooleanButtonPress);
    listen("selectTab", sui::EventCode::Press, &LeftToolbar::onToolbarTouch);
    listen("selectTab", sui::EventCode::Release, &LeftToolbar::onToolbarTouchEnd);
    listen("textToolDialog", sui::EventCode::Action, &LeftToolbar::onTextToolDialogAction);
    listen("booleanButton", sui::EventCode::Press, &LeftToolbar::onToolPopupIconTouch);
    listen("flexiShapesButton", sui::EventCode::Press, &LeftToolbar::onToolPopupIconTouch);
    // The list's own release handler selects the released item; it runs after ours so that the
    // cancel flag set there keeps the choice with the press.
    if (toolList)
        toolList->addListener(sui::EventCode::Release, &sui::SelectionList::onTouchReleased, toolList);
}

SRscene* LeftToolbar::scene() const
{
    // Looked up anew on each call rather than stored, so handlers act on whichever scene is
    // current at that moment. A non-null result also proves that designScreen and canvasWidget are
    // set, which the boolean handlers rely on.
    return designScreen && designScreen->canvasWidget ? designScreen->canvasWidget->currentScene() : nullptr;
}

void LeftToolbar::refreshDynamicToolbar() const
{
    if (designScreen && designScreen->canvasWidget)
        designScreen->canvasWidget->updateToolbar(true);
}

void LeftToolbar::enableAlignTools(bool enable)
{
    if (alignButton)
        alignButton->enable(enable);
}

void LeftToolbar::showTextToolDialog()
{
    if (!textDialog)
        return;
    sui::Screen::getBackStack().showDialog(textDialog, true);
    textDialog->onShow("");
}

void LeftToolbar::setDefaultTool()
{
    if (toolList)
        toolList->selectItem(kSelectButton, false);
    if (SRscene* s = scene())
        s->editBox.tool = editBox3D::SELECT;
}

void LeftToolbar::onToolbarTouch(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    if (self && event.source)
        self->chooseTool(event.source->id);
}

void LeftToolbar::chooseTool(const std::string& item)
{
    SRscene* s = scene();
    if (!s)
        return;
    // The text button and ids without a table row both end up with the select tool.
    SRscene::EDTOOLS tool = SRscene::TOOL_SELECT;
    if (item == "textToolButton") {
        // Text started from this button must keep the scene's present font; a leftover entry would
        // make onTextToolDialogAction replace it.
        s->pendingFontEntry.reset();
        showTextToolDialog();
    } else {
        for (const ToolItem& row : kToolItems) {
            if (item != row.id)
                continue;
            tool = row.tool;
            // Sculpt and support carry -1, so the edit box keeps the handle type of the tool
            // before them; knife and stretch both set OUTLINE.
            if (row.handleType >= 0)
                s->editBox.tool = row.handleType;
            // The edit box's count is refreshed from the present selection before the align tool
            // starts. textIndex is just an output the call requires.
            if (tool == SRscene::TOOL_ALIGN) {
                int textIndex = -1;
                s->editBox.selectedCount = s->models.getSelectionInfo(textIndex);
            }
            if (toolList)
                toolList->selectItem(row.id, false);
            break;
        }
    }
    s->setTool(tool, true);
    refreshDynamicToolbar();
}

void LeftToolbar::onToolbarTouchEnd(sui::Event& event)
{
    // The press chose the tool; the list must not select the released item by itself.
    event.cancel = true;
}

void LeftToolbar::onFlexiShapesAction(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    if (self && event.source)
        self->addShape(event.source->name);
}

void LeftToolbar::addShape(const std::string& button)
{
    SRscene* s = scene();
    if (!s)
        return;
    s->setTool(SRscene::TOOL_SELECT, true);
    // Clearing first keeps models selected earlier out of the new shape's selection.
    s->models.clearSelections();
    // Built-in primitives are tried first. "Button" has 6 letters, so a button named "starButton"
    // gives "star" and loads star.obj, while one named just "Button" is rejected because its word
    // would be empty.
    if (!s->addPrimitive(button) && endsWith(button, "Button") && button.size() > 6) {
        // Any other shape button names an OBJ file of the resource folder "shapes".
        const std::string word = button.substr(0, button.size() - 6);
        s->openSingleOBJ(resources::getFullPath("shapes"), word + ".obj");
    }
    refreshDynamicToolbar();
    if (shapesIcon)
        shapesIcon->hidePopOutWidget();
}

void LeftToolbar::onBoolTouch(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    SRscene* s = self ? self->scene() : nullptr;
    if (!s || !event.source)
        return;
    SR3Dcanvas* canvas = self->designScreen->canvasWidget;
    // Move events arrive repeatedly, so the flag limits saving to the first one; a second push
    // would store preview colours as if they were the models' own.
    if (!canvas->booleanPreviewShown) {
        s->pushSelectedColours();
        canvas->booleanPreviewShown = true;
    }
    const unsigned c = s->createColour;
    // Every move starts from the plain creation colour, which wipes the tint of the operation
    // hovered before. boolA then tints the second operand, boolB the first and intersection both;
    // union keeps the plain colour.
    s->models.changeSelectedColour(c);
    const std::string& name = event.source->name;
    if (name == "boolA")
        s->models.changeSelectedColour2(c, kBooleanPreviewColour);
    else if (name == "boolB")
        s->models.changeSelectedColour2(kBooleanPreviewColour, c);
    else if (name == "intersection")
        s->changeSelectedColour(kBooleanPreviewColour);
}

void LeftToolbar::onBoolAction(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    SRscene* s = self ? self->scene() : nullptr;
    if (!s || !event.source)
        return;
    s->setTool(SRscene::TOOL_SELECT, true);
    // Opening the palette already went back to the select tool, so the tool change above leaves
    // the boolean tool's hint up: choosing an operation ends the tool, and its hint goes with it.
    if (self->designScreen)
        self->designScreen->hideToolInfoNotification();
    s->editBox.tool = editBox3D::HIDDEN;
    if (self->booleanIcon)
        self->booleanIcon->hidePopOutWidget();
    const std::string& name = event.source->name;
    if (name == "union")
        s->boolUnion();
    else if (name == "boolA")
        s->boolDiffA();
    else if (name == "boolB")
        s->boolDiffB();
    else if (name == "intersection")
        s->boolInter();
    else
        return;
    // With the flag down, the next hover saves the selection's colours afresh.
    self->designScreen->canvasWidget->booleanPreviewShown = false;
}

void LeftToolbar::onBooleanButtonPress(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    if (SRscene* s = self ? self->scene() : nullptr)
        s->setTool(SRscene::TOOL_BOOLEAN, true);
}

void LeftToolbar::onTextToolDialogAction(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    SRscene* s = self ? self->scene() : nullptr;
    if (!s || !self->textDialog)
        return;
    const std::string text = self->textDialog->getText();
    // Tested before the selection is cleared, so confirming an empty text changes nothing in the
    // scene.
    if (text.empty())
        return;
    s->models.clearSelections();
    // Without a pending entry the scene's text font stays as it was. With one, the font fields are
    // copied before createText3D runs, and an entry whose font has no name switches to the engine
    // font.
    if (s->pendingFontEntry) {
        // A font opened from the library: its user font becomes the scene's text font.
        const FontFileRef& font = self->designScreen->findUserFont(s->pendingFontEntry);
        s->textFont.name = font.name;
        s->textFont.family = font.family;
        s->textFont.bold = font.bold;
        s->textFont.italic = font.italic;
        s->textFont.path = font.path;
        s->textFont.systemFont = font.systemFont;
        s->useEngineFont = font.name.empty();
    }
    s->createText3D(text, 0, nullptr);
    self->refreshDynamicToolbar();
    // Comes after the text is created, so that the toolbar shows the font now in use.
    if (self->designScreen->dynamicToolbarPart)
        self->designScreen->dynamicToolbarPart->updateSelectedFont();
}

void LeftToolbar::onToolPopupIconTouch(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    auto* icon = dynamic_cast<PopOutIcon*>(event.target);
    if (!self || !icon)
        return;
    // Shared ownership keeps the palette alive after it leaves the widget tree, so onScreenTouch
    // can still inspect its parent.
    self->openPopOut = icon->popOutWidget;
    if (!icon->popOutShown())
        return;
    if (self->toolList)
        self->toolList->selectItem(nullptr, false);
    // The field is set directly, without setTool. onScreenTouch later compares against this value
    // to tell whether another tool was chosen in the meantime.
    if (SRscene* s = self->scene())
        s->tool = SRscene::TOOL_SELECT;
    // Listening on the whole screen catches releases outside the palette too, since those may be
    // what closes it.
    if (self->designScreen)
        self->designScreen->addListener(sui::EventCode::Release, &LeftToolbar::onScreenTouch, self);
}

void LeftToolbar::onScreenTouch(sui::Event& event)
{
    auto* self = static_cast<LeftToolbar*>(event.data);
    // A parent means the palette is still on screen, so the release is ignored and the listener
    // stays for a later one.
    if (!self || !self->openPopOut || self->openPopOut->parent)
        return;
    self->openPopOut.reset();
    SRscene* s = self->scene();
    // If another tool was chosen while the palette was open, its highlight and handles are left
    // alone.
    if (s && s->tool == SRscene::TOOL_SELECT) {
        if (self->toolList)
            self->toolList->selectItem(kSelectButton, false);
        s->editBox.tool = editBox3D::SELECT;
    }
    if (self->designScreen)
        self->designScreen->getEventDispatcher()->removeListener(sui::EventCode::Release, &LeftToolbar::onScreenTouch);
    event.level = 102;
}
