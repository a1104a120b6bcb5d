#pragma once

#include <map>
#include <string>

// One entry of an account's cloud library as the shell sees it: its id, its raw name (the file
// name it was stored under) and its named variables ("font_name" for a font file).
class CloudEntry {
public:
    const std::string& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    // The variable's value, empty when the entry has none of that name.
    std::string GetVariable(const std::string& key) const
    {
        auto it = variables.find(key);
        return it == variables.end() ? std::string() : it->second;
    }

    std::string id;
    std::string name;
    std::map<std::string, std::string> variables;
};
