/*
 * Splits path text into components, edits that list and joins it again for the system calls.
 * Parsing and joining touch no disk; mkdirp, absolute and is_regular_file do, and the first two
 * climb to the parent by recursion until something exists. The two name checks work on plain text,
 * so they can run before a path is built.
 */
#include "core/filesystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace filesystem {

void path::set(const std::string& text)
{
    m_components.clear();
    if (text.empty())
        return;
    size_t start = 0;
    if (text[0] == '/') {
        m_components.emplace_back("/");
        start = 1;
    }
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) {
        if (start < text.size())
            m_components.push_back(text.substr(start));
    }
    while (slash != std::string::npos) {
        if (slash > start)
            m_components.push_back(text.substr(start, slash - start));
        start = slash + 1;
        // The text ended in a slash. The empty component added here becomes "." below, so "/a/" is
        // stored as "/", "a", "." and differs from "/a"; repeated slashes inside the text add
        // nothing.
        if (start >= text.size()) {
            m_components.emplace_back();
            break;
        }
        slash = text.find('/', start);
        if (slash == std::string::npos)
            m_components.push_back(text.substr(start));
    }
    if (!m_components.empty() && m_components.back().empty())
        m_components.back().push_back('.');  // it is empty
}

std::string path::str(char separator) const
{
    std::string out;
    size_t first = 0;
    if (is_absolute()) {
        // The root component already stands for a separator, so joining starts after it; otherwise
        // "/a" would come out as "//a".
        out += separator;
        first = 1;
    }
    for (size_t i = first; i < m_components.size(); ++i) {
        if (i > first)
            out += separator;
        out += m_components[i];
    }
    return out;
}

path path::operator/(const path& right) const
{
    if (right.is_absolute())
        throw std::runtime_error("path::operator/(): expected a relative path!");
    path result = *this;
    result.m_components.insert(result.m_components.end(), right.m_components.begin(),
        right.m_components.end());
    return result;
}

bool path::mkdirp() const
{
    if (!is_absolute())
        throw std::runtime_error("path must be absolute to mkdirp()");
    struct stat info {};
    if (stat(str('/').c_str(), &info) == 0)
        return true;
    // The recursion creates the parents from the top down, and it ends at the latest at "/", which
    // exists. The same stat buffer is reused because only the call's result matters.
    path parent = parent_path();
    if (stat(parent.str('/').c_str(), &info) == 0 || parent.mkdirp())
        return mkdir(str('/').c_str(), 0700) == 0;
    return false;
}

path path::absolute() const
{
    const std::string text = str('/');
    std::unique_ptr<char, decltype(&std::free)> resolved { realpath(text.c_str(), nullptr), &std::free };
    if (resolved)
        return path(resolved.get());
    int error = errno;
    if (error != EACCES && error != ENOENT)
        throw std::runtime_error(std::string("Internal error in realpath(): ") + std::strerror(error));
    // glibc leaves nothing usable on failure: resolve the longest existing prefix and keep
    // the rest as written.
    path rest;
    // The name is pushed directly instead of parsed. With only "/home" existing, "/home/x/y" fails
    // twice, resolves "/home", then gets "x" and "y" appended on the way back.
    rest.m_components.push_back(filename());
    if (m_components.size() > 1)
        return parent_path().absolute() / rest;
    if (is_absolute() || empty())
        return *this;
    std::unique_ptr<char, decltype(&std::free)> cwd { getcwd(nullptr, 0), &std::free };
    return cwd ? path(cwd.get()) / rest : *this;
}

long path::extension_pos(const std::string& name)
{
    if (name == "." || name == "..")
        return -1;
    // Callers pass only the last component, so dots in folder names do not count. "a.tar.gz" gives
    // 5, and ".profile" gives 0, which makes its stem empty and its extension the whole name.
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? -1 : static_cast<long>(dot);
}

path& path::replace_extension(std::string extension)
{
    if (!extension.empty() && extension[0] != '.')
        extension.insert(extension.begin(), '.');
    std::string last = filename();
    long dot = extension_pos(last);
    if (dot >= 0)
        last.resize(static_cast<size_t>(dot));
    *this = parent_path() / path(last + extension);
    return *this;
}

std::string path::stem() const
{
    std::string name = filename();
    long dot = extension_pos(name);
    return dot < 0 ? name : name.substr(0, static_cast<size_t>(dot));
}

std::string path::extension() const
{
    std::string name = filename();
    long dot = extension_pos(name);
    return dot < 0 ? std::string() : name.substr(static_cast<size_t>(dot));
}

path path::parent_path() const
{
    path parent = *this;
    if (!parent.m_components.empty())
        parent.m_components.pop_back();
    return parent;
}

bool is_safe_component(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length of 3 keeps the NUL in the set; a plain literal would end before it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool is_confined_relative(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        // An empty piece fails too, so "a//b" is refused, and "a/../b" is refused even though it
        // would end up inside. After "a/b/" the start equals the size and the loop ends.
        if (!is_safe_component(name.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

bool is_regular_file(const path& file)
{
    struct stat status {};
    return stat(file.str('/').c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace filesystem
