#include "panels/DynamicToolbar.h"

#include <SDL_keycode.h>
#include <SDL_log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "core/InstalledFonts.h"
#include "core/NumberText.h"
#include "core/strutil.h"
#include "panels/FontName.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/ImageArray.h"
#include "sui/Lang.h"
#include "sui/MoreButton.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/Overlay.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

namespace {

constexpr const char* kAxisFields[] = { "xValue", "yValue", "zValue" };
constexpr float kMillimetresPerInch = 25.4f;
constexpr float kDegreesPerRadian = 57.2958f;
constexpr float kRadiansPerDegree = 0.0174533f;

// The groups and where each is found: a child of the tool bar, or the main screen's map.
struct Group {
    unsigned bit;
    const char* name;
    bool child;
};
constexpr Group kGroups[] = {
    { DynamicToolbar::TEXT_WIDGETS, "textWidgets", true },
    { DynamicToolbar::COLOUR_PICKER, "filamentColourPickerWidgets", true },
    { DynamicToolbar::DIMENSIONS, "standardMode", false },
    { DynamicToolbar::ROTATIONS, "rotationMode", false },
    { DynamicToolbar::SCALES, "scaleMode", false },
    { DynamicToolbar::ICON_BUTTONS, "iconBtns", true },
    { DynamicToolbar::SCULPT_WIDGETS, "sculptWidgets", false },
    { DynamicToolbar::GRID_SNAP, "gridsnap", true },
};

sui::Widget* childOf(sui::Container* c, const char* name)
{
    return c ? c->findWidgetByName(name).get() : nullptr;
}

void enableFields(sui::Container* c, bool enable)
{
    for (const char* name : { "yValue", "zValue" })
        if (sui::Widget* f = childOf(c, name))
            f->enable(enable);
}

}  // namespace

std::string numToString(float value, unsigned places)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", int(places), double(value));
    return text;
}

std::string fieldText(float value, std::string_view languageCode)
{
    // A value that rounds to zero shows as 0.00 (numtext writes no negative zero): a turn of
    // -0.001° read back as "-0.00" looks like a different angle from 0.
    return numtext::fixed(value, 2, languageCode);
}

std::string fieldText(float value) { return fieldText(value, sui::Engine::languageCode()); }

bool fieldNumber(const std::string& text, double& value, std::string_view languageCode)
{
    double read = 0.0;
    if (!numtext::parse(text, languageCode, read))
        return false;
    value = read;
    return true;
}

bool fieldNumber(const std::string& text, double& value) { return fieldNumber(text, value, sui::Engine::languageCode()); }

DynamicToolbar::~DynamicToolbar() = default;

SRscene* DynamicToolbar::scene() const
{
    return designScreen && designScreen->canvasWidget ? designScreen->canvasWidget->currentScene() : nullptr;
}

sui::Container* DynamicToolbar::group(const char* name, bool own) const
{
    if (own)
        return dynamic_cast<sui::Container*>(findWidgetByName(name).get());
    return designScreen ? designScreen->widgets.findWidget<sui::Container>(name) : nullptr;
}

sui::Container* DynamicToolbar::fields(const char* panel, const char* container) const
{
    return dynamic_cast<sui::Container*>(childOf(group(panel, false), container));
}

void DynamicToolbar::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    sui::WidgetsMap& widgets = screen->widgets;
    if (screen->canvasWidget)
        screen->canvasWidget->setdynamicToolbarCB(&DynamicToolbar::Update, this);
    Update(true);

    // The text tool's controls.
    sui::Container* text = group("textWidgets", true);
    fontDropDown = dynamic_cast<sui::DropDown*>(childOf(text, "fontStyleDropDown"));
    if (fontDropDown) {
        fontDropDown->init();
        if (auto* list = dynamic_cast<sui::FontNameList*>(fontDropDown->popupList))
            list->fontsProvider = screen;
    }
    if (fontList* installed = getSystemFonts())
        updateFontList(*installed);
    boldButton = childOf(text, "bold");
    // The look of the style buttons at rest is the one the file gave the bold button: its
    // template, which a theme change restyles along with the rest of the file, so that a button
    // let go after the change wears the new theme. A copy taken here would keep the theme of the
    // start for good, once neither button wore it while the theme changed.
    if (boldButton)
        normalStyleWidget = boldButton->styles && boldButton->styles->normal ? boldButton->styles->normal
                                                                             : boldButton->clone();
    italicButton = childOf(text, "italic");
    justificationList = dynamic_cast<sui::SelectionList*>(childOf(text, "justification"));

    // The sculpt tool's controls.
    sui::Container* sculpt = group("sculptWidgets", false);
    brushSizeField = dynamic_cast<sui::NumberField*>(childOf(sculpt, "brushSizeSlider"));
    brushStrengthField = dynamic_cast<sui::NumberField*>(childOf(sculpt, "brushStrengthSlider"));
    symmetryButton = widgets.findWidget<sui::MultiStateButton>("symmetryBtn");
    symmetryLabel = childOf(sculpt, "symmetryLabel");

    // The edit modes.
    editModeDropDown = dynamic_cast<sui::DropDown*>(childOf(group("iconBtns", true), "editModeDropDown"));
    if (editModeDropDown) {
        editModeDropDown->init();
        if (sui::SelectionList* list = editModeDropDown->popupList) {
            list->removeChildren();
            for (const char* mode : { "dimensions", "rotation", "scale" })
                list->addItem(mode, mode, true, nullptr);
        }
        editModeDropDown->selectItem("dimensions");
    }
    dimLock = widgets.findWidget<sui::MultiStateButton>("dimLock");
    scaleLock = widgets.findWidget<sui::MultiStateButton>("scaleLock");
    if (scaleLock)
        scaleLock->setState(1);
    gridSnapCheckBox = dynamic_cast<sui::MultiStateButton*>(childOf(group("gridsnap", true), "gridsnapCheckBox"));
    if (auto* picker = dynamic_cast<MainScreenPart*>(
            childOf(group("filamentColourPickerWidgets", true), "filamentColourPickerButton")))
        picker->init(screen);
    if (auto* more = widgets.findWidget<sui::MoreButton>("moreDynamicToolsButton")) {
        more->canExpand = [](sui::Container* c) { return c && !c->getForm(); };
        more->isSeparator = [](sui::Widget* w) { return w && w->name == "sep"; };
    }

    // Listeners, all with the tool bar as data.
    if (brushSizeField)
        brushSizeField->addListener(sui::EventCode::Action, &DynamicToolbar::onSculptSize, this);
    if (brushStrengthField)
        brushStrengthField->addListener(sui::EventCode::Action, &DynamicToolbar::onSculptStrength, this);
    if (symmetryButton)
        symmetryButton->addListener(sui::EventCode::Action, &DynamicToolbar::onSculptSymmetry, this);
    // The word beside the tick box ticks it too: box and word are one target, as with any tick box.
    if (symmetryButton && symmetryLabel)
        symmetryLabel->addListener(sui::EventCode::Click, &DynamicToolbar::onSymmetryLabelClick, this);
    addListener(sui::EventCode::Release, &DynamicToolbar::onToolbarTouch, this);
    addListener(sui::EventCode::Timer, &DynamicToolbar::onUpdateTimer, this);
    auto* moreButton = widgets.findWidget<sui::MoreButton>("moreDynamicToolsButton");
    sui::Widget* morePopup = widgets.findWidget<sui::Widget>("moreDynamicTools");
    if (moreButton && moreButton->popup)
        morePopup = moreButton->popup.get();
    if (morePopup)
        morePopup->addListener(sui::EventCode::Release, &DynamicToolbar::onToolbarTouch, this);
    if (fontDropDown && fontDropDown->popupList)
        fontDropDown->popupList->addListener(sui::EventCode::Action, &DynamicToolbar::onFontDropDown, this);
    if (editModeDropDown && editModeDropDown->popupList)
        editModeDropDown->popupList->addListener(sui::EventCode::Action, &DynamicToolbar::onEditDropDown, this);
    if (dimLock)
        dimLock->addListener(sui::EventCode::Action, &DynamicToolbar::onDimLockAction, this);
    if (scaleLock)
        scaleLock->addListener(sui::EventCode::Action, &DynamicToolbar::onScaleLockAction, this);
    if (gridSnapCheckBox)
        gridSnapCheckBox->addListener(sui::EventCode::Action, &DynamicToolbar::onGridsnap, this);

    setToolListeners("standardMode", "dimensions");
    setToolListeners("rotationMode", "rotations");
    setToolListeners("scaleMode", "scales");
    lastEditMode = 1;
    // The scale lock starts locked: only x is typed.
    enableFields(fields("scaleMode", "scales"), false);

    // The stored units, shown at once.
    screen->changeUnits(screen->settings.units);
    if (gridSnapCheckBox)
        gridSnapCheckBox->setState(screen->settings.gridSnap ? 1 : 0);
}

void DynamicToolbar::setUnits(const std::string& newUnits)
{
    units = newUnits;
    unitsChanged = true;
}

void DynamicToolbar::setToolListeners(const std::string& panel, const std::string& container)
{
    sui::Container* c = fields(panel.c_str(), container.c_str());
    for (const char* name : kAxisFields) {
        sui::Widget* field = childOf(c, name);
        if (!field)
            continue;
        field->addListener(sui::EventCode::KeyDown, &DynamicToolbar::onKeyDown, this);
        field->addListener(sui::EventCode::FocusGained, &DynamicToolbar::onFocusIn, this);
        field->addListener(sui::EventCode::FocusLost, &DynamicToolbar::onFocusOut, this);
        field->addListener(sui::EventCode::TextChanged, &DynamicToolbar::onTextChanged, this);
    }
}

void DynamicToolbar::Update(void* toolbar, bool force)
{
    if (toolbar)
        static_cast<DynamicToolbar*>(toolbar)->Update(force);
}

void DynamicToolbar::updateSoon()
{
    // One pending refresh at most: a second request before it fires changes nothing.
    sui::engine().addTimer(0, this, false);
}

void DynamicToolbar::onUpdateTimer(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    if (!self)
        return;
    self->Update(true);
    if (!self->refusal.empty()) {
        const std::string message = std::move(self->refusal);
        self->refusal.clear();
        sui::engine().showMessageBox(32, message.c_str(), nullptr);
    }
}

void DynamicToolbar::Update(bool force)
{
    // A value typed for a selection that has changed since (select all, another tab) goes to the
    // models it was typed for before the fields show the new selection.
    if (typed && typedSelectionChanged())
        applyTyped();
    SRscene* s = scene();
    if (!s)
        return;
    int textModel = -1;
    const unsigned selected = s->models.getSelectionInfo(textModel);
    if (selected == 0 || s->tool >= SRscene::TOOL_MIRROR) {
        if (s->tool == SRscene::TOOL_SCULPT)
            setVisibleTools(SCULPT_WIDGETS);
        else if (visibleTools != 0)
            setVisibleTools(0);
        return;
    }
    const unsigned common = GRID_SNAP | ICON_BUTTONS | COLOUR_PICKER;
    unsigned bits = common;
    auto showMode = [&](int mode, const char* item) {
        if (editModeDropDown && (lastEditMode != mode || force))
            editModeDropDown->selectItem(item);
    };
    switch (s->editMode) {
    case 0:
        return;
    case 1:
        showMode(1, "dimensions");
        bits |= DIMENSIONS;
        break;
    case 3:
        showMode(3, "rotation");
        bits |= ROTATIONS;
        break;
    case 4:
        showMode(4, "scale");
        bits |= SCALES;
        break;
    default:
        break;
    }
    showSelection(s);
    lastEditMode = uint8_t(s->editMode & 0xff);
    if (selected == 1 && textModel >= 0) {
        refreshTextControls(textModel);
        bits |= TEXT_WIDGETS;
    }
    if (unitsChanged) {
        unitsChanged = false;
        setVisibleTools(bits);
    } else if (force || bits != visibleTools) {
        setVisibleTools(bits);
    } else {
        update();
    }
}

void DynamicToolbar::setVisibleTools(unsigned bits)
{
    for (const Group& g : kGroups)
        if (sui::Container* c = group(g.name, g.child))
            c->visibility = (bits & g.bit) ? sui::Visible : sui::Collapsed;
    if (bits & DIMENSIONS)
        if (auto* unit = dynamic_cast<sui::TextLabel*>(childOf(fields("standardMode", "dimensions"), "unit")))
            unit->setTextKey(("units." + units).c_str());
    update();
    autoSize();
    visibleTools = bits;
    sui::Engine::requestUpdate();
}

void DynamicToolbar::showSelection(SRscene* s)
{
    // The edit box follows the selection only when the next frame is drawn; the fields read the
    // selection now, so the box is brought up to date first (after a select-all or a cut the
    // previous selection's size would show otherwise).
    s->refreshEditBoxFrame();
    switch (s->editMode) {
    case 1:
        SetDims(nullptr, s->editBox.getSelectionDimensions(s->models));
        break;
    case 3:
        showValues("rotationMode", "rotations", s->editBox.getSelectionRotations(s->models) * kDegreesPerRadian);
        break;
    case 4:
        showValues("scaleMode", "scales", s->editBox.getSelectionScales(s->models) * 100.0f);
        break;
    default:
        break;
    }
}

std::vector<sui::Container*> DynamicToolbar::copiesOf(const char* container) const
{
    // The overflow pop-up holds copies of the groups that did not fit, made when it opened.
    std::vector<sui::Container*> found;
    auto* more = designScreen ? designScreen->widgets.findWidget<sui::MoreButton>("moreDynamicToolsButton") : nullptr;
    auto* popup = more ? dynamic_cast<sui::Container*>(more->popup.get()) : nullptr;
    std::vector<sui::Container*> open;
    if (popup)
        open.push_back(popup);
    while (!open.empty()) {
        sui::Container* c = open.back();
        open.pop_back();
        for (const auto& child : c->children)
            if (auto* inner = dynamic_cast<sui::Container*>(child.get())) {
                if (inner->name == container)
                    found.push_back(inner);
                else
                    open.push_back(inner);
            }
    }
    return found;
}

void DynamicToolbar::reloadTexts()
{
    sui::Container::reloadTexts();
    // The values are written again in the form of the language chosen now; a value being typed
    // is left as the user typed it.
    if (SRscene* s = scene(); s && (visibleTools & (DIMENSIONS | ROTATIONS | SCALES)) != 0)
        showSelection(s);
}

void DynamicToolbar::showValues(const char* panel, const char* container, CIwFVec3 values)
{
    sui::Widget* typing = typed ? typed->field.lock().get() : nullptr;
    std::vector<sui::Container*> rows = copiesOf(container);
    rows.insert(rows.begin(), fields(panel, container));
    const float v[3] = { values.x, values.y, values.z };
    for (sui::Container* row : rows)
        for (int i = 0; i < 3; ++i)
            if (auto* field = dynamic_cast<sui::TextField*>(childOf(row, kAxisFields[i])); field && field != typing)
                field->setText(fieldText(v[i]).c_str());
}

void DynamicToolbar::SetDims(sui::Container* other, CIwFVec3 size)
{
    if (units == "inch")
        size = size * (1.0f / kMillimetresPerInch);
    showValues("standardMode", "dimensions", size);
    if (other && other != fields("standardMode", "dimensions"))
        SetValues(other, size);
}

void DynamicToolbar::SetValues(sui::Container* container, CIwFVec3 values)
{
    const float v[3] = { values.x, values.y, values.z };
    for (int i = 0; i < 3; ++i)
        if (auto* field = dynamic_cast<sui::TextField*>(childOf(container, kAxisFields[i])))
            field->setText(fieldText(v[i]).c_str());
}

void DynamicToolbar::SetValues(const std::shared_ptr<sui::Widget>& container, CIwFVec3 values)
{
    SetValues(dynamic_cast<sui::Container*>(container.get()), values);
}

void DynamicToolbar::GetValues(sui::Container* container, CIwFVec3& values)
{
    float* v[3] = { &values.x, &values.y, &values.z };
    for (int i = 0; i < 3; ++i) {
        auto* field = dynamic_cast<sui::TextField*>(childOf(container, kAxisFields[i]));
        if (!field || field->getText().empty())
            continue;
        // A text that is not one number keeps the component.
        double read = 0.0;
        if (fieldNumber(field->getText(), read))
            *v[i] = float(read);
    }
}

void DynamicToolbar::GetValues(const std::shared_ptr<sui::Widget>& container, CIwFVec3& values)
{
    GetValues(dynamic_cast<sui::Container*>(container.get()), values);
}

CIwFVec3 DynamicToolbar::getScales(sui::Container* container, bool locked, CIwFVec3& current)
{
    CIwFVec3 percent(100.0f, 100.0f, 100.0f);
    GetValues(container, percent);
    return scalesFrom(percent, locked, current, container);
}

CIwFVec3 DynamicToolbar::scalesFrom(CIwFVec3 percent, bool locked, const CIwFVec3& current, sui::Container* container)
{
    auto factor = [](float p) { return p < 1.0f ? 0.01f : p / 100.0f; };
    const float x = factor(percent.x);
    if (!locked)
        return { x, factor(percent.y), factor(percent.z) };
    const float k = x / current.x;
    const CIwFVec3 result(x, percent.y / 100.0f * k, percent.z / 100.0f * k);
    sui::Container* own = fields("scaleMode", "scales");
    SetValues(own, result * 100.0f);
    if (container && container != own)
        SetValues(container, result * 100.0f);
    return result;
}

void DynamicToolbar::onKeyDown(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    auto& key = static_cast<sui::KeyboardEvent&>(event);
    if (!self)
        return;
    if (key.key == SDLK_RETURN || key.key == SDLK_KP_ENTER) {
        self->applyField(event.target);
    } else if (key.key == SDLK_TAB) {
        // Tab goes on to the next axis field (Shift+Tab back), applying the typed value as the
        // field is left, and the next field's value is selected for typing over.
        key.cancel = true;
        event.level = 102;
        self->focusNextAxisField(event.target, (key.modifiers & KMOD_SHIFT) != 0);
    } else if (key.key == SDLK_ESCAPE) {
        // What was typed is dropped: the focus loss that follows applies nothing.
        self->typed.reset();
        if (auto* field = dynamic_cast<sui::TextField*>(event.target))
            field->setText(self->focusText.c_str());
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
    }
}

void DynamicToolbar::focusNextAxisField(sui::Widget* from, bool backwards)
{
    auto* row = from ? dynamic_cast<sui::Container*>(from->parent) : nullptr;
    if (!row)
        return;
    std::vector<std::shared_ptr<sui::Widget>> axes;
    int at = -1;
    for (const char* name : kAxisFields) {
        std::shared_ptr<sui::Widget> field = row->findWidgetByName(name);
        if (!field || !field->isDrawn() || !field->touchEnabled)
            continue;
        if (field.get() == from)
            at = static_cast<int>(axes.size());
        axes.push_back(field);
    }
    if (at < 0 || axes.size() < 2)
        return;
    const int count = static_cast<int>(axes.size());
    const std::shared_ptr<sui::Widget>& next = axes[static_cast<size_t>((at + (backwards ? count - 1 : 1)) % count)];
    sui::engine().setKeyboardFocus(next);
    if (auto* field = dynamic_cast<sui::TextField*>(next.get()))
        field->selectAll();
}

void DynamicToolbar::onFocusIn(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    if (auto* field = dynamic_cast<sui::TextField*>(event.target); self && field)
        self->focusText = field->getText();
}

void DynamicToolbar::onFocusOut(sui::Event& event)
{
    if (auto* self = static_cast<DynamicToolbar*>(event.data))
        self->applyField(event.target);
}

void DynamicToolbar::onTextChanged(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    sui::Widget* source = event.source ? event.source : event.target;
    auto* field = dynamic_cast<sui::TextField*>(source);
    auto* row = field ? dynamic_cast<sui::Container*>(field->parent) : nullptr;
    SRscene* s = self ? self->scene() : nullptr;
    if (!row || !s)
        return;
    if (self->typed && self->typed->field.lock().get() == field)
        return;
    // The first key typed: the value will apply to the models selected now, whatever the
    // selection is when the field is left.
    if (self->typed)
        self->applyTyped();
    TypedValue value;
    value.field = row->getChildPtr(field);
    value.scene = s;
    s->models.getSelections(value.selection);
    self->typed = std::move(value);
}

void DynamicToolbar::applyField(sui::Widget* widget)
{
    // Only what the user typed is applied: leaving a field where nothing was typed changes
    // nothing (its text is a rounded display, 20 mm shows as 0.79 in inches).
    if (widget && typed && typed->field.lock().get() == widget)
        applyTyped();
}

SRscene* DynamicToolbar::openScene(SRscene* s) const
{
    if (!s || !designScreen || !designScreen->canvasWidget)
        return nullptr;
    for (const auto& open : designScreen->canvasWidget->sceneList())
        if (open.get() == s)
            return s;
    return nullptr;
}

bool DynamicToolbar::typedSelectionChanged() const
{
    if (!typed)
        return false;
    if (typed->scene != scene())
        return true;
    std::vector<bool> now;
    typed->scene->models.getSelections(now);
    return now != typed->selection;
}

void DynamicToolbar::applyTyped()
{
    if (!typed)
        return;
    TypedValue value = std::move(*typed);
    typed.reset();
    const std::shared_ptr<sui::Widget> held = value.field.lock();
    auto* field = dynamic_cast<sui::TextField*>(held.get());
    SRscene* s = openScene(value.scene);
    if (!field || !s)
        return;
    const std::string text = field->getText();
    double number = 0.0;
    if (!fieldNumber(text, number)) {
        // Nothing changes; the field shows the value again and, unless it was simply emptied, the
        // user is told why the text was not taken.
        if (s == scene())
            showSelection(s);
        if (!strutil::isBlank(text))
            reportRefusal(text);
        return;
    }
    // The value goes to the models it was typed for; the selection made since is put back after.
    std::vector<bool> now;
    s->models.getSelections(now);
    const bool other = now != value.selection;
    const CIwFMat boxMatrix = s->editBox.matrix;
    if (other) {
        s->models.setUndoSelections(value.selection);
        s->editBox.setBox(s->models, false);
    }
    applyValue(s, field, number);
    if (other) {
        s->models.setUndoSelections(now);
        s->editBox.setBox(s->models, false);
        if (!s->editBox.singleModel)
            s->editBox.matrix = boxMatrix;
    }
    if (s == scene())
        showSelection(s);
}

void DynamicToolbar::applyValue(SRscene* s, sui::TextField* field, double value)
{
    const double f = units == "inch" ? double(kMillimetresPerInch) : 1.0;
    CIwFVec3 current = s->editBox.matrix.getScale();
    const CIwFVec3 d = s->editBox.getSelectionDimensions(s->models);
    auto* parentFields = dynamic_cast<sui::Container*>(field->parent);
    const std::string& name = field->name;
    const int axis = name == "xValue" ? 0 : name == "yValue" ? 1 : name == "zValue" ? 2 : -1;
    if (axis < 0)
        return;
    s->undoHistory.logUndoMatrices(s->models);
    switch (s->editMode) {
    case 1: {
        double v = value * f;
        v = value > 0.0 ? std::max(v, 1.0) : std::min(v, -1.0);
        const bool uniform = axis == 0 && dimLock && dimLock->getState() == 1;
        const float extent = axis == 0 ? d.x : axis == 1 ? d.y : d.z;
        const float k = float(v / double(extent));
        // A flat axis has no extent to scale from: the factor would be infinite.
        if (!(extent > 0.0f) || !std::isfinite(k))
            break;
        CIwFVec3 scale(1.0f, 1.0f, 1.0f);
        if (uniform)
            scale = CIwFVec3(k, k, k);
        else if (axis == 0)
            scale.x = k;
        else if (axis == 1)
            scale.y = k;
        else
            scale.z = k;
        s->models.scaleSelections(scale, CIwFVec3(0, 0, 0), s->pool, false);
        break;
    }
    case 3:
        s->models.rotateSelectionsAbs(static_cast<signed char>(axis), float(value) * kRadiansPerDegree, CIwFVec3(0, 0, 0));
        break;
    case 4: {
        // The axes not typed keep their scales exactly, not as the fields round them.
        CIwFVec3 percent = s->editBox.getSelectionScales(s->models) * 100.0f;
        (axis == 0 ? percent.x : axis == 1 ? percent.y : percent.z) = float(value);
        const CIwFVec3 k = scalesFrom(percent, scaleLock && scaleLock->getState() == 1, current, parentFields);
        s->models.scaleSelections(k, CIwFVec3(0, 0, 0), s->pool, true);
        s->editBox.matrix.m[0][0] = k.x;
        s->editBox.matrix.m[1][1] = k.y;
        s->editBox.matrix.m[2][2] = k.z;
        break;
    }
    default:
        break;
    }
    s->undoHistory.postLogUndoMatrices(s->models);
}

void DynamicToolbar::reportRefusal(const std::string& text)
{
    const Lang* lang = sui::Engine::language();
    refusal = lang ? lang->format("vFieldNotANumber", text) : "\"" + text + "\" is not a number.";
    SDL_Log("A size field refused \"%s\": not a number", text.c_str());
    // The message waits for its answer in a loop of its own, so it opens from the bar's timer,
    // after the event that left the field (a press on the 3D view, a command, a change of the
    // selection) has been handled, not in the middle of it.
    sui::engine().addTimer(0, this, false);
}

void DynamicToolbar::update()
{
    sui::Container::update();
    for (sui::DropDown* dropDown : { editModeDropDown, fontDropDown })
        if (dropDown)
            placeDropDownList(*dropDown);
}

void DynamicToolbar::placeDropDownList(sui::DropDown& dropDown)
{
    sui::Overlay* list = dropDown.popup;
    if (!list || !list->parent || list->anchor.get() != &dropDown)
        return;  // not open, or placed by another widget
    const sui::Widget& area = *list->parent;
    const float roomBelow = area.pos.y + area.size.y - (dropDown.pos.y + dropDown.size.y);
    const float roomAbove = dropDown.pos.y - area.pos.y;
    const bool below = roomBelow >= list->size.y || roomBelow >= roomAbove;
    // Below: the list's top at the field's bottom. Above: its bottom at the field's top.
    const int gravity = below ? sui::End : sui::Start;
    const sui::Unit topUnit = sui::Unit::Weight;
    const sui::Unit bottomUnit = below ? sui::Unit::Weight : sui::Unit::Px;
    if (list->gravity == gravity && list->margins.topUnit == topUnit && list->margins.bottomUnit == bottomUnit)
        return;
    list->gravity = gravity;
    list->margins.topUnit = topUnit;
    list->margins.bottomUnit = bottomUnit;
    list->margins.bottom = 0.0f;
    list->update();
    sui::Engine::requestUpdate();
}

void DynamicToolbar::onEditDropDown(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    auto* list = dynamic_cast<sui::SelectionList*>(event.source);
    SRscene* s = self ? self->scene() : nullptr;
    if (!list || !s)
        return;
    const std::string item = list->getSelectItemName();
    if (item == "dimensions")
        s->editMode = 1;
    else if (item == "rotation")
        s->editMode = 3;
    else if (item == "scale")
        s->editMode = 4;
    if (self->editModeDropDown && list != self->editModeDropDown->popupList)
        self->editModeDropDown->selectItem(item.c_str());
    self->Update(true);
    event.level = 102;
}

void DynamicToolbar::applyLock(sui::Event& event, sui::MultiStateButton* own, const char* panel, const char* container,
                               const char* unlockedTip, const char* lockedTip)
{
    auto* button = dynamic_cast<sui::MultiStateButton*>(event.source);
    if (!button)
        return;
    const unsigned state = button->getState();
    enableFields(fields(panel, container), state == 0);
    const char* tip = state == 0 ? unlockedTip : lockedTip;
    if (sui::Widget* image = button->getImage())
        image->toolTip = tip;
    button->toolTip = tip;
    if (own && own != button) {
        own->setState(state);
        own->toolTip = tip;
        if (sui::Widget* image = own->getImage())
            image->toolTip = tip;
        enableFields(dynamic_cast<sui::Container*>(button->parent), state == 0);
    }
    update();
}

void DynamicToolbar::onDimLockAction(sui::Event& event)
{
    if (auto* self = static_cast<DynamicToolbar*>(event.data))
        self->applyLock(event, self->dimLock, "standardMode", "dimensions", "ttt_dimunlock", "ttt_dimlock");
}

void DynamicToolbar::onScaleLockAction(sui::Event& event)
{
    if (auto* self = static_cast<DynamicToolbar*>(event.data))
        self->applyLock(event, self->scaleLock, "scaleMode", "scales", "ttt_scaleunlock", "ttt_scalelock");
}

void DynamicToolbar::onToolbarTouch(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    sui::Widget* released = event.source;
    SRscene* s = self ? self->scene() : nullptr;
    if (!released || !s)
        return;
    const std::string& name = released->name;
    SR3Dcanvas* canvas = self->designScreen->canvasWidget;
    if (name == "turn90button")
        s->rotateSelectionsY(kQuarterTurn, s->editBox.centre);
    else if (name == "rotover90button")
        s->rotateSelectionsX(kQuarterTurn, s->editBox.centre);
    else if (name == "duplicateBtn") {
        s->copy(canvas->clipboard);
        s->paste(canvas->clipboard);
    } else if (name == "deleteBtn")
        s->deleteSelections(nullptr);
    else if (name == "groupBtn")
        s->group();
    else if (name == "ungroupBtn")
        s->ungroup();
    else if (name == "unionBtn")
        s->boolUnion();
    else if (name == "interBtn")
        s->boolInter();
    else if (name == "diffBtn")
        s->boolDiffA();
    else if (name == "fdiffBtn")
        s->boolDiffB();
    else if (name == "floorBtn")
        s->floorSelections();
    else if (name == "arrangeBtn")
        s->centreSelections();
    else if (name == "bold")
        self->changeFontStyle(true, false, released);
    else if (name == "italic")
        self->changeFontStyle(false, true, released);
    else if (name == "justifyLeft")
        s->changeSelectedTextStyle(3, 0);
    else if (name == "justifyCentered")
        s->changeSelectedTextStyle(3, 1);
    else if (name == "justifyRight")
        s->changeSelectedTextStyle(3, 2);
    // A copy of the justification list in the overflow pop-up keeps the bar's own in step.
    sui::SelectionList* own = self->justificationList;
    if (own && released->parent && released->parent != own && released->parent->name == own->name)
        own->selectItem(name.c_str(), false);
    // A command may have changed the selection: the bar follows at once, not at the next gesture.
    self->Update(false);
}

void DynamicToolbar::onGridsnap(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    auto* box = dynamic_cast<sui::MultiStateButton*>(event.source);
    if (!self || !box || !self->designScreen)
        return;
    self->designScreen->enableSnap(box->getState() != 0);
}
