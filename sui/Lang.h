#pragma once

#include <map>
#include <string>
#include <vector>

// The translation table: every language of "langfile.txt" at once, looked up by the current
// language code followed by the key. A key without a text in the current language shows its
// English text; a key without any text shows as itself.
class Lang {
public:
    Lang() = default;
    Lang(const std::string& path, const std::string& languageCode);

    void loadLanguageFileUnicode(const std::string& path);
    void setLanguageUnicode(const char* code) { language = code ? code : ""; }
    // The language codes of the loaded file's header, in file order.
    const std::vector<std::string>& getLanguages() const { return languages; }
    // True when the loaded file has a column of texts for the language.
    bool hasLanguage(const std::string& languageCode) const;
    const std::string& getLanguage() const { return language; }
    unsigned getColumnCount() const { return columnCount; }

    std::string key(const std::string& k) const;
    bool key(std::string& out, const std::string& k) const;
    const char* c_key(const char* k) const;
    std::string format(const std::string& k, const std::string& arg1) const;
    std::string format(const std::string& k, const std::string& arg1, const std::string& arg2) const;

    // The language the interface counts as untranslated.
    static const char* getDeviceLanguage() { return "en"; }
    // The language every other one falls back to, key by key.
    static const char* getFallbackLanguage() { return "en"; }

    // Every key of one language, for checks over the whole table.
    bool hasText(const std::string& languageCode, const std::string& k) const;

private:
    const std::string* find(const std::string& k) const;

    unsigned columnCount { 0 };
    std::string language;
    std::vector<std::string> languages;
    std::map<std::string, std::string> texts;
};
