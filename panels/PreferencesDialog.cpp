/*
 * Connects the preferences window's widgets with the stored settings and the 3D view's grid.
 * init() finds the widgets by name, registers static listeners that get the window back from
 * event.data, and puts the stored grid size, unit and snapping into effect, so it has to run
 * before the other methods have anything to work on. open() selects the stored choices,
 * onControlAction() enables Apply and previews the unit, and apply() hands the choices to the main
 * screen and the settings and saves them. Grid lengths stay in millimetres everywhere except in
 * the number field, which shows currentUnit.
 */
#include "panels/PreferencesDialog.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "panels/ChildLookup.h"
#include "panels/ModalPanel.h"
#include "panels/PressRelease.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/PagesContainer.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

constexpr float kMillimetresPerInch = 25.4f;

// The grid size's unit beside its field, in the interface language ("mm" reads "мм" in Russian).
void showUnitLabel(sui::NumberField* field, const std::string& unit)
{
    // The label's text is looked up under "units." plus the unit, so "mm" gives "units.mm".
    // Without a translation the key itself is shown.
    if (auto* label = panels::child<sui::TextLabel>(field, "unitLabel")) {
        std::string text;
        const std::string key = "units." + unit;
        label->setText(sui::Engine::translate(text, key) ? text : key);
    }
}
constexpr float kMillimetreGridStep = 0.5f;
// Counted in inches, as the field is then: one step is 0.05 * 25.4 = 1.27 mm.
constexpr float kInchGridStep = 0.05f;

// Looks a widget up in the main screen's map. A missing name is logged and gives null, so a UI
// file lacking one control does not stop the rest of the window from being set up.
std::shared_ptr<sui::Widget> mappedShared(DesignScreen* screen, const char* name)
{
    auto it = screen->widgets.find(name);
    if (it != screen->widgets.end() && it->second)
        return it->second;
    SDL_Log("PreferencesDialog: the UI file has no \"%s\"", name);
    return nullptr;
}

template <class T = sui::Widget>
T* mapped(DesignScreen* screen, const char* name)
{
    // The raw pointer does not keep the widget alive; the map's own reference has to. A widget of
    // another type also gives null, but without a log line.
    return dynamic_cast<T*>(mappedShared(screen, name).get());
}

template <class Widget>
void listen(Widget* widget, int type, sui::EventDispatcher::Listener fn, void* data)
{
    // A null widget is passed over, so init() can register listeners without testing every lookup
    // first.
    if (widget)
        widget->addListener(type, fn, data);
}

PreferencesDialog* self(sui::Event& event)
{
    // The cast is right only for listeners registered with a PreferencesDialog pointer as data.
    // The class has several bases, and a pointer to one of them would not be adjusted on its way
    // through void*.
    return static_cast<PreferencesDialog*>(event.data);
}

// The interval choices' names are days in decimal; anything else is not an interval.
bool parseDays(const std::string& text, uint32_t& days)
{
    const char* end = text.data() + text.size();
    // "7" gives 7. "7d" stops at the "d" and is refused, as are "-1", an empty text and a number
    // too large for 32 bits. The value in days counts only when the result is true, since "7d" has
    // already stored 7 there.
    auto [rest, error] = std::from_chars(text.data(), end, days, 10);
    return error == std::errc() && rest == end && !text.empty();
}

}  // namespace

PreferencesDialog::PreferencesDialog()
{
    setWindowTitleKey("tPreferences");
}

PreferencesDialog::~PreferencesDialog()
{
    // Covers every way the window can go, also those that pass through neither OK nor Cancel, so
    // the main window is not left dimmed.
    ModalPanel::liftDimming(dimming);
    applyButton.reset();
    printerAddButton.reset();
    printerRemoveButton.reset();
    printerEditButton.reset();
    pickerAddButton.reset();
    pickerCancelButton.reset();
    formAddButton.reset();
    formCancelButton.reset();
}

// Runs in a fixed order: pages, controls, then the stored values, with SWindow::init() last. The
// pointers found here are used by all the handlers.
void PreferencesDialog::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    settings = &screen->settings;
    setParentScreen(screen);
    setWindowTitleKey("tPreferences");

    // The pages of the window body.
    advancedPreferences = mapped<sui::PagesContainer>(screen, kBodyName);
    // Without the body nothing more is looked up or listened to and SWindow::init() is not
    // reached; only the screen, the settings and the title are set by then.
    if (!advancedPreferences)
        return;
    settingsPage = panels::child<sui::Container>(advancedPreferences, "settings");
    tabsContainer = panels::child<sui::PagesContainer>(settingsPage, "tabsContainer");
    preferencesPage = panels::child<sui::Container>(tabsContainer, "preferencesDialog");
    printerManagerPage = panels::child<sui::Container>(tabsContainer, "printerManagerDialog");
    addCustomPrinterPage = panels::child<sui::Container>(advancedPreferences, "addcustomprinterdialog");
    addPrinterPage = panels::child<sui::Container>(advancedPreferences, "addprinter");
    buttons = panels::child<sui::Container>(settingsPage, "buttons");
    printerList = panels::child<sui::SelectionList>(printerManagerPage, "printerList");
    preDefList = panels::at<sui::SelectionList>(addPrinterPage, { "CustomPrinterDropDown", "preDefList" });
    listen(printerList, sui::EventCode::Action, &PreferencesDialog::onPrinterListAction, this);

    tabs = panels::child<sui::SelectionList>(settingsPage, "tabs");
    if (tabs) {
        // Selected before the listener is added, so this first choice cannot run onTabsAction()
        // while the window is half set up.
        tabs->selectItem(kGeneralTab, false);
        tabs->addListener(sui::EventCode::Action, &PreferencesDialog::onTabsAction, this);
    }

    // The general tab's controls; the window fills three drop-downs itself.
    applyButton = mappedShared(screen, "prefApplyButton");
    checkForUpdatesDropDown = mapped<sui::DropDown>(screen, "prefCheckForUpdatesDropDown");
    if (checkForUpdatesDropDown) {
        checkForUpdatesDropDown->init();
        // The items are named by their number of days, so an interval of 7 selects the item "7".
        // apply() turns the name back into a number with parseDays().
        checkForUpdatesDropDown->selectItem(std::to_string(settings->updateCheckInterval).c_str());
    }
    languageDropDown = mapped<sui::DropDown>(screen, "prefLanguageDropDown");
    fillDropDown(languageDropDown, offeredLanguages());
    unitDropDown = mapped<sui::DropDown>(screen, "prefUnitDropDown");
    fillDropDown(unitDropDown, { { "inch", "prefInches" }, { "mm", "prefMillimetres" } });
    largeModelActionList = mapped<sui::SelectionList>(screen, "prefLargeModelActionSelectionList");
    pipCheckButton = mapped<sui::MultiStateButton>(screen, "prefEnablePIPCheckButton");
    if (largeModelActionList) {
        const int32_t action = settings->largeModelAction;
        // 1 selects "resize", 2 "doNotResize" and any other value "ask"; apply() maps the names
        // back the same way.
        largeModelActionList->selectItem(action == 1 ? "resize" : action == 2 ? "doNotResize" : "ask", false);
    }
    // A drop-down's choice is made in its pop-up list, so the listener goes on that list. The
    // three filled here must already have been through fillDropDown(), which calls init() on them.
    listenToPopup(languageDropDown);
    listenToPopup(unitDropDown);
    listen(largeModelActionList, sui::EventCode::Action, &PreferencesDialog::onControlAction, this);
    listenToPopup(checkForUpdatesDropDown);
    listen(pipCheckButton, sui::EventCode::Action, &PreferencesDialog::onControlAction, this);
    gridSizeField = mapped<sui::NumberField>(screen, "gridSize");
    listen(gridSizeField, sui::EventCode::Action, &PreferencesDialog::onGridSize, this);
    enableSnapping = mapped<sui::MultiStateButton>(screen, "enableSnapping");
    listen(enableSnapping, sui::EventCode::Action, &PreferencesDialog::onEnableSnapping, this);
    showToolInfo = mapped<sui::MultiStateButton>(screen, "showToolInfo");
    listen(showToolInfo, sui::EventCode::Action, &PreferencesDialog::onControlAction, this);
    themeDropDown = mapped<sui::DropDown>(screen, "prefThemeDropDown");
    fillDropDown(themeDropDown, { { "light", "prefTheme_light" }, { "dark", "prefTheme_dark" } });
    listenToPopup(themeDropDown);

    // The printers tab's buttons.
    printerAddButton = mappedShared(screen, "printerAdd");
    printerRemoveButton = mappedShared(screen, "printerRemove");
    printerEditButton = mappedShared(screen, "printerEdit");
    // These three handlers listen to Release, which alone does not mean a finished press, so each
    // asks panels::completesPress() before it acts.
    listen(printerAddButton.get(), sui::EventCode::Release, &PreferencesDialog::onPrinterAddButtonTouchEnd, this);
    listen(printerRemoveButton.get(), sui::EventCode::Release, &PreferencesDialog::onPrinterRemoveButtonTouchEnd, this);
    listen(printerEditButton.get(), sui::EventCode::Release, &PreferencesDialog::onPrinterEditButtonTouchEnd, this);

    pipInfoLink = mapped(screen, "prefPIPInfoLink");
    listen(pipInfoLink, sui::EventCode::Action, &PreferencesDialog::onPIPInfoLinkAction, this);
    // Apply has two listeners: Release greys the button out again, Action carries out the changes.
    listen(applyButton.get(), sui::EventCode::Release, &PreferencesDialog::onApplyButtonTouchEnd, this);
    listen(applyButton.get(), sui::EventCode::Action, &PreferencesDialog::onApplyButtonAction, this);
    cancelButton = mapped(screen, "prefCancelButton");
    listen(cancelButton, sui::EventCode::Action, &PreferencesDialog::onCancelButtonAction, this);
    okButton = mapped(screen, "prefOkButton");
    listen(okButton, sui::EventCode::Action, &PreferencesDialog::onOkButtonAction, this);

    // The picker's and the form's parts.
    pickerAddButton = panels::sharedAt(addPrinterPage, { "buttons", "addButton" });
    pickerCancelButton = panels::sharedAt(addPrinterPage, { "buttons", "cancelButton" });
    // The form has to find its parts first, because the two buttons below are looked up under its
    // leftSide.
    form.find(addCustomPrinterPage);
    formAddButton = panels::sharedAt(form.leftSide, { "buttons", "addButton" });
    formCancelButton = panels::sharedAt(form.leftSide, { "buttons", "cancelButton" });

    // The stored grid size, unit and snapping reach the grid and the fields.
    setGridSize(static_cast<float>(settings->gridSize));
    SetUnits(settings->units);
    enableSnap(settings->gridSnap);
    if (showToolInfo)
        showToolInfo->setState(settings->showToolInfo ? 1u : 0u);

    listen(form.squareButton, sui::EventCode::Release, &PreferencesDialog::onSquareButtonPress, this);
    listen(form.circleButton, sui::EventCode::Release, &PreferencesDialog::onCircleButtonPress, this);
    // Listens to Action in spite of the handler's name, so that handler makes no completesPress()
    // test of its own.
    listen(pickerAddButton.get(), sui::EventCode::Action, &PreferencesDialog::onPredefinedPrinterAddButtonTouchEnd, this);
    listen(pickerCancelButton.get(), sui::EventCode::Action, &PreferencesDialog::onPredefinedCancelButtonAction, this);
    listen(formAddButton.get(), sui::EventCode::Action, &PreferencesDialog::onCustomAddButtonAction, this);
    listen(formCancelButton.get(), sui::EventCode::Action, &PreferencesDialog::onCustomCancelButtonAction, this);

    SWindow::init(screen->widgets, kBodyName);
}

std::vector<std::pair<const char*, const char*>> PreferencesDialog::offeredLanguages()
{
    static const std::pair<const char*, const char*> kLanguages[] = {
        { "en", "language.en" }, { "pt", "language.pt" }, { "es", "language.es" }, { "fr", "language.fr" },
        { "de", "language.de" }, { "ko", "language.ko" }, { "ru", "language.ru" }, { "jp", "language.jp" },
    };
    // Only languages the translation file has texts for: any other would show English under a
    // foreign name at best. Without a translation file English is still offered.
    const Lang* lang = sui::Engine::language();
    std::vector<std::pair<const char*, const char*>> offered;
    for (const auto& item : kLanguages) {
        // English gets its own test so that the list is not empty when there is no translation
        // file or it holds no languages. If the file has languages but lacks English, English is
        // not offered.
        const bool english = std::string_view(item.first) == Lang::getFallbackLanguage();
        if (lang && lang->hasLanguage(item.first))
            offered.push_back(item);
        else if (english && (!lang || lang->getLanguages().empty()))
            offered.push_back(item);
    }
    return offered;
}

void PreferencesDialog::fillDropDown(sui::DropDown* dropDown, const std::vector<std::pair<const char*, const char*>>& items)
{
    if (!dropDown)
        return;
    // init() comes before the test of popupList, and the items are added only if there is a list
    // afterwards.
    dropDown->init();
    if (!dropDown->popupList)
        return;
    for (const auto& [name, key] : items)
        dropDown->popupList->addItem(name, key, true, nullptr);
}

void PreferencesDialog::listenToPopup(sui::DropDown* dropDown)
{
    if (dropDown && dropDown->popupList)
        dropDown->popupList->addListener(sui::EventCode::Action, &PreferencesDialog::onControlAction, this);
}

std::string PreferencesDialog::selectedName(const sui::SelectionList* list)
{
    // An empty name stands for both no list and no selection, so callers need a single test. The
    // drop-down overload passes its pop-up list on to this one.
    return list && list->selectedItem ? list->selectedItem->name : std::string();
}

std::string PreferencesDialog::selectedName(const sui::DropDown* dropDown)
{
    return dropDown ? selectedName(dropDown->popupList) : std::string();
}

// Brings the controls in line with the stored settings at each opening, dropping choices that were
// made earlier but not applied.
void PreferencesDialog::open()
{
    SWindow::open();
    setEnabled(applyButton, false);
    // Selecting does not fire the controls' actions, so Apply stays disabled.
    const Lang* lang = sui::Engine::language();
    if (languageDropDown && lang)
        languageDropDown->selectItem(lang->getLanguage().c_str());
    if (unitDropDown && settings)
        unitDropDown->selectItem(settings->units.c_str());
    // A stored theme that is not among the items falls back to "light". The next apply() then sees
    // a difference and stores "light".
    if (themeDropDown && settings && !themeDropDown->selectItem(settings->theme.c_str()))
        themeDropDown->selectItem("light");
    // A stored value of 2 shows as state 0, every other value as state 1.
    if (pipCheckButton && settings)
        pipCheckButton->setState(settings->pip == 2 ? 0u : 1u);
}

// The first argument is ignored. Remove and Edit start disabled and are enabled by
// onPrinterListAction() once a printer is picked that allows them.
void PreferencesDialog::show(bool, bool printersTab)
{
    sui::Screen::show();
    // The main window waits behind the preferences dimmed, as behind every other window of ours.
    ModalPanel::dimBehind(dimming, designScreen, *this, "preferencesDimming");
    invalidate();
    setEnabled(printerRemoveButton, false);
    setEnabled(printerEditButton, false);
    showTab(printersTab);
}

void PreferencesDialog::showTab(bool printersTab)
{
    // Rebuilt before its page appears, so the list does not show printers that are gone. With
    // unchanged keys the call returns early.
    if (printersTab)
        refreshPrinterList();
    if (tabs)
        tabs->selectItem(printersTab ? kPrintersTab : kGeneralTab, false);
    // The inner pages are switched first, then the outer ones return to the settings page, which
    // also leaves the printer picker or the custom-printer form if one was showing.
    showPage(tabsContainer, printersTab ? static_cast<sui::Widget*>(printerManagerPage) : preferencesPage);
    showPage(advancedPreferences, settingsPage);
}

void PreferencesDialog::showPage(sui::PagesContainer* pages, sui::Widget* page)
{
    if (pages && page)
        pages->changeCurrentPage(page);
}

bool PreferencesDialog::calculateSize(int flags)
{
    const bool result = sui::Screen::calculateSize(flags);
    // Later layouts keep the current page; otherwise a new layout would throw the user out of the
    // printer picker or the form.
    if (flags & sui::FirstLayout) {
        // A new native window opens on the settings page, on the tab that is selected: the
        // print panel's way in asks for the printers tab before the window is laid out.
        const bool printersTab = selectedName(tabs) == kPrintersTab;
        showPage(tabsContainer, printersTab ? static_cast<sui::Widget*>(printerManagerPage) : preferencesPage);
        showPage(advancedPreferences, settingsPage);
    }
    return result;
}

void PreferencesDialog::update()
{
    // The printers can change while the window stands, so the list is compared with the registry
    // on each update, ahead of the base class's own update.
    refreshPrinterList();
    sui::Screen::update();
}

void PreferencesDialog::reloadTexts()
{
    sui::Screen::reloadTexts();
    // A drop-down's list is out of the window's tree until it pops up, and what the drop-down
    // shows is a copy of the chosen item: both are given the new language here, or the next
    // opening would show the old one.
    for (sui::DropDown* dropDown : { languageDropDown, unitDropDown, themeDropDown, checkForUpdatesDropDown })
        if (dropDown && dropDown->popupList) {
            dropDown->popupList->reloadTexts();
            if (dropDown->popupList->selectedItem)
                dropDown->SelectItem();
        }
    // This label was given finished text, so it is translated afresh here for the unit on show.
    showUnitLabel(gridSizeField, currentUnit);
    // New texts can change the heights. The inner container is fitted first because the outer one
    // holds the page it sits on.
    if (tabsContainer)
        tabsContainer->fitHeightToContent();
    if (advancedPreferences)
        advancedPreferences->fitHeightToContent();
}

// Null without a screen, a canvas or a scene, so each caller tests the result before using it.
grid3d* PreferencesDialog::grid() const
{
    SR3Dcanvas* canvas = designScreen ? designScreen->canvas() : nullptr;
    SRscene* scene = canvas ? canvas->currentScene() : nullptr;
    return scene ? scene->grid : nullptr;
}

void PreferencesDialog::setGridSpacing(float millimetres)
{
    if (grid3d* g = grid())
        g->spacing = CIwFVec2(millimetres, millimetres);
}

void PreferencesDialog::setGridSize(float millimetres)
{
    // The setting is changed even when there is no grid yet. This works in memory only; within
    // this window, apply() is what saves it.
    setGridSpacing(millimetres);
    if (settings)
        settings->gridSize = millimetres;
}

// Changes only how the grid size is shown: neither the grid nor settings->units is touched, so a
// unit can be previewed before Apply.
void PreferencesDialog::SetUnits(std::string unit)
{
    currentUnit = std::move(unit);
    if (!gridSizeField)
        return;
    grid3d* g = grid();
    // Taken from the grid in millimetres, not from the field, so switching units back and forth
    // adds no rounding. Without a grid the stored size is used.
    float size = g ? g->spacing.x : static_cast<float>(settings ? settings->gridSize : 0.0);
    // The arrows step by a round amount of the unit shown: half a millimetre, or a twentieth of
    // an inch (a millimetre step would read 0.20, 0.70 in inches).
    if (currentUnit == "inch") {
        // A spacing of 12.7 mm shows as 0.5 inch.
        size /= kMillimetresPerInch;
        gridSizeField->setStep(kInchGridStep);
    } else {
        gridSizeField->setStep(kMillimetreGridStep);
    }
    gridSizeField->setValue(size);
    showUnitLabel(gridSizeField, currentUnit);
}

// Keeps the setting, the grid and the button alike, since the call may come from outside this
// window as well as from the button.
void PreferencesDialog::enableSnap(bool on)
{
    if (settings)
        settings->gridSnap = on;
    if (grid3d* g = grid())
        g->snap = on;
    if (enableSnapping)
        enableSnapping->setState(on ? 1u : 0u);
}

void PreferencesDialog::setEnabled(const std::shared_ptr<sui::Widget>& widget, bool enabled)
{
    if (widget)
        widget->enable(enabled);
}

void PreferencesDialog::onControlAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window)
        return;
    // Every control that reports here enables Apply, even if the choice made equals the stored
    // one.
    window->setEnabled(window->applyButton, true);
    // A unit chosen but not yet applied already shows the grid size in that unit.
    const std::string unit = selectedName(window->unitDropDown);
    // Runs for the other controls too, which does no harm: SetUnits() works the size out afresh
    // from the grid.
    if (!unit.empty())
        window->SetUnits(unit);
}

void PreferencesDialog::onGridSize(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->gridSizeField)
        return;
    float size = window->gridSizeField->value;
    // The field's number is in the unit on show, which may not be applied yet, hence currentUnit
    // and not settings->units. An entry of 0.5 inch is stored as 12.7 mm.
    if (window->currentUnit == "inch")
        size *= kMillimetresPerInch;
    window->setGridSize(size);
}

void PreferencesDialog::onEnableSnapping(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->enableSnapping)
        return;
    const bool on = window->enableSnapping->getState() != 0;
    window->enableSnap(on);
    // The context tool bar's box shows the same snapping.
    if (window->designScreen)
        if (auto* box = window->designScreen->widgets.findWidget<sui::MultiStateButton>("gridsnapCheckBox"))
            box->setState(on ? 1u : 0u);
}

void PreferencesDialog::onTabsAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window)
        return;
    // The list has already changed its selection, so showTab() only has to follow it with the
    // matching page.
    window->showTab(selectedName(window->tabs) == kPrintersTab);
    sui::engine().update();
}

void PreferencesDialog::onApplyButtonTouchEnd(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (window && panels::completesPress(event))
        window->setEnabled(window->applyButton, false);
}

void PreferencesDialog::onApplyButtonAction(sui::Event& event)
{
    if (PreferencesDialog* window = self(event))
        window->apply();
}

// Shared by Apply and OK. It reads the controls as they stand, whether or not they were touched,
// and ends by saving the settings.
void PreferencesDialog::apply()
{
    if (!designScreen || !settings)
        return;
    // A drop-down without a selected item (a language or unit not among its items) leaves that
    // preference as it is.
    const std::string language = selectedName(languageDropDown);
    if (!language.empty())
        designScreen->changeLanguage(language.c_str());
    if (unitDropDown && unitDropDown->popupList)
        unitDropDown->popupList->reloadTexts();
    const std::string action = selectedName(largeModelActionList);
    // Without a selection this stores 0, the value that init() shows as "ask".
    settings->largeModelAction = action == "resize" ? 1 : action == "doNotResize" ? 2 : 0;
    const std::string unit = selectedName(unitDropDown);
    if (!unit.empty())
        designScreen->changeUnits(unit);
    if (showToolInfo)
        settings->showToolInfo = showToolInfo->getState() == 1;
    const std::string theme = selectedName(themeDropDown);
    // The theme is switched only when it really differs, so applying other choices does not
    // trigger changeTheme().
    if (!theme.empty() && theme != settings->theme) {
        settings->theme = theme;
        designScreen->changeTheme();
    }
    bool intervalChanged = false;
    uint32_t days = 0;
    if (parseDays(selectedName(checkForUpdatesDropDown), days)) {
        // Compared before the new value is stored, as afterwards the two would always be equal.
        // Without a valid choice the old interval stays and nothing counts as changed.
        intervalChanged = days != settings->updateCheckInterval;
        settings->updateCheckInterval = days;
    }
    // The usage-data choice writes the shared file itself when it changed; the interval alone
    // needs its own write, so the file is written once either way.
    const bool sharedWritten = pipCheckButton && designScreen->applyPipOptOutChange(pipCheckButton);
    if (intervalChanged && !sharedWritten)
        settings->saveShared();
    settings->save();
}

void PreferencesDialog::onOkButtonAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window)
        return;
    // Applied while the window is still open, then closed. The dimming is lifted last through the
    // window object, which therefore has to outlive close().
    window->apply();
    window->close();
    ModalPanel::liftDimming(window->dimming);
}

void PreferencesDialog::onCancelButtonAction(sui::Event& event)
{
    if (PreferencesDialog* window = self(event)) {
        // Closes without apply(), so the language, theme and interval choices are not stored. Grid
        // size and snapping took effect when they were changed and are not taken back.
        window->close();
        ModalPanel::liftDimming(window->dimming);
    }
}

void PreferencesDialog::onPIPInfoLinkAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->designScreen)
        return;
    // The event is passed on as it came, so its data still points to this window.
    window->designScreen->onPIPInfoHyperLinkAction(event);
}
