/*
 * Turns design files into a scene and back. A file is loaded whole into memory, and its first 13
 * bytes choose the path: a plotter header goes to the GST import, version 5 goes through a
 * 1024-byte preamble, and lower versions go straight to the scene. A successful read ends with
 * measured bounds in the visitor and the document marked as loaded. Saving runs one routine twice,
 * first without a buffer to learn the size, then into a buffer of that size. Failure codes travel
 * back in the position argument, which therefore holds no offset after a failed read.
 */
#include "designformats/trazio/TrazioFile.h"

#include <SDL.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/futils.h"
#include "designformats/gst/GSTfile.h"
#include "designformats/trazio/PointAction.h"
#include "graphics/SR2D.h"

namespace {

constexpr char kMagic[] = "tarnivelle";
constexpr char kGstHeader[] = "GRAPHTEC PRT&";
constexpr char kVersion5Header[] = "tarnivelle05;";
// Still accepted itself, because the checks refuse only values above it.
constexpr uint64_t kVersionLimit = VER(3, 0, 0);
constexpr int kPreamble = 1024;
// Fixed values that close every file this writer produces; no reader checks them.
constexpr int32_t kSignature = 0x5A415254;
constexpr signed char kSignatureBytes[2] = { 0x0d, 0x0a };

// In "tarnivelle05;" indexes 0 to 9 are the magic, 11 is the version digit and 12 the semicolon.
// Neither version character is checked here, so a caller must judge the version itself.
bool isDesignHeader(const std::string& h)
{
    return h.size() >= 13 && h.compare(0, 10, kMagic) == 0 && h[12] == ';';
}

uint64_t readAt(DesignReader& in, int offset)
{
    return in.readuint64(offset);
}

}  // namespace

void writeFooter(char* buffer, int& position)
{
    for (int32_t v : { 2, 5, 0, 3, 32 })
        writelong(buffer, position, v);
    writechars(buffer, position, "trazio");
    writelong(buffer, position, kSignature);
    writebyte(buffer, position, kSignatureBytes[0]);
    writebyte(buffer, position, kSignatureBytes[1]);
}

// The stored header is replaced as soon as 16 bytes could be read, even when the answer is then
// false. A shorter or unreadable file leaves the earlier header in place.
bool TrazioFile::identify(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    char head[16] = {};
    f.read(head, 16);
    if (f.gcount() < 16)
        return false;
    m_header.assign(head, 13);
    return m_header == kGstHeader || isDesignHeader(m_header);
}

// Three blocks follow the preamble, their lengths stored at 16, 24 and 32, and the thumbnail is
// the third. With lengths 5000, 300 and 2000 it starts at 1024 + 5300 = 6324 and ends before 8324.
// A third length of 0 gives an empty thumbnail and true; on false the caller's vector is
// untouched.
bool TrazioFile::ExtractThumbnail(const std::vector<char>& file, std::vector<char>& thumbnail)
{
    if (file.size() < 40 || std::memcmp(file.data(), kVersion5Header, 13) != 0)
        return false;
    // Only the preamble's first 40 bytes are read here; the blocks are checked against the size below.
    DesignReader in(file.data(), 40);
    const uint64_t a = readAt(in, 16), b = readAt(in, 24), c = readAt(in, 32);
    // Each step subtracts from what is left, so no sum can wrap.
    uint64_t left = file.size() - kPreamble;
    // The size test must come first: for a file under 1024 bytes the subtraction above has
    // wrapped, and the short circuit keeps that value from being used.
    if (file.size() < static_cast<size_t>(kPreamble) || a > left || b > left - a || c > left - a - b)
        return false;
    size_t from = kPreamble + static_cast<size_t>(a + b);
    thumbnail.assign(file.begin() + static_cast<std::ptrdiff_t>(from),
                     file.begin() + static_cast<std::ptrdiff_t>(from + c));
    return true;
}

bool TrazioFile::OpenFromFile(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        SDL_Log("Cannot open design file %s", path);
        return false;
    }
    std::vector<char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Positions are ints throughout, so a larger file could not be addressed.
    if (data.empty() || data.size() > 0x7fffffffu) {
        SDL_Log("Design file %s is empty or too large", path);
        return false;
    }
    PointAction visitor;
    visitor.reset(true);
    int position = 0;
    // The parse result is the answer: a damaged file must not pass as read with half its shapes.
    bool ok = OpenFromStream(data.data(), position, static_cast<int>(data.size()), visitor);
    if (!ok)
        SDL_Log("Design file %s could not be read (code %d)", path, position);
    return ok;
}

bool TrazioFile::OpenFromStream(const char* data, int& position, int length, PointAction& visitor)
{
    DesignReader in(data, length);
    m_header = in.readstringlen(position, 13);
    if (in.failed()) {
        position = kBadHeader;
        return false;
    }
    if (m_header == kGstHeader) {
        openGst(data, length, visitor);
        return true;
    }
    // '4' gives 4, while a letter such as 'A' gives 17 and is refused below with the versions from
    // 6 up.
    m_version = static_cast<signed char>(m_header[11]) - '0';
    // Shapes already in the scene lose their selection before the header is judged, hence also
    // when the file is then refused.
    visitor.action = kActionSelectAll;
    visitor.selectValue = false;
    m_scene.draw_gl(visitor);
    SDL_Log("*** FILE CONTENTS %s", std::string(79 - 18, '*').c_str());
    SDL_Log("Header = %s, version = %d", m_header.c_str(), m_version);
    if (!isDesignHeader(m_header) || m_version >= 6) {
        position = kBadHeader;
        return false;
    }
    if (m_version == 5) {
        if (!openVersion5(in, position, length))
            return false;
    } else if (in.readbool(position)) {
        m_scene.OpenFromStream(in, position, length, m_version);
    }
    in.readbool(position);
    finishRead(position, visitor);
    // One test stands for the scene and the flags around it, which relies on the reader
    // remembering an earlier failure.
    if (in.failed()) {
        position = kDamaged;
        return false;
    }
    return true;
}

// The three version values fill the preamble's last 24 bytes. The first is only logged; the other
// two are limits with different failure codes. The thumbnail's length is not checked, since the
// design can be read without it.
bool TrazioFile::openVersion5(DesignReader& in, int& position, int length)
{
    uint64_t ver1 = readAt(in, 1000), ver2 = readAt(in, 1008), ver3 = readAt(in, 1016);
    SDL_Log("ver1 = %d, ver2 = %d, ver2 = %d", static_cast<int>(ver1), static_cast<int>(ver2), static_cast<int>(ver3));
    if (in.failed() || ver2 > kVersionLimit) {
        position = in.failed() ? kTruncated : kBadHeader;
        return false;
    }
    if (ver3 > kVersionLimit) {
        position = kBadVersion3;
        return false;
    }
    uint64_t a = readAt(in, 16), b = readAt(in, 24);
    // Compared by subtraction: A + B + 1024 could wrap in 64 bits.
    uint64_t left = static_cast<uint64_t>(length) - kPreamble;
    // With length 1500, 476 bytes are left; lengths 400 and 100 fail, as 100 is more than the
    // remaining 76.
    if (length < kPreamble || a > left || b > left - a) {
        position = kTruncated;
        return false;
    }
    int at = kPreamble;
    // Moves only the local offset. The reading position is set separately below, past the 13 bytes
    // that open the first block.
    WatermarkUnapply(nullptr, at, length - kPreamble);
    position = kPreamble + 13;
    if (in.readbool(position))
        m_scene.OpenFromStream(in, position, length, m_version);
    in.readbool(position);
    return true;
}

void TrazioFile::WatermarkUnapply(const char*, int& position, int length)
{
    if (length > 13) {
        position += 12;
        SDL_Log("V5 Header_id = %s", m_header.c_str());
    }
}

void TrazioFile::finishRead(int& position, PointAction& visitor)
{
    SDL_Log("ptr = %d\n%s", position, std::string(79, '*').c_str());
    m_endPosition = position;
    m_loaded = true;
    // Comes before the outline walk, which is handed the box measured here. It also changes the
    // visitor's action, so the next one must be set afterwards.
    getBBox(visitor);
    visitor.matrix = Matrix3x3();
    visitor.action = kActionReadLetterOutlines;
    m_scene.shapes.draw_gl(visitor, visitor.box, CIwFMat());
    const DesignBounds& b = visitor.box.bounds;
    SDL_Log("File BBox [ %f, %f, %f, %f ]", b.minX, b.minY, b.maxX, b.maxY);
}

// Imported shapes join those already in the scene and become one group. Counting first gives the
// index where the new ones start, and grouping works on the selection, so exactly the new ones
// must be selected.
void TrazioFile::openGst(const char* data, int length, PointAction& visitor)
{
    PointAction counter;
    counter.reset(true);
    counter.action = kActionCount;
    counter.shapeCounter = 0;
    m_scene.draw_gl(counter);
    int before = counter.shapeCounter;

    GSTfile gst;
    int pos = 0;
    gst.Construct(data, pos, length, m_scene.shapes);
    m_loaded = true;
    getBBox(visitor);
    const DesignBounds& b = visitor.box.bounds;
    visitor.editBox.set(CIwFVec2(0, 0), CIwFVec2(1, 1), CIwFVec2(b.minX, b.maxY), false, false, 0.0f);

    visitor.selectionFlags.clear();
    visitor.action = kActionRecordSelection;
    visitor.selectedCount = visitor.shapeCounter = 0;
    m_scene.draw_gl(visitor);
    // The recording walk serves to get one entry per top-level shape; its values are overwritten.
    // With 3 shapes before and 2 imported the flags become 0, 0, 0, 1, 1.
    for (size_t i = 0; i < visitor.selectionFlags.size(); ++i)
        visitor.selectionFlags[i] = static_cast<int>(i) >= before ? 1 : 0;

    PointAction select = visitor;
    select.action = kActionRestoreSelection;
    select.selectedCount = select.shapeCounter = 0;
    m_scene.draw_gl(select);

    m_scene.shapes.groupShapes(visitor);
    getBBox(visitor);
    visitor.editBox.flip();

    visitor.matrix = Matrix3x3();
    // getBBox left the inverse of the list's matrix here; the edit must not be carried through it.
    visitor.viewMatrix = CIwFMat();
    visitor.action = kActionEditBoxTransform;
    m_scene.draw_gl(visitor);

    visitor.selectionBox.reset();
    getBBox(visitor);
    SR2D::SetTransformMatrix(CIwFMat2D::g_Identity);
}

// Overwrites the visitor's action, view and selection box, so callers set these again before
// another walk. The view is the inverse of the list's matrix, meant to cancel it: a list scaled by
// 2 is measured through a view of 0.5.
void TrazioFile::getBBox(PointAction& visitor)
{
    visitor.reset(false);
    visitor.selectionBox.reset();
    visitor.action = kActionBounds;
    CIwFMat2D inverse = m_scene.shapes.matrix.setCIwFMat2D().GetInverse();
    Matrix3x3 view;
    view.getCIwFMat2D(inverse);
    visitor.viewMatrix = view.setCIwFMat();
    m_scene.draw_gl(visitor);
    SR2D::SetTransformMatrix(CIwFMat2D::g_Identity);
}

int TrazioFile::shapeCount()
{
    PointAction visitor;
    visitor.reset(true);
    visitor.action = kActionCount;
    visitor.shapeCounter = 0;
    m_scene.draw_gl(visitor);
    return visitor.shapeCounter;
}

// A negative position means measuring: it counts down as fields are written, and size is set only
// then. The version must be a single digit, because it becomes one header character.
void TrazioFile::SaveToStream(char* data, int& position, int& size, int version)
{
    PointAction outlines;
    outlines.matrix = Matrix3x3();
    outlines.action = kActionStoreLetterOutlines;
    m_scene.shapes.draw_gl(outlines, outlines.box, CIwFMat());
    m_version = version;
    std::string header = std::string("tarnivelle0") + static_cast<char>('0' + version) + ";";
    int start = position;
    if (start < 0) {
        SDL_Log("*** FILE SAVE CONTENTS %s", std::string(84 - 23, '*').c_str());
        SDL_Log("Header = %s", header.c_str());
    }
    writechars(data, position, header);
    writebool(data, position, true);
    if (start < 0) {
        // Removes the starting offset. From -1, 14 bytes lead to -15, corrected to -14, so the
        // final distance from 0 is the exact size.
        position -= start;
        start = 0;
    }
    m_scene.SaveToStream(data, position, size, version);
    writebool(data, position, true);
    writelong(data, position, -8);
    writelong(data, position, -1);
    writechars(data, position, "remainder");
    writelong(data, position, 13);
    writebool(data, position, true);
    writelong(data, position, -8);
    writelong(data, position, -1);
    writeFooter(data, position);
    if (position < 0) {
        size = start - position;
        SDL_Log("ptr = %d\n%s", size, std::string(83, '*').c_str());
    }
}

bool TrazioFile::SaveToFile(const char* path)
{
    int size = 0;
    int position = -1;
    // The start is -1 because 0 already means writing at the buffer's beginning. Both passes must
    // produce the same bytes, so the scene may not change between them. A design opened as version
    // 5 is saved as version 4 too.
    SaveToStream(nullptr, position, size, 4);
    if (size < 1)
        return false;
    std::vector<char> buffer(static_cast<size_t>(size));
    position = 0;
    SaveToStream(buffer.data(), position, size, 4);
    // Written beside the target and renamed, so a failed write never replaces a good file.
    if (!futils::saveFile(path, buffer)) {
        SDL_Log("Cannot write design file %s", path);
        return false;
    }
    return true;
}
