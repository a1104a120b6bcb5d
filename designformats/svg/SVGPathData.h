#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One command of path data: the letter as written and the numbers that follow it.
struct SVGPathCommand {
    char command { 0 };
    std::vector<float> values;
};

// The "d" text of one path element, handed out one subpath at a time. A subpath runs from its
// moveto up to the next moveto. Each call reads only its own subpath, so a traced drawing with
// thousands of subpaths costs one pass over the text.
class SVGPathData {
public:
    explicit SVGPathData(std::string data) : m_data(std::move(data)) {}

    // The commands of the next subpath, in data order. Numbers follow SVG's grammar ("1.5.5" is
    // 1.5 and .5, "1e+5" one number, "3-2" two); the flags of an arc may be written without
    // separators ("a1 1 0 01 1 1"). Characters that are not commands start a command of their own
    // that nothing executes, so they are skipped with their numbers; numbers before the first
    // letter are skipped the same way.
    void nextSubpath(std::vector<SVGPathCommand>& commands);

    // True while enough data is left to draw something (a moveto and a number at least).
    bool hasMore() const;

private:
    void readNumbers(SVGPathCommand& command);

    std::string m_data;
    std::size_t m_pos { 0 };
};
