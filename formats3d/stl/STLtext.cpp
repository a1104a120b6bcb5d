#include "formats3d/stl/STLtext.h"

#include <algorithm>
#include <cstring>

#include "formats3d/reading/NumberText.h"
#include "formats3d/reading/ReaderThreads.h"
#include "platform/LargeArrays.h"

namespace stltext {

namespace {

// Blocks of text below this size are not worth a thread of their own.
constexpr size_t kSmallestBlock = size_t(1) << 20;
// The head and count of a binary file.
constexpr size_t kBinaryHead = 84;

bool sameWord(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != keyword[i])
            return false;
    }
    return true;
}

// The tokens of one block of text: runs of non-blank characters.
class Tokens {
public:
    Tokens(std::string_view text, size_t begin, size_t end) : m_text(text), m_position(begin), m_end(end) {}

    // The next token; empty at the end of the block. `m_start` keeps where it began.
    std::string_view next()
    {
        while (m_position < m_end && numtext::isBlank(m_text[m_position]))
            ++m_position;
        m_start = m_position;
        while (m_position < m_end && !numtext::isBlank(m_text[m_position]))
            ++m_position;
        return m_text.substr(m_start, m_position - m_start);
    }

    // Skips the rest of the line: the name after "solid" and "endsolid" may hold blanks.
    void skipLine()
    {
        const void* newline = std::memchr(m_text.data() + m_position, '\n', m_end - m_position);
        m_position = newline ? size_t(static_cast<const char*>(newline) - m_text.data()) + 1 : m_end;
    }

    size_t start() const { return m_start; }

private:
    std::string_view m_text;
    size_t m_position;
    size_t m_end;
    size_t m_start = 0;
};

// One block's reading: the corners it gives, and the fault that stopped it.
struct Block {
    size_t begin = 0;
    size_t end = 0;
    bool startsInSolid = false;
    bool endsInSolid = false;
    std::vector<CIwFVec3> corners;
    Fault fault;
};

class BlockReader {
public:
    BlockReader(std::string_view text, Block& block) : m_tokens(text, block.begin, block.end), m_block(block) {}

    void read()
    {
        bool inSolid = m_block.startsInSolid;
        bool sawSolid = inSolid;
        for (;;) {
            const std::string_view word = m_tokens.next();
            if (word.empty()) {
                if (!sawSolid)
                    fail("the text holds no solid");
                break;
            }
            bool ok = true;
            if (!inSolid) {
                ok = sameWord(word, "solid") || fail("\"solid\" expected");
                m_tokens.skipLine();
                inSolid = sawSolid = true;
            } else if (sameWord(word, "facet")) {
                ok = facet();
            } else if (sameWord(word, "endsolid")) {
                m_tokens.skipLine();
                inSolid = false;
            } else {
                ok = fail("\"facet\" or \"endsolid\" expected");
            }
            if (!ok)
                return;
        }
        m_block.endsInSolid = inSolid;
    }

private:
    bool facet()
    {
        float normal[3];
        if (!keyword("normal") || !number(normal[0]) || !number(normal[1]) || !number(normal[2]))
            return false;
        if (!keyword("outer") || !keyword("loop"))
            return false;
        CIwFVec3 corner[3];
        for (CIwFVec3& c : corner) {
            const std::string_view word = m_tokens.next();
            if (!sameWord(word, "vertex"))
                return fail(sameWord(word, "endloop") ? "a facet with fewer than three vertices"
                                                              : "\"vertex\" expected");
            if (!number(c.x) || !number(c.y) || !number(c.z))
                return false;
        }
        const std::string_view word = m_tokens.next();
        if (!sameWord(word, "endloop"))
            return fail(sameWord(word, "vertex") ? "a facet with more than three vertices"
                                                         : "\"endloop\" expected");
        if (!keyword("endfacet"))
            return false;
        for (const CIwFVec3& c : corner)
            m_block.corners.push_back({ c.x, c.z, -c.y });
        return true;
    }

    bool keyword(std::string_view expected)
    {
        return sameWord(m_tokens.next(), expected) || fail(expectedText(expected));
    }

    // The whole token must be one number: "0x", "1,5" and a control byte inside fail.
    bool number(float& value)
    {
        std::string_view word = m_tokens.next();
        return (!word.empty() && numtext::parseFloat(word, value) && word.empty()) ||
               fail("a number that cannot be read");
    }

    // The fault at the token just read; always false.
    bool fail(const char* what)
    {
        m_block.fault = { m_tokens.start(), what };
        return false;
    }

    static const char* expectedText(std::string_view keyword)
    {
        if (keyword == "normal")
            return "\"facet normal\" expected";
        if (keyword == "outer" || keyword == "loop")
            return "\"outer loop\" expected";
        return "\"endfacet\" expected";
    }

    Tokens m_tokens;
    Block& m_block;
};

bool isFacetAt(std::string_view text, size_t at)
{
    return at + 5 < text.size() && sameWord(text.substr(at, 5), "facet") && numtext::isBlank(text[at + 5]);
}

// Block starts: the first "facet" that begins a line (after its indent) at or after each even
// share of the text. Solid names end with their line, so such a word is always a keyword and
// every facet before it is whole.
std::vector<size_t> blockStarts(std::string_view text, size_t count)
{
    std::vector<size_t> starts { 0 };
    for (size_t k = 1; k < count; ++k) {
        size_t at = std::max(starts.back() + 1, text.size() / count * k);
        size_t found = text.size();
        while (at < text.size()) {
            const void* newline = std::memchr(text.data() + at, '\n', text.size() - at);
            if (!newline)
                break;
            size_t word = size_t(static_cast<const char*>(newline) - text.data()) + 1;
            while (word < text.size() && (text[word] == ' ' || text[word] == '\t'))
                ++word;
            if (isFacetAt(text, word)) {
                found = word;
                break;
            }
            at = word;
        }
        if (found == text.size())
            break;
        starts.push_back(found);
    }
    return starts;
}

}  // namespace

bool looksLikeText(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size() && numtext::isBlank(bytes[i]))
        ++i;
    if (bytes.size() - i < 5 || !sameWord(bytes.substr(i, 5), "solid"))
        return false;
    if (i + 5 < bytes.size() && !numtext::isBlank(bytes[i + 5]))
        return false;
    return bytes.substr(0, kBinaryHead).find('\0') == std::string_view::npos;
}

bool readCorners(std::string_view text, std::vector<CIwFVec3>& corners, Fault& fault)
{
    corners.clear();
    const std::vector<size_t> starts = blockStarts(text, readerthreads::blockCount(text.size(), kSmallestBlock));
    std::vector<Block> blocks(starts.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        blocks[k].begin = starts[k];
        blocks[k].end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        blocks[k].startsInSolid = k > 0;
    }
    readerthreads::forEachBlock(blocks.size(), [&](size_t k) { BlockReader(text, blocks[k]).read(); });

    // The first fault in file order wins; a block that assumed it starts inside a solid is right
    // only when the block before ended inside one.
    size_t total = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (blocks[k].fault.what) {
            fault = blocks[k].fault;
            return false;
        }
        if (k + 1 < blocks.size() && !blocks[k].endsInSolid) {
            fault = { blocks[k + 1].begin, "\"solid\" expected" };
            return false;
        }
        total += blocks[k].corners.size();
    }
    if (blocks.size() == 1) {
        corners = std::move(blocks[0].corners);
        return true;
    }
    reserveLarge(corners, total);
    for (Block& block : blocks) {
        corners.insert(corners.end(), block.corners.begin(), block.corners.end());
        std::vector<CIwFVec3>().swap(block.corners);
    }
    return true;
}

size_t lineOf(std::string_view text, size_t offset)
{
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    return size_t(std::count(before.begin(), before.end(), '\n')) + 1;
}

}  // namespace stltext
