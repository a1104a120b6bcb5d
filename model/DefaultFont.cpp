/*
 * Keeps one font path for the whole program, empty until setPath stores one.
 */
#include "model/DefaultFont.h"

namespace DefaultFont {

namespace {
std::string& storage()
{
    static std::string s_path;
    return s_path;
}
}  // namespace

void setPath(const std::string& path) { storage() = path; }
const std::string& path() { return storage(); }

}  // namespace DefaultFont
