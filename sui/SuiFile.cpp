#include "sui/SuiFile.h"

#include <SDL.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <memory>

#include "core/OutsideJson.h"
#include "core/ResourceLocator.h"
#include "sui/Container.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/SelectionList.h"
#include "sui/SuiReader.h"
#include "sui/TextField.h"

namespace sui {

namespace {

SuiFile::MenuBuilder g_menuBuilder;

std::string trimBlanks(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Marks a file as being loaded for the lifetime of the object.
class LoadingMark {
public:
    LoadingMark(std::set<std::string>& set_, std::string key_) : set(set_), key(std::move(key_)) { set.insert(key); }
    ~LoadingMark() { set.erase(key); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

private:
    std::set<std::string>& set;
    std::string key;
};

const rapidjson::Value* member(const rapidjson::Value& object, const char* name, rapidjson::Type type)
{
    auto it = object.FindMember(name);
    if (it == object.MemberEnd() || it->value.GetType() != type)
        return nullptr;
    // An object holding the same key twice: the first occurrence counts (FindMember finds it).
    return &it->value;
}

template <class Map>
void mergeAbsent(Map& into, const Map& from)
{
    for (const auto& entry : from)
        into.emplace(entry.first, entry.second);
}

}  // namespace

void SuiFile::setMenuBuilder(MenuBuilder builder) { g_menuBuilder = std::move(builder); }

void SuiFile::readConstants(const rapidjson::Value& object, std::map<std::string, std::string>& out)
{
    if (!object.IsObject())
        return;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        if (it->value.IsString())
            out[it->name.GetString()] = trimBlanks(std::string(it->value.GetString(), it->value.GetStringLength()));
}

bool SuiFile::load(const std::string& file, SuiModule& target, SuiModuleCache& modules, WidgetsMap* widgets)
{
    // Find the file; a file that includes itself is refused rather than read for ever.
    const std::string full = Engine::running() ? resources::getFullPath(file) : file;
    if (loading.count(full)) {
        SDL_Log("UI file %s includes itself", full.c_str());
        return false;
    }
    std::unique_ptr<FILE, FileCloser> in(std::fopen(full.c_str(), "rb"));
    if (!in)
        return false;
    LoadingMark mark(loading, full);

    // Parse: without recursion and with bounded nesting, as the file may come from anywhere.
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0;)
        text.append(buffer, n);
    rapidjson::Document doc;
    std::string problem;
    if (!outsidejson::parse(doc, text, &problem)) {
        SDL_Log("UI file %s: %s", full.c_str(), problem.c_str());
        return false;
    }
    if (!doc.IsObject()) {
        SDL_Log("UI file %s: the root is not an object", full.c_str());
        return false;
    }

    // Includes, loaded once per cache.
    if (const rapidjson::Value* includes = member(doc, "include", rapidjson::kArrayType)) {
        for (const auto& inc : includes->GetArray()) {
            if (!inc.IsString())
                continue;
            std::string key = trimBlanks(inc.GetString());
            if (!modules.count(key)) {
                SuiModule sub;
                if (!load(key, sub, modules, nullptr))
                    continue;
                modules[key] = std::move(sub);
            }
            const SuiModule& cached = modules[key];
            mergeAbsent(target.constants, cached.constants);
            mergeAbsent(target.themeConstants, cached.themeConstants);
            mergeAbsent(target.widgets, cached.widgets);
            mergeAbsent(target.menus, cached.menus);
        }
    }

    // The file may move the base resource folder that later paths are read against.
    if (const rapidjson::Value* config = member(doc, "config", rapidjson::kObjectType))
        if (const rapidjson::Value* dir = member(*config, "baseResDir", rapidjson::kStringType))
            engine().combineBaseResDir(dir->GetString());

    // Named constants (colours, sizes) that the widgets below refer to.
    if (const rapidjson::Value* constants = member(doc, "constants", rapidjson::kObjectType))
        readConstants(*constants, target.constants);

    // The constants of the chosen theme replace the plain ones.
    if (const rapidjson::Value* themes = member(doc, "themes", rapidjson::kObjectType)) {
        const rapidjson::Value* chosen = nullptr;
        if (!themeName.empty()) {
            chosen = member(*themes, themeName.c_str(), rapidjson::kObjectType);
        } else if (themes->MemberCount() > 0) {
            themeName = themes->MemberBegin()->name.GetString();
            chosen = &themes->MemberBegin()->value;
        }
        if (chosen)
            readConstants(*chosen, target.themeConstants);
    }

    // Menus, by the menu layer.
    if (const rapidjson::Value* menus = member(doc, "menus", rapidjson::kArrayType)) {
        for (const auto& m : menus->GetArray()) {
            if (!m.IsObject() || !g_menuBuilder)
                continue;
            SuiFileReader reader(m, target, *this);
            std::string id;
            std::shared_ptr<PopupMenuItem> menu = g_menuBuilder(reader, id);
            if (menu && !id.empty())
                target.menus[id] = menu;
        }
    }

    // Templates, which later widgets and clones are built from.
    if (const rapidjson::Value* templates = member(doc, "templates", rapidjson::kArrayType)) {
        for (const auto& t : templates->GetArray()) {
            if (!t.IsObject())
                continue;
            SuiFileReader reader(t, target, *this);
            std::shared_ptr<Widget> w = reader.createWidget(nullptr);
            if (w && !w->id.empty())
                target.widgets[w->id] = w;
        }
    }

    // Widgets; those without id get a generated one in the caller's map.
    std::shared_ptr<Widget> initWidget;
    if (const rapidjson::Value* list = member(doc, "widgets", rapidjson::kArrayType)) {
        for (const auto& d : list->GetArray()) {
            if (!d.IsObject())
                continue;
            SuiFileReader reader(d, target, *this);
            std::shared_ptr<Widget> w = reader.createWidget(nullptr);
            if (!w)
                continue;
            if (!w->id.empty()) {
                target.widgets[w->id] = w;
                if (dynamic_cast<ModuleInit*>(w.get()))
                    initWidget = w;
            } else if (widgets) {
                std::string generated;
                do {
                    generated = "widget" + std::to_string(++generatedNameCounter);
                } while (widgets->count(generated));
                (*widgets)[generated] = w;
            }
        }
    }

    // Hand the widgets to the caller.
    if (widgets)
        mergeAbsent(*widgets, target.widgets);
    if (initWidget)
        dynamic_cast<ModuleInit*>(initWidget.get())->initModule(target, widgets ? *widgets : target.widgets);
    return true;
}

WidgetsMap SuiFile::load()
{
    SuiModuleCache modules;
    load(path, module, modules, nullptr);
    return module.widgets;
}

bool SuiFile::loadSourceTable()
{
    createdWidgets = 0;
    sourceTable.clear();
    collectingSources = true;
    sourceModules = std::make_unique<SuiModuleCache>();
    load(path, module, *sourceModules, nullptr);
    collectingSources = false;
    return true;
}

Widget* SuiFile::sourceOf(const Widget* live) const
{
    if (!live || live->creationIndex <= 0 || static_cast<size_t>(live->creationIndex) > sourceTable.size())
        return nullptr;
    return sourceTable[static_cast<size_t>(live->creationIndex) - 1];
}

void SuiFile::copyStlyesTo(Widget* widget)
{
    if (Widget* source = sourceOf(widget))
        widget->copyStyleFrom(source);
}

void SuiFile::copyStlyesToTree(Widget* root)
{
    std::set<const Widget*> done;
    restyleTree(root, done);
}

void SuiFile::restyleTree(Widget* root, std::set<const Widget*>& done)
{
    if (!root || !done.insert(root).second)
        return;
    // The looks a widget takes on hover, press or when disabled are widgets of the old load: they
    // take the new theme first, so that a state change later shows the new colours.
    if (root->styles)
        for (Widget* state : { root->styles->normal.get(), root->styles->over.get(), root->styles->pressed.get(),
                 root->styles->disabled.get(), root->styles->focused.get() })
            restyleTree(state, done);
    auto* container = dynamic_cast<Container*>(root);
    if (Widget* source = sourceOf(root)) {
        // A container's children are restyled each from its own source below, named or not.
        if (container)
            container->Widget::copyStyleFrom(source);
        else
            root->copyStyleFrom(source);
        // A field's hint, caret and selection are colours of their own: left behind, a light
        // theme's grey hint would be hard to read on a dark field.
        if (auto* field = dynamic_cast<TextField*>(root))
            if (const auto* from = dynamic_cast<const TextField*>(source)) {
                field->hintColor = from->hintColor;
                field->caretColor = from->caretColor;
                field->selectionColor = from->selectionColor;
            }
        // A disabled widget, and one with the keyboard focus, keep the look of their state.
        if (!root->touchEnabled || root->wearsFocusLook())
            root->resetStyle();
    }
    // A list's item templates first, so that the selected item takes the new selected look.
    auto* list = dynamic_cast<SelectionList*>(root);
    if (list) {
        restyleTree(list->itemTemplate.get(), done);
        restyleTree(list->selectedItemTemplate.get(), done);
    }
    if (container)
        for (const auto& c : container->children)
            if (c)
                restyleTree(c.get(), done);
    if (list)
        list->showSelectedLook();
    // A drop-down's list is none of its children while it is closed; the choice its field shows
    // is copied from the restyled list again.
    if (auto* dropDown = dynamic_cast<DropDown*>(root)) {
        restyleTree(dropDown->popupTemplate.get(), done);
        dropDown->SelectItem();
    }
}

void SuiFile::copyStlyesToMap(WidgetsMap& widgets)
{
    std::set<const Widget*> done;
    for (auto& [id, w] : widgets)
        restyleTree(w.get(), done);
}

}  // namespace sui
