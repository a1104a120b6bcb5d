// Checks over every UI description file and the translation file in resources/: the files parse,
// every text key they or the code use has English text, every reference to a template, widget or
// menu resolves within the file and its includes, and every class name is registered.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sui/Engine.h"
#include "sui/Lang.h"
#include "core/strutil.h"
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

std::vector<fs::path> uiFiles()
{
    std::vector<fs::path> out;
    if (!fs::exists(resources()))
        return out;
    for (const auto& e : fs::recursive_directory_iterator(resources()))
        if (e.is_regular_file() && e.path().extension() == ".json" && e.path().string().find("/ui/") != std::string::npos)
            out.push_back(e.path());
    return out;
}

// Properties whose string value is a translation key, also under a part prefix ("label.text").
const std::set<std::string> kTextKeys = { "windowTitle", "toolTip", "text", "title", "placeholder" };
// Properties whose string value is the id of a template or widget.
const std::set<std::string> kWidgetRefs = { "template", "popupTemplate", "itemTemplate" };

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

// The ids a file can refer to: its own and those of its includes, depth first.
void moduleIds(const std::string& rel, Ids& ids, std::set<std::string>& seen)
{
    if (!seen.insert(rel).second)
        return;
    rapidjson::Document doc;
    doc.Parse(slurp(resources() + "/" + rel).c_str());
    if (doc.HasParseError() || !doc.IsObject())
        return;
    auto inc = doc.FindMember("include");
    if (inc != doc.MemberEnd() && inc->value.IsArray())
        for (const auto& s : inc->value.GetArray())
            if (s.IsString()) {
                std::string path = s.GetString();
                path.erase(0, path.find_first_not_of(' '));
                path.erase(path.find_last_not_of(' ') + 1);
                moduleIds(path, ids, seen);
            }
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

struct Checker {
    const Lang& lang;
    const Ids& ids;
    std::string file;
    std::vector<std::string> problems;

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
            std::string name = m->name.GetString();
            std::string base = baseName(name);
            const rapidjson::Value& val = m->value;
            if (val.IsString()) {
                std::string s = val.GetString();
                if ((name == "class" || name == "d:class") && !sui::Engine::isClassRegistered(s.c_str()))
                    problems.push_back(file + ": class " + s + " is not registered");
                if (kTextKeys.count(base) && !s.empty() && !lang.hasText("en", s))
                    problems.push_back(file + ": key " + s + " has no English text");
                if (kWidgetRefs.count(base) && !ids.widgets.count(s))
                    problems.push_back(file + ": " + name + " " + s + " does not resolve");
                if (base == "windowMenu" && !ids.menus.count(s))
                    problems.push_back(file + ": windowMenu " + s + " does not resolve");
            }
            if (name == "children" && val.IsArray())
                for (const auto& c : val.GetArray())
                    if (c.IsString() && (c.GetStringLength() == 0 || c.GetString()[0] != '#' || !ids.widgets.count(c.GetString() + 1)))
                        problems.push_back(file + ": child " + c.GetString() + " does not resolve");
            if (name != "constants" && name != "themes")
                walk(val);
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

TEST(sui_lint, uiFilesResolveAndUseKnownKeysAndClasses)
{
    sui::Engine::registerBuiltInClasses();
    Lang lang = english();
    std::vector<std::string> problems;
    for (const fs::path& p : uiFiles()) {
        std::string rel = fs::relative(p, resources()).string();
        rapidjson::Document doc;
        doc.Parse(slurp(p).c_str());
        if (doc.HasParseError() || !doc.IsObject()) {
            problems.push_back(rel + ": not a JSON object (offset " + std::to_string(doc.GetErrorOffset()) + ")");
            continue;
        }
        Ids ids;
        std::set<std::string> seen;
        moduleIds(rel, ids, seen);
        Checker check { lang, ids, rel, {} };
        for (const char* section : { "templates", "widgets", "menus" }) {
            auto list = doc.FindMember(section);
            if (list != doc.MemberEnd())
                check.walk(list->value);
        }
        auto inc = doc.FindMember("include");
        if (inc != doc.MemberEnd() && inc->value.IsArray())
            for (const auto& s : inc->value.GetArray()) {
                std::string path = s.IsString() ? s.GetString() : "";
                path.erase(0, path.find_first_not_of(' '));
                path.erase(path.find_last_not_of(' ') + 1);
                if (!fs::exists(resources() + "/" + path))
                    problems.push_back(rel + ": include " + path + " is missing");
            }
        problems.insert(problems.end(), check.problems.begin(), check.problems.end());
    }
    for (const auto& p : problems)
        ADD_FAILURE() << p;
}

TEST(sui_lint, keysUsedInCodeHaveEnglishText)
{
    // Literal keys handed to the translation table or to a window title.
    const std::regex use(R"re((?:lang->(?:key|c_key|format)|setWindowTitleKey)\(\s*"([^"]+)")re");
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
            if (!lang.hasText("en", (*it)[1].str()))
                missing.push_back(path + ": " + (*it)[1].str());
    }
    for (const auto& m : missing)
        ADD_FAILURE() << "no English text for the key used in " << m;
}

}  // namespace
