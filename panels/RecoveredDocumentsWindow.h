#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/IRecoveredDocumentsWindow.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"

class DesignScreen;

namespace sui {
class SelectionList;
}

// The window that lists the autosaves a run left behind when it did not end normally, one item
// per file with its name and time. Choosing an item opens the file as a new scene tab and drops
// the autosave once the scene is open; "discard all" asks first and empties the autosave folder.
// The main screen owns the window for the whole run; File > "OpenRecovered" shows it again with
// the items it still holds.
class RecoveredDocumentsWindow : public SWindow, public MainScreenPart, public IRecoveredDocumentsWindow {
public:
    RecoveredDocumentsWindow();
    ~RecoveredDocumentsWindow() override;

    void init(DesignScreen* screen) override;
    void setup(std::vector<std::string>& fileNames) override;
    // The first update after the window opened raises it and gives it the keyboard focus.
    void update() override;

    void onSelectionListAction();
    // Asks whether to discard every autosave and, on a yes, discards them.
    void onDiscardAllButtonPress();
    // The answers of the discard question.
    static constexpr int kKeepFiles = 0;
    static constexpr int kDiscardFiles = 1;

    // The name an item shows for an autosave file: the part after the first '-' when at least
    // twelve digits and nothing else come before it (the scene editor's time stamp and scene id),
    // otherwise the whole name.
    static std::string shownName(const std::string& fileName);
    // The number of an untitled design's shown name ("Untitled7.y3d" with "Untitled": 7), the
    // one its tab showed; 0 when the name holds no such number after `untitled`.
    static unsigned untitledNumber(const std::string& shown, const std::string& untitled);
    // The folder that holds the autosaves.
    std::string autosaveFolder() const;

    DesignScreen* designScreen { nullptr };
    sui::Container* body { nullptr };
    sui::Container* itemTemplate { nullptr };
    bool raiseOnFirstUpdate { true };
    sui::SelectionList* list { nullptr };
    std::shared_ptr<sui::Widget> discardAllButton;

private:
    static void selectionListListener(sui::Event& event);
    static void discardAllListener(sui::Event& event);
    bool askDiscardAll() const;
    // Empties the autosave folder (keeping the folder), clears the list and closes the window.
    void discardAll();
    void removeItem(const std::shared_ptr<sui::Widget>& item);
    void closeWhenEmpty();
};

// The time text of an autosave: the file's status-change time in local time, written as the
// chosen language writes a date and its time of day; empty when the file's status cannot be read.
std::string getFileCreationTime(std::string path);
