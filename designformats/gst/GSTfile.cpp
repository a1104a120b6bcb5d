/*
 * Reads a print-and-cut plotter file into outline shapes in two passes. GSTfile::Construct checks
 * the header and splits what follows it and its block into a flat list of GST_bit records, which
 * hold a tag, an element kind, a count and the offset of the payload rather than the data. Then
 * walk groups that list into objects, each beginning at a start tag, and the line and polygon
 * readers fetch the coordinates through the same reader and hand them to addShape.
 */
#include "designformats/gst/GSTfile.h"

#include <cstring>
#include <utility>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Shape.h"
#include "designformats/trazio/ShapeBezierPath.h"

namespace {

// The plotter software's own file magic.
constexpr char kMagic[] = "GRAPHTEC PRT&CUT";
constexpr int kHeaderSize = 128;

enum Tag { kObjectStart = 1024, kObjectType = 1025, kPolygonVertex = 1036, kPolygonClosed = 1046,
           kBitmap = 1074, kBlock1105 = 1105, kText = 2821, kBlock4101 = 4101 };

int elementSize(int kind)
{
    static constexpr int sizes[6] = { 0, 1, 2, 4, 8, 1 };
    return kind >= 1 && kind <= 5 ? sizes[kind] : 0;
}

// A negative `n` is refused, so a signed length from the file cannot move a cursor backwards.
bool fits(int64_t pos, int64_t n, int length) { return n >= 0 && pos + n <= length; }

}  // namespace

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) / 4 *
// 4 = 16.
int64_t GST_bit::bitmapRowBytes(int32_t width, int32_t bits)
{
    int64_t row = static_cast<int64_t>(width) * bits / 8;
    return (row + 3) / 4 * 4;
}

// An unmoved `pos` tells GSTfile::Construct that no 4-byte record header was left. Otherwise `pos`
// moves on by at least those 4 bytes, even when the payload is absent, of unknown kind or too
// long, so the record loop ends.
void GST_bit::Construct(DesignReader& in, int& pos, int length, int)
{
    if (!fits(pos, 4, length))
        return;
    int p = pos;
    tag = in.readint16(pos);
    kind = in.readbyte(pos);
    count = in.readbyte(pos);
    if (tag >= 3595 && tag <= 3599)
        kind = 4;
    if (kind == 0 || count <= 0)
        return;
    // A record at 200 of kind 4 with count 2 has its payload at 204 and ends at 204 + 2 * 8 = 220.
    int64_t payloadEnd = p + 4 + static_cast<int64_t>(count) * elementSize(kind);
    if (payloadEnd > length || elementSize(kind) == 0)
        return;
    payload[kind] = p + 4;
    pos = static_cast<int>(payloadEnd);
    if (kind == 1 && tag == kText && pos < length) {
        int n = in.readbyte(pos);
        // Text that would run past the data ends the record at the data's end.
        if (n > 0 && fits(pos, n, length))
            text = in.readstringlen(pos, n);
        else if (n > 0)
            pos = length;
    } else if (kind == 3 && tag == kBitmap && fits(pos, 14, length)) {
        // These four fields take 4 + 4 + 2 + 4 = 14 bytes, the amount checked above. Palette and
        // pixels are stepped over, not kept, so that the next record header is found behind them.
        bitmapWidth = in.readlong(pos);
        bitmapHeight = in.readlong(pos);
        bitsPerPixel = in.readint16(pos);
        paletteEntries = in.readlong(pos);
        if (paletteEntries > 0) {
            if (!fits(pos, static_cast<int64_t>(paletteEntries) * 4, length))
                return;
            pos += paletteEntries * 4;
        }
        int64_t row = bitmapRowBytes(bitmapWidth, bitsPerPixel);
        int64_t pixels = 0;
        if (__builtin_mul_overflow(row, static_cast<int64_t>(bitmapHeight), &pixels))
            return;  // a size no file can hold
        rowBytes = static_cast<int32_t>(row);
        pixelSize = static_cast<int32_t>(pixels);
        if (fits(pos, pixels, length))
            pos += static_cast<int>(pixels);
    } else if (kind == 3 && (tag == kBlock1105 || tag == kBlock4101) && fits(pos, 4, length)) {
        // The offset stored below is that of the first byte after this length word.
        int32_t n = in.readlong(pos);
        if (fits(pos, n, length)) {
            (tag == kBlock1105 ? block1105 : block4101) = pos;
            (tag == kBlock1105 ? length1105 : length4101) = n;
            pos += n;
        }
    }
}

void GSTfile::Construct(const char* data, int& pos, int length, ShapeA& out)
{
    if (length < kHeaderSize || pos != 0)
        return;
    DesignReader in(data, length);
    magic = in.readstringlen(pos, 16);
    if (magic != kMagic)
        return;
    int at = 16;
    headerValue = in.readlong(at);
    at = 24;
    blockLength = in.readlong(at);
    // A negative block length would move the records before the header.
    if (blockLength < 0 || blockLength > length - 132)
        return;
    // The limit of length - 132 leaves room for one record header: with 1000 bytes the block may
    // be 868 long, and the records then start at 996.
    int p = kHeaderSize + blockLength;
    while (p < length) {
        int before = p;
        GST_bit bit;
        bit.Construct(in, p, length, static_cast<int>(records.size()));
        if (p == before)
            break;  // 1 to 3 bytes left: no room for another record header
        records.push_back(std::move(bit));
    }
    walk(in, out);
}

void GSTfile::walk(DesignReader& in, ShapeA& out)
{
    int n = static_cast<int>(records.size());
    int index = 0;
    while (index < n) {
        while (index < n && records[static_cast<size_t>(index)].tag != kObjectStart)
            ++index;
        if (index >= n)
            return;
        int objectStart = index;
        int typeAt = objectStart;
        while (typeAt < n && records[static_cast<size_t>(typeAt)].tag != kObjectType)
            ++typeAt;
        if (typeAt >= n)
            return;
        const GST_bit& typeBit = records[static_cast<size_t>(typeAt)];
        // A usable type is a single 4-byte integer. Otherwise the object is dropped and the search
        // for the next start goes on from the type record.
        if (typeBit.kind != 3 || typeBit.count != 1) {
            index = typeAt;
            if (typeAt == objectStart)
                ++index;
            continue;
        }
        int at = static_cast<int>(typeBit.payload[3]);
        int32_t type = in.readlong(at);
        // Stepping past the start record is needed because the object readers stop at a start tag
        // and would otherwise return at once on their own.
        index = objectStart + 1;
        if (type == 0)
            processLine(records, index, in, in.length(), out);
        else if (type == 1)
            processPolygon(records, index, in, in.length(), out);
        else
            skipObject(records, index);
    }
}

void GSTfile::skipObject(Records& bits, int& index)
{
    while (index < static_cast<int>(bits.size()) && bits[static_cast<size_t>(index)].tag != kObjectStart)
        ++index;
}

void GSTfile::processLine(Records& bits, int& index, DesignReader& in, int, ShapeA& out)
{
    std::vector<std::pair<float, float>> vertices;
    for (; index < static_cast<int>(bits.size()) && bits[static_cast<size_t>(index)].tag != kObjectStart; ++index) {
        const GST_bit& b = bits[static_cast<size_t>(index)];
        // Any record of exactly two doubles is a vertex here, whatever its tag; processPolygon
        // asks for its vertex tag as well.
        if (b.kind != 4 || b.count != 2)
            continue;
        int at = static_cast<int>(b.payload[4]);
        float x = static_cast<float>(in.readfloat64(at));
        float y = static_cast<float>(in.readfloat64(at));
        vertices.emplace_back(x, y);
    }
    addShape(vertices, true, out);
}

void GSTfile::processPolygon(Records& bits, int& index, DesignReader& in, int, ShapeA& out)
{
    std::vector<std::pair<float, float>> vertices;
    // A polygon stays open unless a closing record holds 1; when there are several, the last one
    // decides.
    bool closed = false;
    for (; index < static_cast<int>(bits.size()) && bits[static_cast<size_t>(index)].tag != kObjectStart; ++index) {
        const GST_bit& b = bits[static_cast<size_t>(index)];
        if (b.tag == kPolygonVertex && b.kind == 4 && b.count >= 2) {
            int at = static_cast<int>(b.payload[4]);
            float x = static_cast<float>(in.readfloat64(at));
            float y = static_cast<float>(in.readfloat64(at));
            vertices.emplace_back(x, y);
        } else if (b.tag == kPolygonClosed && b.kind == 3) {
            int at = static_cast<int>(b.payload[3]);
            closed = in.readlong(at) == 1;
        }
    }
    addShape(vertices, closed, out);
}

void GSTfile::addShape(const std::vector<std::pair<float, float>>& vertices, bool closed, ShapeA& out)
{
    // Fewer than two vertices make no outline, so an object without coordinates adds nothing to
    // `out`.
    if (vertices.size() < 2)
        return;
    ShapeBezierContour contour;
    for (auto [x, y] : vertices)
        contour.append(ShapeBezierpoint(Vec2(x, y), Vec2(), Vec2()));
    contour.closed = closed;
    out.append(createPolygon(contour, "gstpoly", scolor(1, 0, 0, 1), scolor(0, 0, 0, 0)));
}
