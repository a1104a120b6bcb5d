#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filesystem {

// A path as a list of name components; absolute when the first component is "/". Only '/'
// separates; "." and ".." are kept as written. Failures throw std::runtime_error.
class path {
public:
    path() = default;
    path(const char* text) { set(text ? text : ""); }
    path(const std::string& text) { set(text); }

    void set(const std::string& text);
    std::string str(char separator = '/') const;

    path operator/(const path& right) const;

    // Creates the folder and every missing parent with mode 0700; true when it exists afterwards.
    bool mkdirp() const;
    // The canonical absolute form; the part that does not exist yet is kept as written.
    path absolute() const;

    static long extension_pos(const std::string& name);
    path& replace_extension(std::string extension);

    std::string filename() const { return m_components.empty() ? std::string() : m_components.back(); }
    std::string stem() const;
    std::string extension() const;
    path parent_path() const;
    bool is_absolute() const { return !m_components.empty() && m_components.front() == "/"; }
    bool empty() const { return m_components.empty(); }
    const std::vector<std::string>& components() const { return m_components; }

    friend bool operator==(const path&, const path&) = default;

private:
    std::vector<std::string> m_components;
};

// True when `name` can be used as one component under a folder of ours without leaving it:
// not empty, not "." or "..", and free of '/', '\\' and NUL. Names from outside (account
// e-mails, profile names, archive members, cloud ids) must pass this before they are joined.
bool is_safe_component(std::string_view name);

// True when the relative name stays below the folder it is joined to: not absolute, and every
// '/'-separated component (a trailing '/' aside) passes is_safe_component. Archive members and
// other multi-part names from outside must pass this before they are joined.
bool is_confined_relative(std::string_view name);

// True when the path names an existing regular file (symbolic links followed).
bool is_regular_file(const path& file);

}  // namespace filesystem
