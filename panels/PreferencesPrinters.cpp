// The printers tab of the preferences window: the printing service's printers in a list, the
// picker of a printer to add (a custom one, a copy of a known printer or a predefined model) and
// the custom-printer form that stores it.
#include "app/DesignScreen.h"
#include "panels/ChildLookup.h"
#include "panels/PreferencesDialog.h"
#include "panels/PressRelease.h"
#include "panels/PrinterRemoval.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/PagesContainer.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

constexpr const char* kAddCustom = "mAddCustom";

PreferencesDialog* self(sui::Event& event)
{
    return static_cast<PreferencesDialog*>(event.data);
}

}  // namespace

void PreferencesDialog::refreshPrinterList()
{
    if (!designScreen || !printerList)
        return;
    std::vector<std::string> keys = designScreen->printerManager.getPrinterList();
    // The status poll may replace one printer by another: the keys, not only their number,
    // tell whether the list still shows the registry.
    if (keys == printerKeys)
        return;
    const std::string selected = selectedName(printerList);
    printerList->removeChildren();
    printerList->selectedItem.reset();
    // Listed by the names the printer cards show; the keys stay the items' names.
    for (const std::string& key : keys)
        printerList->addItem(key.c_str(), designScreen->printerManager.getPrinter(key).displayName().c_str(), false, nullptr);
    printerKeys = std::move(keys);
    // The printer chosen before stays chosen; when it is gone nothing is, and Remove and Edit
    // have nothing to act on.
    if (selected.empty() || !printerList->selectItem(selected.c_str(), false)) {
        printerList->selectItem(nullptr, false);
        setEnabled(printerRemoveButton, false);
        setEnabled(printerEditButton, false);
    }
    invalidate();
}

void PreferencesDialog::onPrinterListAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->designScreen)
        return;
    const std::string key = selectedName(window->printerList);
    if (key.empty())
        return;
    const int availability = window->designScreen->printerManager.getPrinter(key).availability;
    // The agent's printers come and go with the agent; only the user's own can be edited.
    window->setEnabled(window->printerRemoveButton, availability != PSAPrinter::kAgentPrinter);
    window->setEnabled(window->printerEditButton,
                       availability != PSAPrinter::kAgentPrinter && availability != PSAPrinter::kUnavailable);
}

void PreferencesDialog::fillPicker()
{
    if (!designScreen || !preDefList)
        return;
    PrinterManager& printers = designScreen->printerManager;
    const std::vector<std::string> keys = printers.getPrinterList();
    preDefList->removeChildren();
    preDefList->selectedItem.reset();
    preDefList->addItem(kAddCustom, sui::Engine::translated(kAddCustom).c_str(), false, nullptr);
    if (auto* add = dynamic_cast<sui::TextLabel*>(formAddButton.get()))
        add->setText(sui::Engine::translated("mAdd"));
    auto header = [this](const char* key) {
        auto it = designScreen->widgets.find("dropDownHeader");
        if (it == designScreen->widgets.end() || !it->second)
            return;
        std::shared_ptr<sui::Widget> copy = it->second->clone();
        if (auto* label = dynamic_cast<sui::TextLabel*>(copy.get()))
            label->setTextKey(key);
        copy->name = key;
        preDefList->addChild(copy);
    };
    header("mknownPrinters");
    for (const std::string& key : keys)
        preDefList->addItem(key.c_str(), printers.getPrinter(key).displayName().c_str(), false, nullptr);
    header("mPredefinedPrinters");
    for (const std::string& name : printers.predefinedPrinterNames)
        preDefList->addItem(name.c_str(), name.c_str(), false, nullptr);
    // The list opens on adding a custom printer, so Add always has an entry to act on.
    preDefList->selectItem(kAddCustom, false);
    sui::engine().update();
}

void PreferencesDialog::onPrinterAddButtonTouchEnd(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !panels::completesPress(event))
        return;
    window->showPage(window->advancedPreferences, window->addPrinterPage);
    window->fillPicker();
}

void PreferencesDialog::onPredefinedPrinterAddButtonTouchEnd(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->designScreen)
        return;
    const std::string name = selectedName(window->preDefList);
    if (name.empty())
        return;
    window->showPage(window->advancedPreferences, window->addCustomPrinterPage);
    sui::engine().update();
    if (name == kAddCustom) {
        window->form.reset();
        return;
    }
    PrinterManager& printers = window->designScreen->printerManager;
    window->form.fill(printers.hasPrinter(name) ? printers.getPrinter(name) : printers.getPredefinedPrinter(name));
    sui::engine().update();
}

void PreferencesDialog::onPredefinedCancelButtonAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window)
        return;
    window->showPage(window->tabsContainer, window->printerManagerPage);
    window->showPage(window->advancedPreferences, window->settingsPage);
}

void PreferencesDialog::onPrinterRemoveButtonTouchEnd(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->designScreen || !panels::completesPress(event))
        return;
    const std::string key = selectedName(window->printerList);
    if (key.empty())
        return;
    // Asked first; the printing service keeps its last printer and moves its selection off a
    // removed one.
    PrinterManager& printers = window->designScreen->printerManager;
    if (!panels::removePrinterAsked(printers, key))
        return;
    window->refreshPrinterList();
    if (window->printerList)
        window->printerList->selectItem(printers.getSelectedPrinterKey().c_str(), false);
    sui::engine().update();
}

void PreferencesDialog::onPrinterEditButtonTouchEnd(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->designScreen || !panels::completesPress(event))
        return;
    const std::string key = selectedName(window->printerList);
    if (key.empty())
        return;
    window->showPage(window->advancedPreferences, window->addCustomPrinterPage);
    if (auto* add = dynamic_cast<sui::TextLabel*>(window->formAddButton.get()))
        add->setText(sui::Engine::translated("ok"));
    sui::engine().update();
    window->form.fill(window->designScreen->printerManager.getPrinter(key));
    sui::engine().update();
}

void PreferencesDialog::onSquareButtonPress(sui::Event& event)
{
    if (PreferencesDialog* window = self(event))
        window->form.bedShape = 0;
}

void PreferencesDialog::onCircleButtonPress(sui::Event& event)
{
    if (PreferencesDialog* window = self(event))
        window->form.bedShape = 1;
}

const char* PreferencesDialog::storeCustomPrinter()
{
    if (const char* problem = form.problem())
        return problem;
    // Keyed by its name and "?": the same name replaces that printer, a new one adds another.
    if (designScreen->printerManager.addCustPrinter(form.record()).empty())
        return "msgPrinterNotSaved";
    return nullptr;
}

void PreferencesDialog::showMessage(const char* key)
{
    const Lang* lang = sui::Engine::language();
    const std::string text = lang ? lang->format(key, std::string()) : std::string(key);
    sui::engine().showMessageBox(32, text.c_str(), nullptr);
}

void PreferencesDialog::onCustomAddButtonAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (!window || !window->designScreen)
        return;
    // A form that cannot make a printer says so and stays open with what was typed.
    if (const char* problem = window->storeCustomPrinter()) {
        window->showMessage(problem);
        return;
    }
    window->showPage(window->advancedPreferences, window->settingsPage);
}

void PreferencesDialog::onCustomCancelButtonAction(sui::Event& event)
{
    PreferencesDialog* window = self(event);
    if (window)
        window->showPage(window->advancedPreferences, window->settingsPage);
}
