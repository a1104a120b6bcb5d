#include "tests/support/TestSelection.h"

namespace t3dtest {

namespace {
std::string& selectedSource()
{
    static std::string path;
    return path;
}
}  // namespace

void selectSource(const std::string& relativePath) { selectedSource() = relativePath; }

bool sourceSelected() { return !selectedSource().empty(); }

bool runsTestsOf(const char* file)
{
    const std::string& selected = selectedSource();
    if (selected.empty())
        return true;
    const std::string path = file ? file : "";
    // The compiler names the file as the build gave it: absolute, or relative to the build folder.
    return path == selected
        || (path.size() > selected.size() && path.compare(path.size() - selected.size(), selected.size(), selected) == 0
            && path[path.size() - selected.size() - 1] == '/');
}

}  // namespace t3dtest
