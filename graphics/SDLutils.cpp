/*
 * Reads number lists from text files: loadContours takes the whole text from loadString and hands
 * it line by line to readFloatString. A file that cannot be opened is reported through error,
 * which is set on failure and never cleared, so callers pass it in empty.
 */
#include "graphics/SDLutils.h"

#include <SDL.h>

#include <sstream>

namespace SDLutils {

std::string loadString(std::string path, std::string& error)
{
    SDL_RWops* in = SDL_RWFromFile(path.c_str(), "rb");
    if (!in) {
        error = "'" + path + "' not found";
        return {};
    }
    const Sint64 size = SDL_RWsize(in);
    std::string text;
    if (size > 0) {
        text.resize(size_t(size));
        size_t got = 0;
        // One read may return fewer bytes than asked, so it repeats until the text is full or a
        // read gives nothing.
        while (got < text.size()) {
            const size_t n = SDL_RWread(in, text.data() + got, 1, text.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        text.resize(got);
    }
    SDL_RWclose(in);
    return text;
}

std::vector<float> readFloatString(std::string line)
{
    std::istringstream in(line);
    std::vector<float> values;
    float v = 0.0f;
    while (in >> v)
        values.push_back(v);
    return values;
}

std::vector<std::vector<float>> loadContours(std::string path, std::string& error)
{
    const std::string text = loadString(path, error);
    std::vector<std::vector<float>> lines;
    if (!error.empty() || text.empty())
        return lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(readFloatString(text.substr(start, end - start)));
        // A final newline adds no empty list, since start then equals the size.
        start = end + 1;
    }
    return lines;
}

}  // namespace SDLutils
