#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The scene tab bar as the main screen reaches it: one tab per open scene of the 3D view, named
// after the scene id in decimal and labelled with the scene's display name. The bar belongs to a
// folder after the shell; the main screen finds it in the main UI file and calls it through this.
class IObjectTabBar {
public:
    virtual ~IObjectTabBar() = default;

    // The 3D view's tab callback: `data` is the tab bar as this interface.
    static void CreateTab(void* data, uint16_t sceneId)
    {
        if (data)
            static_cast<IObjectTabBar*>(data)->createTab(sceneId);
    }

    // Adds and selects the tab of a new scene.
    virtual void createTab(uint16_t sceneId) = 0;
    // The selected tab shows `text`; its tool tip becomes `toolTip`, or the text when null.
    virtual void renameSelectedTab(const std::string& text, const char* toolTip) = 0;
    // The selected tab's label; empty when no tab is selected.
    virtual std::string getSelectedTabDisplayName() const = 0;
    // The label of the tab of that name (a scene id in decimal); empty when no tab has it.
    virtual std::string tabDisplayName(const std::string& name) const = 0;
    // Every tab's label in tab order.
    virtual std::vector<std::string> getAllTabsDisplayNames() const = 0;
    // The name of the selected tab (its scene id in decimal), empty when none is selected.
    virtual std::string getSelectedTabName() const = 0;
    // Selects the tab of that name; with `dispatch` its scene becomes current as if the user had
    // chosen it. False when no tab has that name.
    virtual bool selectTab(const std::string& name, bool dispatch) = 0;
    // Closes the selected tab and its scene, after the save question; the last tab stays.
    virtual void closeCurrentTab() = 0;
    // The selected tab, when it shows a new scene's "Untitled" and number, takes the number
    // `wanted` when no other tab shows it (the number a recovered design had), else the smallest
    // number no other tab shows (one a closed tab left free); 0 wants no number in particular.
    virtual void renumberSelectedTab(unsigned wanted) = 0;
};
