#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

using SVGAttributes = std::map<std::string, std::string>;

// One element tag of an SVG text.
struct SVGTag {
    std::string name;           // "circle", "g", "/g" for an end tag; namespace prefixes are kept
    bool selfClosing { false };  // "<g/>": the element has no content and no end tag
    SVGAttributes attributes;   // full attribute names ("stroke-width", "xlink:href"), first value wins
};

// Walks the tags of an SVG text in document order. This is a tag scanner, not an XML parser:
// it knows enough about quotes, comments and character data to find every element tag and its
// attributes, and nothing about nesting, which the reader tracks itself.
class SVGTagScanner {
public:
    explicit SVGTagScanner(std::string text) : m_text(std::move(text)) {}

    // The next element tag, or nothing at the end of the text. Comments, CDATA sections,
    // processing instructions and declarations are passed over whole, so a commented-out
    // element is never drawn.
    std::optional<SVGTag> next();

    // True once the text ended inside a tag, a comment or another markup construct.
    bool truncated() const { return m_truncated; }

private:
    bool skipMarkup(std::size_t start);
    std::size_t tagEnd(std::size_t from) const;
    static SVGTag readTag(std::string_view tag);
    static void readAttributes(std::string_view tag, std::size_t pos, SVGAttributes& attributes);

    std::string m_text;
    std::size_t m_pos { 0 };
    bool m_truncated { false };
};
