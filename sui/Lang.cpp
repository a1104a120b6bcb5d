/*
 * Loads a table of texts whose header row names the languages and whose first column holds the
 * keys, then answers lookups from a single map. Each text is stored under its language code joined
 * to its key, so switching language needs no reload. The lookups that return text all go through
 * find and differ in how they report a missing one; hasText asks about one exact language, without
 * the fallback.
 */
#include "sui/Lang.h"

#include <algorithm>
#include <vector>

#include "core/strutil.h"

Lang::Lang(const std::string& path, const std::string& languageCode)
    : language(languageCode)
{
    loadLanguageFileUnicode(path);
}

void Lang::loadLanguageFileUnicode(const std::string& path)
{
    std::vector<std::string> lines = strutil::loadUnicodeStrings(path.c_str());
    // Returning before anything is changed keeps the table loaded earlier.
    if (lines.empty())
        return;
    std::vector<std::string> header = strutil::readUnicodeline(lines[0]);
    columnCount = static_cast<unsigned>(header.size());
    if (columnCount == 0)
        return;
    texts.clear();
    languages.assign(header.begin() + 1, header.end());
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> cells = strutil::readUnicodeline(lines[l]);
        // A short row stores only the cells it has: reading past them would invent texts.
        for (size_t i = 1; i < columnCount && i < cells.size(); ++i) {
            // With the header "key, en, de", the row "ok, Fine, ~" stores Fine under both "enok"
            // and "deok". Where a key occurs twice, emplace keeps the first row's text.
            const std::string& value = cells[i] == "~" ? cells[1] : cells[i];
            texts.emplace(header[i] + cells[0], value);
        }
    }
}

const std::string* Lang::find(const std::string& k) const
{
    // No language chosen yet shows keys; a chosen one without a text of its own shows English.
    if (language.empty())
        return nullptr;
    auto it = texts.find(language + k);
    if (it == texts.end() && language != getFallbackLanguage())
        it = texts.find(getFallbackLanguage() + k);
    return it == texts.end() ? nullptr : &it->second;
}

bool Lang::hasLanguage(const std::string& languageCode) const
{
    return !languageCode.empty() && std::find(languages.begin(), languages.end(), languageCode) != languages.end();
}

std::string Lang::key(const std::string& k) const
{
    if (k.empty())
        return {};
    const std::string* text = find(k);
    return text ? *text : k;
}

bool Lang::key(std::string& out, const std::string& k) const
{
    out.clear();
    if (k.empty())
        return false;
    const std::string* text = find(k);
    out = text ? *text : k;
    return text != nullptr;
}

// The result points into texts or is the caller's own k, so it must not be kept across a reload.
const char* Lang::c_key(const char* k) const
{
    if (!k)
        return k;
    const std::string* text = find(k);
    return text ? text->c_str() : k;
}

std::string Lang::format(const std::string& k, const std::string& arg1) const
{
    std::string text = key(k);
    strutil::replace(text, "%1", arg1);
    return text;
}

std::string Lang::format(const std::string& k, const std::string& arg1, const std::string& arg2) const
{
    std::string text = format(k, arg1);
    if (!k.empty())
        strutil::replace(text, "%2", arg2);
    return text;
}

bool Lang::hasText(const std::string& languageCode, const std::string& k) const
{
    return texts.count(languageCode + k) != 0;
}
