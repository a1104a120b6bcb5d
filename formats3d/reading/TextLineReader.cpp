#include "formats3d/reading/TextLineReader.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

bool TextLineReader::open(const std::string& path)
{
    m_text.clear();
    m_position = 0;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    // The size is only a hint: the loop reads until the end, so a file that grows or shrinks
    // meanwhile is still read whole and never past its end.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size > 0)
            m_text.reserve(size_t(size));
        std::fseek(file.get(), 0, SEEK_SET);
    }
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        m_text.append(chunk, got);
    return !std::ferror(file.get());
}

void TextLineReader::assign(std::string_view bytes)
{
    m_text.assign(bytes);
    m_position = 0;
}

bool TextLineReader::next(std::string_view& line)
{
    if (m_position >= m_text.size())
        return false;
    const size_t end = m_text.find('\n', m_position);
    const size_t stop = end == std::string::npos ? m_text.size() : end;
    line = std::string_view(m_text).substr(m_position, stop - m_position);
    m_position = end == std::string::npos ? m_text.size() : end + 1;
    return true;
}

std::string_view withoutCarriageReturn(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}
