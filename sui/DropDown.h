#pragma once

#include <string>
#include <vector>

#include "sui/Container.h"

namespace sui {

class Overlay;
class SelectionList;

// Shows the chosen entry of a list and pops the whole list up when pressed. The popup is an
// overlay holding a selection list "popupList"; the choice is copied into "selectedItem".
class DropDown : public Container {
public:
    DropDown();
    DropDown(const DropDown&) = default;
    DropDown& operator=(const DropDown&) = default;
    ~DropDown() override;

    void update() override;
    // The shown choice and the list's items alike, the list also while it is not open.
    void reloadTexts() override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    std::shared_ptr<Widget> clone() override;

    void init();
    static void onOpening(Event& event);
    void addChild(std::string name, std::string text);
    using Container::addChild;
    bool selectItem(const char* name);
    void SelectItem();
    std::shared_ptr<Widget> GetSelectedItem();
    static void onTouch(Event& event);
    static void onPopupTouch(Event& event);
    static void onListChoice(Event& event);

    std::shared_ptr<Widget> popupTemplate;
    std::vector<std::string> items;
    int selectedItemIndex { 0 };
    SelectionList* popupList { nullptr };
    Overlay* popup { nullptr };
    Container* selectedItemHolder { nullptr };
    std::string pressedPartName;
};

}  // namespace sui
