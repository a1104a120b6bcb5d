#pragma once

#include <memory>
#include <string>

#include "sui/Container.h"
#include "sui/PopupMenu.h"

namespace sui {

// A navigation path as a row of crumbs (root first) with separators between them; one crumb is
// selected and deeper ones stay for going forward again. When the path up to the selection is
// wider than the row (whether the row is as wide as its content, a length or a share of its
// parent), leading crumbs collapse behind a back-menu button; the selected crumb always shows.
class Breadcrumbs : public Container {
public:
    Breadcrumbs();
    Breadcrumbs(const Breadcrumbs& other);
    Breadcrumbs& operator=(const Breadcrumbs&) = delete;
    ~Breadcrumbs() override;

    void autoSize() override;
    bool calculateSize(int flags) override;
    void reloadTexts() override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void initRoot();
    std::shared_ptr<Widget> root();
    bool goToSub(const char* text, void* data);
    bool back();
    void goToRoot();
    void trim();
    void trimToNext();
    void reset();
    bool innermostSelected() const { return selectedIt == lastIt; }
    std::shared_ptr<Widget> selectedCrumb() const;
    std::shared_ptr<Widget> nextCrumb() const;
    std::shared_ptr<Widget> prevCrumb() const;
    void select(size_t position, bool fromTouch);
    void dispatchAction();
    const std::string& getPath();
    size_t selectedIndex() const { return selectedIt; }
    size_t lastIndex() const { return lastIt; }

    static void onItemPressed(Event& event);
    static void onBackMenuButtonPressed(Event& event);
    static void onBackMenuAction(MenuEvent& event);
    void chooseFromBackMenu(const std::string& id);

    std::shared_ptr<Widget> itemTemplate;
    std::shared_ptr<Widget> selectedItemTemplate;
    std::shared_ptr<Widget> separatorTemplate;
    std::shared_ptr<Widget> backMenuButton;
    std::shared_ptr<PopupMenu> backMenu;
    // Positions in the children list: crumbs stand at even positions, the root at 0.
    size_t rootIt { 0 };
    size_t selectedIt { 0 };
    size_t lastIt { 0 };
    std::string path { "/" };
    std::string rootText;
    std::string rootTextKey;  // the language key rootText was translated from

private:
    std::shared_ptr<Widget> newCrumb(const char* text);
    void appendSeparator();
    void removeAfter(size_t position);
    void fitToWidth();
    float pathWidth() const;
    float innerWidth() const;
    void collapseLeading();
    void showBackMenu(Widget* pressed);
};

}  // namespace sui
