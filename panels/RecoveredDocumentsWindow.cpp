#include "panels/RecoveredDocumentsWindow.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>

#include "app/DesignScreen.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "graphics/AlertSink.h"
#include "panels/ChildLookup.h"
#include "scene/AutosaveOwner.h"
#include "sui/Engine.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

sui::TextLabel* informationLabel(sui::Widget* item, const char* name)
{
    auto* information = panels::child<sui::Container>(dynamic_cast<sui::Container*>(item), "fileInformation");
    return panels::child<sui::TextLabel>(information, name);
}

// The scene editor names an autosave with a run of at least twelve digits before its first '-'.
constexpr size_t kStampDigits = 12;

}  // namespace

std::string getFileCreationTime(std::string path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::string();
    std::tm local {};
    localtime_r(&info.st_ctime, &local);
    // The form the chosen language writes dates in, as everywhere else the program shows one;
    // the process locale may speak another language.
    return sui::Engine::localDate(local, true);
}

RecoveredDocumentsWindow::RecoveredDocumentsWindow()
{
    // The window takes the size of its content.
    setWindowWidth(1.0f, sui::Unit::Content);
    setWindowHeight(1.0f, sui::Unit::Content);
}

RecoveredDocumentsWindow::~RecoveredDocumentsWindow()
{
    discardAllButton.reset();
}

void RecoveredDocumentsWindow::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    setWindowTitleKey("recoveredDocuments");
    SWindow::init(screen->widgets, "recoveredDocuments");
    // The body is the last child: the caption bar goes above it.
    body = children.empty() ? nullptr : dynamic_cast<sui::Container*>(children.back().get());
    itemTemplate = screen->widgets.findWidget<sui::Container>("recoveredDocumentTemplate");
    list = panels::child<sui::SelectionList>(panels::child<sui::Container>(body, "recoveredItems"), "selectionList");
    if (list)
        list->addListener(sui::EventCode::Action, &RecoveredDocumentsWindow::selectionListListener, this);
    discardAllButton = panels::sharedChild(body, "discardAllButton");
    if (discardAllButton)
        discardAllButton->addListener(sui::EventCode::Click, &RecoveredDocumentsWindow::discardAllListener, this);
    // Escape closes the window as its close button does, whichever of its widgets has the keys.
    keysAsDialog = true;
    if (!body || !itemTemplate || !list || !discardAllButton)
        SDL_Log("RecoveredDocumentsWindow: the main UI file lacks a part of the window");
}

std::string RecoveredDocumentsWindow::autosaveFolder() const
{
    return designScreen ? designScreen->getDataFolder() + "/autosaves" : std::string();
}

std::string RecoveredDocumentsWindow::shownName(const std::string& fileName)
{
    const size_t dash = fileName.find('-');
    if (dash == std::string::npos || dash < kStampDigits)
        return fileName;
    for (size_t i = 0; i < dash; ++i)
        if (!std::isdigit(static_cast<unsigned char>(fileName[i])))
            return fileName;
    return fileName.substr(dash + 1);
}

unsigned RecoveredDocumentsWindow::untitledNumber(const std::string& shown, const std::string& untitled)
{
    if (untitled.empty() || !strutil::stringStartsWith(shown, untitled.c_str()))
        return 0;
    std::string digits = shown.substr(untitled.size());
    if (digits.size() >= 4 && digits.compare(digits.size() - 4, 4, ".y3d") == 0)
        digits.resize(digits.size() - 4);
    unsigned number = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(first, last, number);
    // A tab's number is written without leading zeros, as the tab bar writes it.
    if (error != std::errc() || end != last || digits.empty() || digits.front() == '0')
        return 0;
    return number;
}

void RecoveredDocumentsWindow::setup(std::vector<std::string>& fileNames)
{
    if (!list || !itemTemplate)
        return;
    list->selectItem(nullptr, false);
    list->removeChildren();
    const std::string folder = autosaveFolder();
    // Two designs under one name (an "Untitled1" of each of two runs) are told apart: the second
    // and later ones carry their number in brackets before the extension.
    std::map<std::string, unsigned> seen;
    for (const std::string& name : fileNames) {
        std::shared_ptr<sui::Widget> item = itemTemplate->clone();
        if (!item)
            continue;
        item->name = name;
        item->visibility = sui::Visible;
        std::string shown = shownName(name);
        if (const unsigned count = ++seen[shown]; count > 1) {
            const size_t dot = shown.rfind('.');
            const size_t at = dot == std::string::npos || dot == 0 ? shown.size() : dot;
            shown.insert(at, " (" + std::to_string(count) + ")");
        }
        if (auto* filename = informationLabel(item.get(), "filename"))
            filename->setText(shown);
        const std::string time = getFileCreationTime(folder + "/" + name);
        auto* details = informationLabel(item.get(), "details");
        if (details && !time.empty())
            details->setText("(" + sui::Engine::translated("autoSave") + " " + time + ")");
        SDL_Log("Recovered design offered: %s (%s)", shown.c_str(), time.empty() ? "no time" : time.c_str());
        list->addChild(item);
    }
    list->update();
}

void RecoveredDocumentsWindow::update()
{
    SWindow::update();
    // Once in the life of the window: the first time it is laid out open, it comes to the front.
    if (raiseOnFirstUpdate && IsOpen()) {
        restore();
        raiseOnFirstUpdate = false;
    }
}

void RecoveredDocumentsWindow::onSelectionListAction()
{
    if (!list || !designScreen)
        return;
    std::shared_ptr<sui::Widget> item = list->selectedItem;
    if (!item)
        return;
    const std::string path = autosaveFolder() + "/" + item->name;
    auto* filename = informationLabel(item.get(), "filename");
    const std::string shown = filename ? filename->getText() : shownName(item->name);
    // An untitled scene comes back as an untitled one under the number its tab showed, which the
    // list shows too, unless another tab shows that number meanwhile.
    const std::string untitledText = sui::Engine::translated("Untitled");
    const bool untitled = strutil::stringStartsWith(shown, untitledText.c_str());
    bool adopted = false;
    if (!designScreen->openRecoveredScene(path, untitled ? nullptr : shown.c_str(), untitledNumber(shown, untitledText),
                                          &adopted)) {
        // The autosave stays on disk and in the list, so the user can try again or discard it.
        list->selectItem(nullptr, false);
        list->update();
        return;
    }
    // A file the open scene took as its own recovery copy stays until a newer copy replaces it.
    const std::string normalised = filesystem::path(path).str('/');
    if (!adopted && std::remove(normalised.c_str()) != 0)
        SDL_Log("Cannot remove the recovered autosave %s", normalised.c_str());
    removeItem(item);
    closeWhenEmpty();
}

void RecoveredDocumentsWindow::removeItem(const std::shared_ptr<sui::Widget>& item)
{
    if (list->selectedItem == item)
        list->selectedItem.reset();
    list->removeChild(item);
    list->update();
    // The window takes the height of what is left.
    fitWindowToContent();
}

void RecoveredDocumentsWindow::closeWhenEmpty()
{
    if (!list->children.empty())
        return;
    designScreen->disableOpenRecovered();
    close();
}

void RecoveredDocumentsWindow::onDiscardAllButtonPress()
{
    if (askDiscardAll())
        discardAll();
}

bool RecoveredDocumentsWindow::askDiscardAll() const
{
    // Asked as every question of the application is: over the window, dimming it. Keeping the
    // files answers Enter and Escape alike; only a click on "discard" loses them.
    std::vector<gfx::AlertButton> buttons(2);
    buttons[0].id = kDiscardFiles;
    buttons[0].text = sui::Engine::translated("discard");
    buttons[1].id = kKeepFiles;
    buttons[1].text = sui::Engine::translated("dontDiscard");
    buttons[1].returnDefault = true;
    buttons[1].escapeDefault = true;
    const int answer = gfx::AlertSink::show(gfx::AlertKind::Warning, sui::Engine::translated("vQuestionTitle"),
                                            sui::Engine::translated("areYouSureDiscardAllRecoveredFiles"), buttons);
    // Any other answer, a question that could not be shown among them, loses nothing.
    return answer == kDiscardFiles;
}

void RecoveredDocumentsWindow::discardAll()
{
    // The autosaves of another running instance stay: they are its live recovery copies.
    if (!AutosaveOwner::discardRecoverable(autosaveFolder()))
        SDL_Log("Not every recovered autosave could be removed from %s", autosaveFolder().c_str());
    if (list) {
        list->selectItem(nullptr, false);
        list->removeChildren();
        list->update();
    }
    if (designScreen)
        designScreen->disableOpenRecovered();
    close();
}

void RecoveredDocumentsWindow::selectionListListener(sui::Event& event)
{
    static_cast<RecoveredDocumentsWindow*>(event.data)->onSelectionListAction();
}

void RecoveredDocumentsWindow::discardAllListener(sui::Event& event)
{
    static_cast<RecoveredDocumentsWindow*>(event.data)->onDiscardAllButtonPress();
}
