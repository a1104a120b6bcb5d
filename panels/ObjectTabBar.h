#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/IObjectTabBar.h"
#include "app/MainScreenPart.h"
#include "sui/RowScroll.h"
#include "sui/SelectionList.h"

class DesignScreen;

// The row of scene tabs above the 3D view: one tab per open scene, named after the scene id in
// decimal and labelled with its display name, a button at the end that opens a new scene, and two
// buttons beside the row, when it is wider than its space, that scroll it a tab a click and on
// while held. Selecting a tab makes its scene current; closing one closes its scene after the save
// question. Created from the main UI file under the class name "ObjectTabBar"; main thread only.
class ObjectTabBar : public sui::SelectionList, public MainScreenPart, public IObjectTabBar {
public:
    // A press on a scroll button brings the next tab on its side wholly into view at once; held,
    // it brings the one after that into view after kScrollHoldMs and then every kScrollRepeatMs.
    static constexpr uint64_t kScrollHoldMs = sui::kRowScrollHoldMs;
    static constexpr uint64_t kScrollRepeatMs = sui::kRowScrollRepeatMs;

    ObjectTabBar() = default;
    ObjectTabBar(const ObjectTabBar&) = default;
    ObjectTabBar& operator=(const ObjectTabBar&) = default;
    ~ObjectTabBar() override;

    void init(DesignScreen* screen) override;

    // IObjectTabBar
    void createTab(uint16_t sceneId) override;
    void renameSelectedTab(const std::string& text, const char* toolTip) override;
    std::string getSelectedTabDisplayName() const override;
    std::string tabDisplayName(const std::string& name) const override;
    std::vector<std::string> getAllTabsDisplayNames() const override;
    std::string getSelectedTabName() const override;
    bool selectTab(const std::string& name, bool dispatch) override;
    void closeCurrentTab() override;
    void renumberSelectedTab(unsigned wanted) override;

    // Lays the row out and shows the scroll buttons only when the tabs do not fit; optionally
    // scrolls to the end so the newest tab and the new tab button are in view.
    void updateScrolling(bool scrollToEnd, bool relayout);
    // Scrolls the row the least that brings the selected tab wholly into view.
    void scrollToSelected();
    // Scrolls the row so that the nearest tab the row's start (or end) cuts or hides lies wholly
    // in view at that side; false when no tab lies out of view there.
    bool scrollByTab(bool towardsStart);
    // The label of a new scene's tab: "Untitled" and the smallest number no open tab shows.
    std::string nextUntitledLabel() const;
    unsigned nextUntitledNumber() const;
    // The numbers the open tabs show after "Untitled", and those new scenes' tabs hold.
    std::vector<unsigned> usedUntitledNumbers() const;
    // "Untitled" in the current language.
    static std::string untitledText();
    // New scenes' tabs show "Untitled" with their number in the new language.
    void reloadTexts() override;
    // The tabs of the row, the new tab button left out.
    size_t tabCount() const;

    static void onTabSelected(sui::Event& event);
    static void onTabBarRelease(sui::Event& event);
    static void onTabBarContainerPress(sui::Event& event);
    static void onNewTabButtonRelease(sui::Event& event);

    using sui::SelectionList::draw;
    void draw() override;
    void update() override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    sui::Container* tabBarContainer { nullptr };
    std::shared_ptr<sui::Widget> scrollLeftButton;
    std::shared_ptr<sui::Widget> scrollRightButton;
    std::shared_ptr<sui::Widget> newTabButton;
    uint64_t scrollRepeatTime { 0 };  // when the next scroll step is due; 0: not scrolling
    sui::Widget* heldScrollButton { nullptr };
    sui::Widget* lastPressed { nullptr };  // any button: a middle press is no engine press
    float lastWidth { 0.0f };
    // The tabs of new scenes not named since (by tab name) and the number each shows.
    std::map<std::string, unsigned> untitledNumbers;

    // A tab the row's left edge cuts keeps its title in sight: the title slides right, up to the
    // close button, by as much as the edge hides of the tab, and only then is cut from the left,
    // so no tab shows a bare close button.
    void keepCutTitlesInSight();

    // Of the two scroll buttons beside a row wider than its space, each shows only while a tab
    // lies cut or hidden on its side; the other keeps its place, so the row does not move.
    // True when either changed.
    bool showScrollButtonsBySide();

private:
    // The only tab cannot close (the 3D view always has a scene): it shows no close button.
    void showCloseButtons();

    // The tab (a direct child other than the new tab button) that holds the widget, or null.
    sui::Widget* tabOf(sui::Widget* widget) const;
    // Closes a tab and its scene; false when it stays (the last tab, a cancelled save question).
    bool closeTab(sui::Widget* tab);
    void dispatchChange();
    bool containerShown() const;
};
