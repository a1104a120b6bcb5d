#pragma once

#include "sui/Container.h"

namespace sui {

class Texture;

// A column of items cloned from a template, at most one of them selected and styled from the
// selected-item template. Reports a change of selection with the action event at itself.
class SelectionList : public Container {
public:
    SelectionList();
    SelectionList(const SelectionList&) = default;
    SelectionList& operator=(const SelectionList&) = default;
    ~SelectionList() override;

    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    std::shared_ptr<Widget> clone() override;

    void setIconOn(Texture* t) { iconOn = t; }
    Texture* getIconOn() const { return iconOn; }
    void setIconOff(Texture* t) { iconOff = t; }
    Texture* getIconOff() const { return iconOff; }

    Widget* addItem(const char* name, const char* text, bool textIsKey, void* data);
    // The bool tells a selection made by a press, whose style the engine applies when it ends.
    bool selectItem(const char* name, bool fromTouch);
    const char* getSelectItemName() const;
    // At the next layout, scrolls the selected item into the middle of the list (as far as the
    // list scrolls): a list that opens shows its choice rather than its top.
    void revealSelected() { revealPending = true; }
    // The selected item takes the selected-item template's look again: a theme change restyles
    // every item from the template it was made from, the selected one too.
    void showSelectedLook();

    void update() override;

    static void onItemTouch(Event& event);
    static void onTouchPressed(Event& event);
    static void onTouchReleased(Event& event);

    bool acceptRelease { false };

    // Where the press that set acceptRelease was: a release there is the same click, no drag.

    int acceptFromX { 0 };

    int acceptFromY { 0 };
    std::shared_ptr<Widget> itemTemplate;
    std::shared_ptr<Widget> selectedItemTemplate;
    Texture* iconOn { nullptr };
    Texture* iconOff { nullptr };
    std::shared_ptr<Widget> selectedItem;
    bool simpleItems { false };
    bool revealPending { false };

private:
    void showIcon(Widget* item, Texture* icon);
    void restyleUnselected(Widget* item);
    void dispatchAction(Event* cause);
};

// A table: a row of column headers and rows of cells, placed into the "headers" and
// "row_holder" parts when it opens, each cell taking its column header's width.
class ListBox : public Container {
public:
    ListBox();
    ListBox(const ListBox&) = default;
    ListBox& operator=(const ListBox&) = default;
    ~ListBox() override;

    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void init();
    void resloveColumnProperties();
    static void onOpening(Event& event);
    bool selectItem(const char* name);
    void addHeaderChild(const std::shared_ptr<Widget>& w);
    void addHeaderChild(Widget* w) { addHeaderChild(std::shared_ptr<Widget>(w)); }
    void addBodyChild(const std::shared_ptr<Widget>& w);
    void addBodyChild(Widget* w) { addBodyChild(std::shared_ptr<Widget>(w)); }
    void addRow(Container& row) { addBodyChild(&row); }
    std::shared_ptr<Widget> findRowByName(const char* name) const;
    const char* getSelectItemName() const;
    static void onItemTouch(Event& event);
    void readTitle(SuiReader& reader);
    void readRows(SuiReader& reader);

    Container* headers { nullptr };
    Container* rowHolder { nullptr };
    Widgets headerChildren;
    Widgets bodyChildren;
    std::shared_ptr<Widget> selectedRow;
    std::shared_ptr<Widget> itemTemplate;
    std::shared_ptr<Widget> selectedItemTemplate;

private:
    void readWidgetArray(SuiReader& reader, const char* name, bool header);
};

}  // namespace sui
