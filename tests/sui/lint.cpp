// Checks over every UI description file and the translation file in resources/: the files parse,
// every text key they or the code use has English text, every reference to a template, widget or
// menu resolves within the file and its includes, every class name is registered, every image they
// name exists, and every image source is rendered at both densities. Classes the application
// registers count as known (tests/sui/ApplicationClasses.h).

#include <gtest/gtest.h>

#include <SDL_image.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <functional>
#include <map>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sui/Engine.h"
#include "tests/sui/ApplicationClasses.h"
#include "sui/Lang.h"
#include "core/strutil.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string resources() { return t3dtest::sourceDir() + "/resources"; }

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> uiFiles(const std::string& root)
{
    std::vector<fs::path> out;
    if (!fs::exists(root))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".json" && e.path().string().find("/ui/") != std::string::npos)
            out.push_back(e.path());
    return out;
}

// Properties whose string value is a translation key, also under a part prefix ("label.text").
const std::set<std::string> kTextKeys = { "windowTitle", "toolTip", "text", "title", "placeholder", "hint", "rootText" };
// Properties whose string value is the id of a template or widget.
const std::set<std::string> kWidgetRefs = { "template", "popupTemplate", "itemTemplate", "selectedItemTemplate",
    "separatorTemplate", "backMenuButtonTemplate", "contentTemplate", "overTemplate", "pressedTemplate",
    "disabledTemplate", "popup", "popOutWidget" };
// Properties whose string value names an image in the resource folder (".png" when it has no extension).
const std::set<std::string> kImageFiles = { "file", "handleFile", "iconOnFile", "iconOffFile", "imageFile",
    "backImageFile", "candystickImageFile", "candystickBackImageFile", "icon" };

std::string imagePath(const std::string& resourceDir, const std::string& name)
{
    std::string path = resourceDir + "/" + name;
    size_t last = path.find_last_of("\\/.");
    if (last == std::string::npos || path[last] != '.')
        path += ".png";
    return path;
}

struct Ids {
    std::set<std::string> widgets;
    std::set<std::string> menus;
};

void collectIds(const rapidjson::Value& v, Ids& ids)
{
    if (v.IsObject()) {
        auto id = v.FindMember("id");
        if (id != v.MemberEnd() && id->value.IsString())
            ids.widgets.insert(id->value.GetString());
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
            collectIds(m->value, ids);
    } else if (v.IsArray()) {
        for (const auto& e : v.GetArray())
            collectIds(e, ids);
    }
}

// The trimmed paths of a file's "include" list, as the loader keys its module cache.
std::vector<std::string> includePaths(const rapidjson::Value& doc)
{
    std::vector<std::string> out;
    auto inc = doc.FindMember("include");
    if (inc == doc.MemberEnd() || !inc->value.IsArray())
        return out;
    for (const auto& s : inc->value.GetArray()) {
        std::string path = s.IsString() ? s.GetString() : "";
        path.erase(0, path.find_first_not_of(' '));
        path.erase(path.find_last_not_of(' ') + 1);
        out.push_back(path);
    }
    return out;
}

// The ids a file can refer to: its own and those of its includes, depth first.
void moduleIds(const std::string& root, const std::string& rel, Ids& ids, std::set<std::string>& seen)
{
    if (!seen.insert(rel).second)
        return;
    rapidjson::Document doc;
    doc.Parse(slurp(root + "/" + rel).c_str());
    if (doc.HasParseError() || !doc.IsObject())
        return;
    for (const std::string& path : includePaths(doc))
        moduleIds(root, path, ids, seen);
    for (const char* section : { "templates", "widgets" }) {
        auto list = doc.FindMember(section);
        if (list != doc.MemberEnd())
            collectIds(list->value, ids);
    }
    auto menus = doc.FindMember("menus");
    if (menus != doc.MemberEnd() && menus->value.IsArray())
        for (const auto& m : menus->value.GetArray())
            if (m.IsObject() && m.HasMember("id") && m["id"].IsString())
                ids.menus.insert(m["id"].GetString());
}

std::string baseName(const std::string& property)
{
    size_t dot = property.rfind('.');
    return dot == std::string::npos ? property : property.substr(dot + 1);
}

// Walks a file's sections in the order the loader reads them. A reference resolves only to an id
// of an include or to one defined before it: the loader looks it up while reading.
struct Checker {
    const Lang& lang;
    Ids ids;  // from the includes, then grown as the walk meets definitions
    std::string file;
    std::string resourceDir;
    std::vector<std::string> problems;
    bool inMenus { false };  // a menu's string children name menus, not widgets

    void problem(const std::string& text) { problems.push_back(file + ": " + text); }

    void checkString(const std::string& name, const std::string& s, const rapidjson::Value& owner)
    {
        const std::string base = baseName(name);
        if ((name == "class" || name == "d:class") && !sui::Engine::isClassRegistered(s.c_str()))
            problem("class " + s + " is not registered");
        // A menu entry whose text is "-" is a separator line, not a key.
        const bool separator = inMenus && name == "text" && s == "-";
        if (kTextKeys.count(base) && !s.empty() && !separator && !lang.hasText("en", s))
            problem("key " + s + " has no English text");
        if (kWidgetRefs.count(base) && !s.empty() && !ids.widgets.count(s))
            problem(name + " " + s + " does not resolve to a template defined before it");
        if (base == "windowMenu" && !ids.menus.count(s))
            problem("windowMenu " + s + " does not resolve");
        if (kImageFiles.count(base) && !s.empty())
            checkImage(name, s, owner);
    }

    void checkImage(const std::string& name, const std::string& s, const rapidjson::Value& owner)
    {
        // An image array's file is a pattern numbered from 1 to its count; a part's file
        // ("image.file") takes its count under the same prefix ("image.count").
        const std::string countName = name.substr(0, name.size() - baseName(name).size()) + "count";
        auto count = owner.FindMember(countName.c_str());
        unsigned frames = s.find('*') != std::string::npos && count != owner.MemberEnd() && count->value.IsUint()
            ? count->value.GetUint()
            : 0;
        for (unsigned i = frames ? 1 : 0; i <= frames; ++i) {
            std::string one = s;
            if (frames)
                one.replace(one.find('*'), 1, std::to_string(i));
            if (!fs::exists(imagePath(resourceDir, one)))
                problem(name + " " + one + " names no image");
            if (!frames)
                break;
        }
    }

    bool resolvesChild(const std::string& c) const
    {
        if (inMenus)
            return ids.menus.count(c) != 0;
        return !c.empty() && c[0] == '#' && ids.widgets.count(c.substr(1));
    }

    void walk(const rapidjson::Value& v)
    {
        if (v.IsArray()) {
            for (const auto& e : v.GetArray())
                walk(e);
            return;
        }
        if (!v.IsObject())
            return;
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            const std::string name = m->name.GetString();
            const rapidjson::Value& val = m->value;
            if (val.IsString())
                checkString(name, val.GetString(), v);
            if (name == "children" && val.IsArray())
                for (const auto& c : val.GetArray())
                    if (c.IsString() && !resolvesChild(c.GetString()))
                        problem(std::string("child ") + c.GetString() + " does not resolve");
            if (name != "constants" && name != "themes")
                walk(val);
        }
        // The object is stored under its id once it and its children are read.
        auto id = v.FindMember("id");
        if (id != v.MemberEnd() && id->value.IsString())
            ids.widgets.insert(id->value.GetString());
    }

    // A menu's "defaultTextKey" turns each named child without a text into a key.
    void checkMenuKeys(const rapidjson::Value& menu)
    {
        if (!menu.IsObject())
            return;
        auto pattern = menu.FindMember("defaultTextKey");
        auto children = menu.FindMember("children");
        if (children == menu.MemberEnd() || !children->value.IsArray())
            return;
        for (const auto& c : children->value.GetArray()) {
            checkMenuKeys(c);
            if (pattern == menu.MemberEnd() || !pattern->value.IsString() || !c.IsObject() || c.HasMember("text"))
                continue;
            auto name = c.FindMember("name");
            if (name == c.MemberEnd() || !name->value.IsString())
                continue;
            std::string key = pattern->value.GetString();
            size_t star = key.find('*');
            if (star != std::string::npos)
                key.replace(star, 1, name->value.GetString());
            if (!key.empty() && !lang.hasText("en", key))
                problem("menu key " + key + " has no English text");
        }
    }
};

Lang english()
{
    Lang lang(resources() + "/langfile.txt", "en");
    return lang;
}

TEST(sui_lint, translationFileIsATableWithEnglish)
{
    std::vector<std::string> lines = strutil::loadUnicodeStrings((resources() + "/langfile.txt").c_str());
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> header = strutil::readUnicodeline(lines[0]);
    ASSERT_GE(header.size(), 2u);
    EXPECT_EQ(header[1], "en");
    std::set<std::string> keys;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        std::vector<std::string> cells = strutil::readUnicodeline(lines[i]);
        EXPECT_GE(cells.size(), 2u) << "line " << i + 1 << " has no text: " << lines[i];
        if (!cells.empty()) {
            EXPECT_TRUE(keys.insert(cells[0]).second) << "line " << i + 1 << " repeats the key " << cells[0];
        }
    }
}

// Every language of the file has a text of its own for every key ("~" takes the English one), and
// each text keeps the English text's placeholders: a missing %1 drops a file name from a message,
// and an empty cell would shift the row's later languages one column to the left.
TEST(sui_lint, everyLanguageHasEveryTextWithItsPlaceholders)
{
    std::vector<std::string> lines = strutil::loadUnicodeStrings((resources() + "/langfile.txt").c_str());
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> header = strutil::readUnicodeline(lines[0]);
    const std::regex placeholder("%[0-9]|%s|%d");
    auto placeholders = [&](const std::string& text) {
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
            found.insert(it->str());
        return found;
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        EXPECT_EQ(lines[i].find("\t\t"), std::string::npos) << "line " << i + 1 << " has an empty cell";
        const std::vector<std::string> cells = strutil::readUnicodeline(lines[i]);
        if (cells.size() < 2)
            continue;
        EXPECT_EQ(cells.size(), header.size()) << "line " << i + 1 << " (" << cells[0] << ") lacks languages";
        const std::multiset<std::string> english = placeholders(cells[1]);
        for (size_t c = 2; c < cells.size() && c < header.size(); ++c) {
            if (cells[c] != "~") {
                EXPECT_EQ(placeholders(cells[c]), english) << cells[0] << " in " << header[c];
            }
        }
    }
}

// A number and its unit stay on one line in every language: the space between them is a
// no-break space ("10 mm", "%1 °C", "25 %"), which no line breaker takes as a place to break.
TEST(sui_lint, numbersMeetTheirUnitsWithANoBreakSpace)
{
    std::vector<std::string> lines = strutil::loadUnicodeStrings((resources() + "/langfile.txt").c_str());
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> header = strutil::readUnicodeline(lines[0]);
    // A digit or a placeholder, an ordinary space, then a unit that ends there (no Latin or
    // Cyrillic letter follows: "10 minutes" has no unit "m").
    const std::regex broken("([0-9]|%[0-9]) (mm|cm|m|°C|°F|%(?![0-9])|KB|MB|GB|bytes?|Bytes?|octets|мм|см|м|КБ|МБ|ГБ|байт|バイト|바이트)"
                            "(?![A-Za-z]|\\xD0|\\xD1)");
    size_t joined = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = strutil::readUnicodeline(lines[i]);
        for (size_t c = 1; c < cells.size() && c < header.size(); ++c) {
            std::smatch m;
            EXPECT_FALSE(std::regex_search(cells[c], m, broken)) << cells[0] << " in " << header[c] << ": \"" << m.str() << "\"";
            joined += cells[c].find("\xC2\xA0") != std::string::npos;
        }
    }
    EXPECT_GT(joined, 100u);
}

// French sets its high punctuation and its guillemets off with a no-break space ("Remplacer le
// fichier ?", "« %1 »"), so a wrapped line never begins with a lone "?" or "»". A list of the
// characters a name may not hold is the one text that spaces them as a list.
TEST(sui_lint, frenchPunctuationKeepsToItsWordWithANoBreakSpace)
{
    std::vector<std::string> lines = strutil::loadUnicodeStrings((resources() + "/langfile.txt").c_str());
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> header = strutil::readUnicodeline(lines[0]);
    const size_t fr = static_cast<size_t>(std::find(header.begin(), header.end(), "fr") - header.begin());
    ASSERT_LT(fr, header.size());
    const std::regex broken(" [?!:;]|\xC2\xAB | \xC2\xBB");
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = strutil::readUnicodeline(lines[i]);
        if (cells.size() <= fr || cells[0] == "aps_invalidNameText")
            continue;
        std::smatch m;
        EXPECT_FALSE(std::regex_search(cells[fr], m, broken)) << cells[0] << ": \"" << m.str() << "\"";
    }
}

// Every problem of the UI description files below a resource folder, one line each.
std::vector<std::string> lintUiFiles(const std::string& root, const Lang& lang)
{
    t3dtest::registerApplicationStandIns();
    std::vector<std::string> problems;
    for (const fs::path& p : uiFiles(root)) {
        std::string rel = fs::relative(p, root).string();
        rapidjson::Document doc;
        doc.Parse(slurp(p).c_str());
        if (doc.HasParseError() || !doc.IsObject()) {
            problems.push_back(rel + ": not a JSON object (offset " + std::to_string(doc.GetErrorOffset()) + ")");
            continue;
        }
        // Ids the includes bring; the file's own come in as the walk defines them.
        Ids included;
        std::set<std::string> seen { rel };
        for (const std::string& path : includePaths(doc))
            moduleIds(root, path, included, seen);
        Ids own;
        std::set<std::string> ownSeen;
        moduleIds(root, rel, own, ownSeen);
        std::string resourceDir = root;
        auto config = doc.FindMember("config");
        if (config != doc.MemberEnd() && config->value.IsObject() && config->value.HasMember("baseResDir")
            && config->value["baseResDir"].IsString())
            resourceDir += "/" + std::string(config->value["baseResDir"].GetString());
        Checker check { lang, included, rel, resourceDir, {} };
        // Menus are read before templates and widgets, so every menu id is known to them.
        check.ids.menus.insert(own.menus.begin(), own.menus.end());
        for (const char* section : { "menus", "templates", "widgets" }) {
            auto list = doc.FindMember(section);
            if (list == doc.MemberEnd())
                continue;
            check.inMenus = std::string(section) == "menus";
            check.walk(list->value);
            if (check.inMenus && list->value.IsArray())
                for (const auto& m : list->value.GetArray())
                    check.checkMenuKeys(m);
        }
        for (const std::string& path : includePaths(doc))
            if (!fs::exists(root + "/" + path))
                problems.push_back(rel + ": include " + path + " is missing");
        problems.insert(problems.end(), check.problems.begin(), check.problems.end());
    }
    return problems;
}

TEST(sui_lint, uiFilesResolveAndUseKnownKeysAndClasses)
{
    for (const auto& p : lintUiFiles(resources(), english()))
        ADD_FAILURE() << p;
}

// The checks themselves find each kind of fault in a small broken resource folder.
TEST(sui_lint, findsEachKindOfFaultInABrokenFolder)
{
    const std::string root = t3dtest::fixture("sui/lint");
    Lang lang(root + "/langfile.txt", "en");
    std::vector<std::string> problems = lintUiFiles(root, lang);
    const std::set<std::string> expected = {
        "ui/broken.json: class NoSuchWidget is not registered",
        "ui/broken.json: key missingKey has no English text",
        "ui/broken.json: key missingHint has no English text",
        "ui/broken.json: template later does not resolve to a template defined before it",
        "ui/broken.json: overTemplate nowhere does not resolve to a template defined before it",
        "ui/broken.json: child #absent does not resolve",
        "ui/broken.json: windowMenu noMenu does not resolve",
        "ui/broken.json: handleFile images/missing names no image",
        "ui/broken.json: file images/frame2 names no image",
        "ui/broken.json: menu key menu_Paste has no English text",
        "ui/broken.json: include ui/gone.json is missing",
    };
    EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()), expected);
}

// Widgets a pointer acts on: those with a hover or pressed look and the button-like classes.
bool clickable(const rapidjson::Value& w, const std::string& cls)
{
    static const std::set<std::string> buttons = { "TextButton", "MoreButton", "MultiStateButton", "DropDown", "TextField",
        "ImageButton", "PopOutIcon", "FilamentColourPicker" };
    return w.HasMember("overTemplate") || w.HasMember("pressedTemplate") || buttons.count(cls);
}

// A fixed length in points or pixels; 0 for content, weights and percentages.
float fixedLength(const rapidjson::Value* v)
{
    if (!v)
        return 0.0f;
    if (v->IsNumber())
        return static_cast<float>(v->GetDouble());
    if (!v->IsString())
        return 0.0f;
    const std::string s = v->GetString();
    if (s.size() > 2 && (s.compare(s.size() - 2, 2, "pt") == 0 || s.compare(s.size() - 2, 2, "px") == 0))
        return std::strtof(s.c_str(), nullptr);
    return 0.0f;
}

// Every clickable widget of the UI files with a fixed size is at least 24 points each way, its own
// size or the one its template gives it.
std::vector<std::string> smallHitTargets(const std::string& root)
{
    std::vector<std::string> problems;
    std::map<std::string, const rapidjson::Value*> templates;
    std::vector<std::unique_ptr<rapidjson::Document>> docs;
    for (const fs::path& p : uiFiles(root)) {
        docs.push_back(std::make_unique<rapidjson::Document>());
        docs.back()->Parse(slurp(p).c_str());
    }
    std::function<void(const rapidjson::Value&)> collect = [&](const rapidjson::Value& v) {
        if (v.IsObject()) {
            if (v.HasMember("id") && v["id"].IsString())
                templates[v["id"].GetString()] = &v;
            for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
                collect(m->value);
        } else if (v.IsArray()) {
            for (const auto& e : v.GetArray())
                collect(e);
        }
    };
    for (const auto& d : docs)
        if (d->IsObject())
            collect(*d);
    // A property of the widget or of the template chain behind it.
    std::function<const rapidjson::Value*(const rapidjson::Value&, const char*, int)> lookup =
        [&](const rapidjson::Value& w, const char* name, int depth) -> const rapidjson::Value* {
        if (w.HasMember(name))
            return &w[name];
        if (depth > 8 || !w.HasMember("template") || !w["template"].IsString())
            return nullptr;
        auto t = templates.find(w["template"].GetString());
        return t == templates.end() ? nullptr : lookup(*t->second, name, depth + 1);
    };
    std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& v) {
        if (v.IsArray()) {
            for (const auto& e : v.GetArray())
                walk(e);
            return;
        }
        if (!v.IsObject())
            return;
        const rapidjson::Value* cls = lookup(v, "class", 0);
        const std::string className = cls && cls->IsString() ? cls->GetString() : "";
        const rapidjson::Value* vis = lookup(v, "visibility", 0);
        const bool drawn = !(vis && vis->IsString() && std::string(vis->GetString()) == "Collapsed" && !clickable(v, className));
        if (drawn && clickable(v, className)) {
            const float w = fixedLength(lookup(v, "width", 0));
            const float h = fixedLength(lookup(v, "height", 0));
            if ((w > 0 && w < 24) || (h > 0 && h < 24)) {
                const rapidjson::Value* id = v.HasMember("id") ? &v["id"] : v.HasMember("name") ? &v["name"] : nullptr;
                problems.push_back(className + " " + (id && id->IsString() ? id->GetString() : "?") + " is " + std::to_string(int(w))
                    + " x " + std::to_string(int(h)));
            }
        }
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
            if (std::string(m->name.GetString()) != "themes")
                walk(m->value);
    };
    for (const auto& d : docs)
        if (d->IsObject())
            for (const char* section : { "templates", "widgets" })
                if (d->HasMember(section))
                    walk((*d)[section]);
    return problems;
}

TEST(sui_lint, clickableWidgetsAreAtLeast24PointsEachWay)
{
    for (const auto& p : smallHitTargets(resources()))
        ADD_FAILURE() << p;
    // The check finds a small arrow whose size comes from its template, and passes a large one.
    t3dtest::TempDir dir;
    dir.write("ui/small.json", R"({ "templates": [ { "class": "Image", "id": "arrow", "width": "20pt", "height": "14pt" } ],
        "widgets": [ { "template": "arrow", "id": "up", "overTemplate": "arrow" },
                     { "class": "TextButton", "id": "ok", "width": "80pt", "height": "28pt" } ] })");
    EXPECT_EQ(smallHitTargets(dir.path()), std::vector<std::string> { "Image up is 20 x 14" });
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Width and height of a PNG; 0, 0 when it does not load.
std::pair<int, int> pngSize(const std::string& path)
{
    std::unique_ptr<SDL_Surface, SurfaceFree> s(IMG_Load(path.c_str()));
    return s ? std::pair<int, int> { s->w, s->h } : std::pair<int, int> { 0, 0 };
}

// Each image source has both renderings the application may load, at its own size and at twice it,
// and rendering the source again gives the committed 1x size (a stale PNG shows up here).
TEST(sui_lint, imageSourcesAreRenderedAtBothDensities)
{
    const fs::path sources = resources() + "/src/ui";
    ASSERT_TRUE(fs::exists(sources));
    t3dtest::TempDir tmp;
    const bool canRender = t3dtest::haveProgram("rsvg-convert");
    for (const auto& e : fs::directory_iterator(sources)) {
        if (e.path().extension() != ".svg")
            continue;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        auto one = pngSize(resources() + "/ui/images/" + name + ".png");
        auto two = pngSize(resources() + "/ui/images/" + name + "@2x.png");
        ASSERT_GT(one.first, 0);
        EXPECT_EQ(two, std::make_pair(one.first * 2, one.second * 2));
        if (!canRender)
            continue;
        const std::string out = tmp.file(name + ".png");
        const std::string cmd = "rsvg-convert --zoom 1 --format png --output '" + out + "' '" + e.path().string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(pngSize(out), one);
    }
}

// The share of pixels whose alpha differs by more than a rounding step between two same-sized
// PNGs (1 when they cannot be compared).
double alphaDifference(const std::string& a, const std::string& b)
{
    std::unique_ptr<SDL_Surface, SurfaceFree> sa(IMG_Load(a.c_str()));
    std::unique_ptr<SDL_Surface, SurfaceFree> sb(IMG_Load(b.c_str()));
    if (!sa || !sb || sa->w != sb->w || sa->h != sb->h)
        return 1.0;
    std::unique_ptr<SDL_Surface, SurfaceFree> ca(SDL_ConvertSurfaceFormat(sa.get(), SDL_PIXELFORMAT_RGBA32, 0));
    std::unique_ptr<SDL_Surface, SurfaceFree> cb(SDL_ConvertSurfaceFormat(sb.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!ca || !cb)
        return 1.0;
    long differing = 0;
    for (int y = 0; y < ca->h; ++y) {
        const auto* ra = static_cast<const uint8_t*>(ca->pixels) + y * ca->pitch;
        const auto* rb = static_cast<const uint8_t*>(cb->pixels) + y * cb->pitch;
        for (int x = 0; x < ca->w; ++x)
            differing += std::abs(int(ra[4 * x + 3]) - int(rb[4 * x + 3])) > 16;
    }
    return double(differing) / (double(ca->w) * ca->h);
}

// Every icon source has the renderings the application loads: the 32-px button picture and the
// 16- and 24-px drawings, each with its @2x twin; rendering the source again gives the committed
// button picture (an edited source whose PNGs were not rendered again shows up here).
TEST(sui_lint, iconSourcesAreRenderedAtEverySizeAndDensity)
{
    const fs::path sources = resources() + "/src/icons";
    ASSERT_TRUE(fs::exists(sources));
    const bool canRender = t3dtest::haveProgram("rsvg-convert");
    if (!canRender)
        T3D_SKIP_WITHOUT_TOOL("rsvg-convert is not installed");
    t3dtest::TempDir tmp;
    int icons = 0;
    for (const auto& e : fs::directory_iterator(sources)) {
        if (e.path().extension() != ".svg")
            continue;
        ++icons;
        const std::string name = e.path().stem().string();
        const std::string base = resources() + "/images/icons/" + name;
        SCOPED_TRACE(name);
        for (const auto& [suffix, size] : { std::pair { "", 32 }, std::pair { "@2x", 64 }, std::pair { "_16", 16 },
                 std::pair { "_16@2x", 32 }, std::pair { "_24", 24 }, std::pair { "_24@2x", 48 } })
            EXPECT_EQ(pngSize(base + suffix + ".png"), std::make_pair(size, size)) << suffix;
        if (!canRender)
            continue;
        const std::string out = tmp.file(name + ".png");
        const std::string cmd = "rsvg-convert --zoom 1 --page-width 32 --page-height 32 --left 4 --top 4 --format png --output '"
            + out + "' '" + e.path().string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_LT(alphaDifference(out, base + ".png"), 0.01);
    }
    EXPECT_GT(icons, 40);
}

// The pictures with a fixed name and place: the cursors of the 3D view, the orientation cube's
// six face labels in one strip, the design thumbnail and the window icon.
TEST(sui_lint, fixedPicturesExistAtTheirSizes)
{
    EXPECT_EQ(pngSize(resources() + "/KnifeCursor_black.png"), std::make_pair(32, 32));
    EXPECT_EQ(pngSize(resources() + "/stretchtoolcursor_black.png"), std::make_pair(32, 32));
    auto cube = pngSize(resources() + "/images/infocube.png");
    EXPECT_GT(cube.second, 0);
    EXPECT_EQ(cube.first, 6 * cube.second);
    EXPECT_EQ(pngSize(resources() + "/default_tz_design_thumb.png"), std::make_pair(256, 256));
    EXPECT_EQ(pngSize(resources() + "/images/app_icon.png"), std::make_pair(256, 256));
    EXPECT_EQ(pngSize(resources() + "/images/app_icon_32.png"), std::make_pair(32, 32));
}

TEST(sui_lint, keysUsedInCodeHaveEnglishText)
{
    // Literal keys handed to the translation table, a window title, a label or a menu item,
    // added as a keyed selection-list item, or looked up whole through the engine's or a
    // panel's translation helpers.
    const std::regex use(
        R"re((?:lang->(?:key|c_key|format)|setWindowTitleKey|setTextKey)\(\s*"([^"]+)"|addItem\(\s*"[^"]*"\s*,\s*"([^"]+)"\s*,\s*true)re"
        R"re(|translate\(\s*\w+\s*,\s*"([^"]+)"\s*\)|\btranslated\(\s*"([^"]+)"\s*\)|\bformatted1?\(\s*"([^"]+)"\s*,)re");
    Lang lang = english();
    std::vector<std::string> missing;
    for (const auto& e : fs::recursive_directory_iterator(t3dtest::sourceDir())) {
        std::string path = e.path().string();
        if (!e.is_regular_file() || path.find("/build") != std::string::npos || path.find("/.git/") != std::string::npos
            || path.find("/tests/") != std::string::npos)
            continue;
        std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::string text = slurp(e.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), use); it != std::sregex_iterator(); ++it)
            for (int group : { 1, 2, 3, 4, 5 })
                if ((*it)[group].matched && !lang.hasText("en", (*it)[group].str()))
                    missing.push_back(path + ": " + (*it)[group].str());
    }
    for (const auto& m : missing)
        ADD_FAILURE() << "no English text for the key used in " << m;
}

}  // namespace
