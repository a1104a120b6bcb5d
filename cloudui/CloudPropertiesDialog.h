#pragma once

#include <map>
#include <memory>
#include <string>

#include "panels/SWindow.h"

class CloudEntry;
class DesignScreen;

namespace sui {
class Container;
class Image;
class SelectionList;
class TextField;
class TextLabel;
}

// The window in which the user edits a library file's name, artist, description and keywords;
// it also shows the file's category, id and thumbnail. Save collects the new values into
// `changes` (with the name as "filename") and reports the dialog's action event; the library
// panel applies them. The dialog itself never writes to the library. Its widgets ("cProp...")
// are found in the main screen's widget map at the first opening.
class CloudPropertiesDialog : public SWindow {
public:
    CloudPropertiesDialog() = default;
    ~CloudPropertiesDialog() override;

    // Registers the class with the toolkit under "CloudPropertiesDialog", unless a class has the name.
    static void registerWidgetClass();

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    void open(DesignScreen* screen, CloudEntry* entry);
    using SWindow::open;

    const std::string& getName() const;

    void onButtonClick(sui::Event& event);
    void onPropNameChange(sui::TextEvent& event);
    void onTextChange(sui::TextEvent& event);
    void onDescTextInputChange(sui::TextEvent& event);
    void onKeywordPressed(sui::TouchEvent& event);
    void renameSelectedKeyword();
    void onNameEditorFocusOut(sui::KeyboardEvent& event);
    void onNameEditorKeyDown(sui::KeyboardEvent& event);
    void onKeywordsScrolling(sui::Event& event);
    void onAddKeywordPressed(sui::TouchEvent& event);

    DesignScreen* designScreen { nullptr };
    sui::TextField* nameField { nullptr };
    sui::TextLabel* categoryField { nullptr };
    sui::TextField* artistField { nullptr };
    sui::SelectionList* keywordList { nullptr };
    std::shared_ptr<sui::Widget> addKeywordButton;
    std::shared_ptr<sui::TextField> nameEditor;
    std::shared_ptr<sui::Container> editedItem;
    bool editCancelled { false };
    sui::TextField* descriptionField { nullptr };
    sui::Image* thumbnailImage { nullptr };
    sui::Widget* saveButton { nullptr };
    float descriptionHeight { 0.0f };
    std::map<std::string, std::string> changes;
    CloudEntry* entry { nullptr };
    std::string extension;
    int canSave { 1 };
    int nextKeywordId { 0 };
    std::map<unsigned int, std::string> keywords;
    // Over the main window while the dialog stands, as behind every question.
    std::shared_ptr<sui::Container> dimming;

private:
    void wire(DesignScreen* screen);
    void enableSave();
    void save();
    void addKeywordItem(unsigned id, const std::string& text, bool textIsKey);
    void removeKeywordItem(sui::Widget* item);
    bool editorShown() const;
    void placeEditorOver(sui::Widget* label);
    sui::Container* itemOf(sui::Widget* widget) const;
    sui::Widget* pressedSelection { nullptr };  // the keyword item selected before the last press
};
