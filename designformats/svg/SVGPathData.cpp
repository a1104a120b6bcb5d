#include "designformats/svg/SVGPathData.h"

#include "designformats/svg/SVGNumbers.h"

namespace {

bool isSeparator(char c)
{
    return svgnumbers::isBlank(c) || c == ',' || (c >= 0 && c < '!');
}

bool startsNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

bool isArc(char c)
{
    return c == 'A' || c == 'a';
}

}  // namespace

void SVGPathData::nextSubpath(std::vector<SVGPathCommand>& commands)
{
    commands.clear();
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (isSeparator(c)) {
            ++m_pos;
            continue;
        }
        if (startsNumber(c)) {
            // Numbers before any letter: a command of no kind, skipped with them.
            commands.push_back({});
            readNumbers(commands.back());
            continue;
        }
        if ((c == 'M' || c == 'm') && !commands.empty())
            return;  // the next subpath's own moveto
        ++m_pos;
        // An "x" moves like a relative moveto without starting a new subpath.
        commands.push_back({ (c == 'x' || c == 'X') ? 'm' : c, {} });
        readNumbers(commands.back());
    }
}

void SVGPathData::readNumbers(SVGPathCommand& command)
{
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (isSeparator(c)) {
            ++m_pos;
            continue;
        }
        if (!startsNumber(c))
            return;
        const std::size_t index = command.values.size() % 7;
        if (isArc(command.command) && (index == 3 || index == 4) && (c == '0' || c == '1')) {
            command.values.push_back(c == '1' ? 1.0f : 0.0f);
            ++m_pos;
            continue;
        }
        float value = 0.0f;
        if (svgnumbers::scanNumber(m_data, m_pos, value))
            command.values.push_back(value);
        else
            ++m_pos;  // a sign or point with no digits
    }
}

bool SVGPathData::hasMore() const
{
    return m_data.size() - m_pos > 2;
}
