#include "designformats/svg/SVGTagScanner.h"

#include <string_view>

#include "designformats/svg/SVGNumbers.h"

using svgnumbers::isBlank;

namespace {

// Markup that holds no element: what closes it.
struct SkippedMarkup {
    std::string_view open;
    std::string_view close;
};

constexpr SkippedMarkup kSkipped[] = {
    { "<!--", "-->" },
    { "<![CDATA[", "]]>" },
    { "<?", "?>" },
};

bool isNameEnd(char c)
{
    return isBlank(c) || c == '/' || c == '>' || c == '=' || c == '"' || c == '\'';
}

}  // namespace

std::optional<SVGTag> SVGTagScanner::next()
{
    while (!m_truncated) {
        const std::size_t start = m_text.find('<', m_pos);
        if (start == std::string::npos) {
            m_pos = m_text.size();
            return std::nullopt;
        }
        if (skipMarkup(start))
            continue;
        const std::size_t end = tagEnd(start + 1);
        if (end == std::string::npos) {
            m_truncated = true;
            return std::nullopt;
        }
        m_pos = end + 1;
        if (start + 1 < m_text.size() && m_text[start + 1] == '!')
            continue;  // a declaration such as DOCTYPE
        return readTag(std::string_view(m_text).substr(start + 1, end - start - 1));
    }
    return std::nullopt;
}

// Passes over a comment, CDATA section or processing instruction that starts at `start`.
bool SVGTagScanner::skipMarkup(std::size_t start)
{
    const std::string_view rest = std::string_view(m_text).substr(start);
    for (const SkippedMarkup& markup : kSkipped) {
        if (rest.substr(0, markup.open.size()) != markup.open)
            continue;
        const std::size_t close = m_text.find(markup.close, start + markup.open.size());
        if (close == std::string::npos) {
            m_truncated = true;
            m_pos = m_text.size();
        } else {
            m_pos = close + markup.close.size();
        }
        return true;
    }
    return false;
}

// The ">" that ends a tag; one inside a quoted value does not count.
std::size_t SVGTagScanner::tagEnd(std::size_t from) const
{
    char quote = 0;
    for (std::size_t i = from; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string::npos;
}

SVGTag SVGTagScanner::readTag(std::string_view tag)
{
    SVGTag result;
    std::size_t pos = 0;
    if (pos < tag.size() && tag[pos] == '/')
        ++pos;  // an end tag keeps its "/" in the name: "/g"
    while (pos < tag.size() && !isNameEnd(tag[pos]))
        ++pos;
    result.name.assign(tag.data(), pos);
    std::size_t last = tag.size();
    while (last > pos && isBlank(tag[last - 1]))
        --last;
    result.selfClosing = last > pos && tag[last - 1] == '/';
    if (result.name.empty() || result.name[0] != '/')
        readAttributes(tag.substr(0, result.selfClosing ? last - 1 : last), pos, result.attributes);
    return result;
}

// name = "value" pairs; single or double quotes, blanks allowed around "=". A stray word without
// a value is passed over; an unquoted value runs to the next blank.
void SVGTagScanner::readAttributes(std::string_view tag, std::size_t pos, SVGAttributes& attributes)
{
    while (pos < tag.size()) {
        while (pos < tag.size() && (isBlank(tag[pos]) || tag[pos] == '/'))
            ++pos;
        const std::size_t nameStart = pos;
        while (pos < tag.size() && !isNameEnd(tag[pos]))
            ++pos;
        std::string name(tag.substr(nameStart, pos - nameStart));
        while (pos < tag.size() && isBlank(tag[pos]))
            ++pos;
        if (pos >= tag.size() || tag[pos] != '=') {
            if (name.empty() && pos < tag.size())
                ++pos;  // a stray quote or "=": step over it so the loop always advances
            continue;
        }
        ++pos;
        while (pos < tag.size() && isBlank(tag[pos]))
            ++pos;
        std::string value;
        if (pos < tag.size() && (tag[pos] == '"' || tag[pos] == '\'')) {
            const char quote = tag[pos];
            const std::size_t close = tag.find(quote, pos + 1);
            const std::size_t valueEnd = close == std::string_view::npos ? tag.size() : close;
            value = std::string(tag.substr(pos + 1, valueEnd - pos - 1));
            pos = valueEnd == tag.size() ? valueEnd : valueEnd + 1;
        } else {
            const std::size_t valueStart = pos;
            while (pos < tag.size() && !isBlank(tag[pos]))
                ++pos;
            value = std::string(tag.substr(valueStart, pos - valueStart));
        }
        if (!name.empty())
            attributes.emplace(std::move(name), std::move(value));
    }
}
