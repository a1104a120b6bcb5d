/*
 * Turns a file into lines, a line into cells and text into a number, without shared state;
 * loadLines leaves the CR that splitCells strips from a last cell.
 */
#include "sui/TextLines.h"

#include <fstream>
#include <sstream>

namespace sui::textlines {

std::vector<std::string> loadLines(const std::string& path)
{
    std::vector<std::string> lines;
    // Text mode would drop the CR of a CR LF on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> splitCells(const std::string& line)
{
    std::vector<std::string> cells;
    size_t lastTab = line.rfind('\t');
    if (lastTab == std::string::npos)
        return cells;
    size_t start = 0;
    // Here start is at most lastTab, so find always hits a tab; "a\t\tb\r" gives "a" and "b".
    while (start <= lastTab) {
        size_t tab = line.find('\t', start);
        if (tab > start)
            cells.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    std::string last = line.substr(lastTab + 1);
    if (!last.empty() && last.back() == '\r')
        last.pop_back();
    cells.push_back(last);
    return cells;
}

bool replaceFirst(std::string& text, const std::string& what, const std::string& with)
{
    size_t at = text.find(what);
    // An empty what is found at 0 and would insert with at the front.
    if (what.empty() || at == std::string::npos)
        return false;
    text.replace(at, what.size(), with);
    return true;
}

bool readFloat(float& value, const std::string& text)
{
    std::istringstream in(text);
    // Keeps '.' the decimal point under any global locale.
    in.imbue(std::locale::classic());
    float v = 0.0f;
    if (!(in >> v)) {
        value = 0.0f;
        return false;
    }
    value = v;
    return true;
}

}  // namespace sui::textlines
