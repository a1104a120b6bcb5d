#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "sui/Widget.h"

namespace sui {

class PopupMenuItem;
class SuiReader;

// What one load of a UI description file produced.
struct SuiModule {
    WidgetsMap widgets;
    std::map<std::string, std::shared_ptr<PopupMenuItem>> menus;
    std::map<std::string, std::string> constants;
    std::map<std::string, std::string> themeConstants;
};

using SuiModuleCache = std::map<std::string, SuiModule>;

// The state shared by every reader of one load, nested includes included.
struct SuiModulesContext {
    std::string themeName;
    int generatedNameCounter { 0 };
    int createdWidgets { 0 };
    std::vector<Widget*> sourceTable;
    bool collectingSources { false };
    bool preferDesignClass { false };
    // Files whose load is under way: an include that leads back to one of them is a cycle.
    std::set<std::string> loading;
};

// A widget class that wants to see the whole module after a load.
class ModuleInit {
public:
    virtual ~ModuleInit() = default;
    virtual void initModule(SuiModule& module, WidgetsMap& widgets) = 0;
};

// One UI description file.
class SuiFile : public SuiModulesContext {
public:
    explicit SuiFile(const char* path_) : path(path_ ? path_ : "") {}

    bool load(const std::string& file, SuiModule& target, SuiModuleCache& modules, WidgetsMap* widgets);
    bool load(SuiModuleCache& modules, WidgetsMap* widgets) { return load(path, module, modules, widgets); }
    WidgetsMap load();
    bool loadSourceTable();
    // Restyling after a theme change: each live widget takes the looks of the widget this load
    // made in its place, together with its hover, pressed and disabled looks. A tree or a map is
    // restyled whole, named widgets or not; copyStlyesTo touches the one widget (and, for a
    // container, its named parts).
    void copyStlyesToTree(Widget* root);
    void copyStlyesTo(Widget* widget);
    void copyStlyesToMap(WidgetsMap& widgets);
    static void readConstants(const rapidjson::Value& object, std::map<std::string, std::string>& out);

    // Menus are built by the menu layer; until it installs its reader, menu entries are skipped.
    using MenuBuilder = std::function<std::shared_ptr<PopupMenuItem>(SuiReader& reader, std::string& id)>;
    static void setMenuBuilder(MenuBuilder builder);

    std::string path;
    SuiModule module;
    std::unique_ptr<SuiModuleCache> sourceModules;

private:
    Widget* sourceOf(const Widget* live) const;
    void restyleTree(Widget* root, std::set<const Widget*>& done);
};

}  // namespace sui
