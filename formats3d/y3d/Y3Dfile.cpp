/*
 * Lays out and walks the tagged blocks of a scene file. A reader asks nextTag for a block, gets
 * back where it ends, reads the content within bytesLeft, then calls seekTo with that end, which
 * works whether the block was found, skipped or half read. Malformed sizes, lengths and positions
 * set the stream's fail bit, so the reads that follow stop too. Messages gather in the object's
 * error and log lists.
 */
#include "formats3d/y3d/Y3Dfile.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>

#include <SDL.h>

// The container: tagged blocks, padded strings, the tag probe and the error and log lists.

long long Y3Dfile::openBlock(BinaryOutputStream& out, const char* tag)
{
    out.writeBytes(tag, 4);
    // Offset of the size word, or -1 when the stream has already failed and there is nothing to
    // patch.
    const long long sizePosition = out.good() ? out.tell() : -1;
    // Stays in the file when the size cannot be patched, which marks the block as unfinished.
    out.writeBytes("SIZE", 4);
    return sizePosition;
}

void Y3Dfile::writePadded(BinaryOutputStream& out, const std::string& text)
{
    // One to four zero bytes always follow the text, so readers can cut at the first zero.
    static constexpr char zeros[4] = { 0, 0, 0, 0 };
    // The stored length includes the padding: "abc" gets one zero and length 4, "abcd" gets four
    // and length 8.
    const size_t padding = 4 - text.size() % 4;
    out.write(static_cast<int32_t>(text.size() + padding));
    out.writeBytes(text.data(), text.size());
    out.writeBytes(zeros, padding);
}

void Y3Dfile::errorReport(const std::string& message, const std::string& severity)
{
    std::string entry = severity + ": " + message;
    // Passed as an argument, not as the format, because names read from a file may hold percent
    // signs.
    SDL_Log("%s", entry.c_str());
    errors.push_back(entry);
    logEntry(entry);
}

void Y3Dfile::logEntry(const std::string& text)
{
    // The heading is built with the first entry, so path and versionText must be set before
    // anything is logged.
    if (log.empty())
        log.push_back("File: '" + path + "' (Version " + versionText + ")");
    log.push_back(text);
}

bool Y3Dfile::nextTag(const std::string& tag, BinaryInputStream& in, uint64_t& endPosition, bool optional)
{
    const uint64_t skipTo = endPosition;
    const std::streamoff start = in.stream().tellg();
    char found[4] = { 0, 0, 0, 0 };
    int32_t size = 0;
    const bool complete = in.readBytes(found, sizeof found) && in.read(size);
    const std::string foundTag(found, sizeof found);
    if (complete) {
        const auto p = static_cast<uint64_t>(std::streamoff(in.stream().tellg()));
        logEntry("TAG: " + foundTag + "," + std::to_string(static_cast<uint32_t>(size)) + ","
                 + std::to_string(p - logBasePosition));
        if (foundTag == tag) {
            if (size >= 4) {
                // The size counts its own four bytes but not the tag: with p just after the size
                // word, size 4 is an empty block ending at p.
                endPosition = p + static_cast<uint64_t>(size) - 4;
                return true;
            }
            // A size below 4 would point back at or before the block's own tag and read it again
            // and again; the data cannot be walked any further.
            errorReport("Block '" + tag + "' has an invalid size (" + std::to_string(size) + ")", "ERROR");
            in.stream().setstate(std::ios::failbit);
            endPosition = p;
            return false;
        }
    }
    if (optional)
        logEntry("Optional tag '" + tag + "' not found");
    else
        errorReport("Expected tag '" + tag + "' not found! (skip to " + std::to_string(skipTo) + ")", "ERROR");
    // Hands back the start of the tag just probed, so the caller's seek to endPosition rewinds and
    // the next probe sees the same block. This is how an absent optional block is passed over.
    endPosition = start >= 0 ? static_cast<uint64_t>(start) : skipTo;
    return false;
}

bool Y3Dfile::findBlock(BinaryInputStream& in, const std::string& tag, uint32_t& size)
{
    std::istream& s = in.stream();
    const std::streamoff origin = s.tellg();
    std::streamoff at = origin;
    char found[4] = { 0, 0, 0, 0 };
    int32_t blockSize = 0;
    while (at >= 0 && in.readBytes(found, sizeof found) && in.read(blockSize)) {
        if (std::string(found, sizeof found) == tag) {
            size = static_cast<uint32_t>(blockSize);
            return true;
        }
        if (blockSize < 4)
            break;
        at += 4 + blockSize;
        s.seekg(at);
    }
    // Running off the end leaves the fail bit set, and seekg would then do nothing.
    s.clear();
    if (origin >= 0)
        s.seekg(origin);
    size = 0;
    return false;
}

bool Y3Dfile::seekTo(BinaryInputStream& in, uint64_t position)
{
    // A larger value would turn negative in the cast below.
    if (position > static_cast<uint64_t>(std::numeric_limits<std::streamoff>::max())) {
        in.stream().setstate(std::ios::failbit);
        return false;
    }
    in.stream().seekg(static_cast<std::streamoff>(position));
    return in.good();
}

uint64_t Y3Dfile::bytesLeft(BinaryInputStream& in, uint64_t end)
{
    std::istream& s = in.stream();
    const std::streamoff here = s.tellg();
    if (here < 0)
        return 0;
    // The end is measured once per stream, which must therefore keep its length while being read.
    if (m_endOf != &s) {
        s.seekg(0, std::ios::end);
        const std::streamoff last = s.tellg();
        s.seekg(here);
        m_streamEnd = last >= 0 ? static_cast<uint64_t>(last) : 0;
        m_endOf = &s;
    }
    const uint64_t limit = std::min(end, m_streamEnd);
    return limit > static_cast<uint64_t>(here) ? limit - static_cast<uint64_t>(here) : 0;
}

bool Y3Dfile::readPadded(BinaryInputStream& in, std::string& text, uint64_t end, bool cutAtZero)
{
    int32_t length = 0;
    if (!in.read(length))
        return false;
    if (length > 0) {
        // Checked before the string is allocated, so a damaged length cannot demand huge memory.
        if (static_cast<uint64_t>(length) > bytesLeft(in, end)) {
            errorReport("String length " + std::to_string(length) + " exceeds its block", "ERROR");
            in.stream().setstate(std::ios::failbit);
            return false;
        }
        std::string bytes(static_cast<size_t>(length), '\0');
        if (!in.readBytes(bytes.data(), bytes.size()))
            return false;
        text = std::move(bytes);
    }
    // Cutting also drops the padding; without it the zeros stay in text.
    const size_t nul = cutAtZero ? text.find('\0') : std::string::npos;
    if (nul != std::string::npos)
        text.resize(nul);
    return true;
}
