/*
 * Turns the bytes of a Windows enhanced metafile into a header and a list of typed record objects.
 * EMF::ReadRecords drives it: after ReadHeader, EMF_record::Construct makes an empty object of the
 * matching class for each record and moves the cursor past it, then readBody fills in points,
 * sizes or end-of-file fields from the record's start. The point readers return a fresh object,
 * which takeBody puts in place of the empty one. All access goes through EmfWords, where `has`
 * must be asked before `word`, so data that is too short ends as null or false.
 */
#include "designformats/emf/EMF.h"

#include <array>

namespace {

// Bounds-checked little-endian words of a metafile buffer. Offsets are 64-bit so that a position
// plus a size or count read from the file cannot wrap.
class EmfWords {
public:
    // A null pointer or a length of zero or less becomes length 0, so `has` refuses every request
    // for one byte or more. The buffer is only borrowed and must outlive this object.
    EmfWords(const int32_t* data, int length)
        : m_bytes(reinterpret_cast<const unsigned char*>(data)), m_length(data && length > 0 ? length : 0)
    {
    }

    // True when `count` bytes from byte offset `at` lie inside the data.
    bool has(int64_t at, int64_t count = 4) const { return at >= 0 && count >= 0 && at + count <= m_length; }
    int64_t length() const { return m_length; }

    // The word at byte offset `at`; the caller checks `has` first.
    uint32_t word(int64_t at) const
    {
        // Assembling from single bytes gives the same value on hosts of either byte order and
        // needs no alignment of `at`. The bytes 20 45 4D 46 become 0x464D4520, the value of
        // EMF::kSignature.
        const unsigned char* b = m_bytes + at;
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16
            | static_cast<uint32_t>(b[3]) << 24;
    }
    int32_t int32(int64_t at) const { return static_cast<int32_t>(word(at)); }

    // Four int32 left, top, right, bottom; the rect keeps right and bottom where it keeps its size.
    rect rectangle(int64_t at) const
    {
        return rect(static_cast<float>(int32(at)), static_cast<float>(int32(at + 4)),
                    static_cast<float>(int32(at + 8)), static_cast<float>(int32(at + 12)));
    }

private:
    const unsigned char* m_bytes;
    int64_t m_length;
};

// A point of the 16-bit records: x in the low half of the word, y in the high half, both signed.
CIwFVec2 point16(uint32_t w)
{
    // The int16_t casts restore the sign before the value becomes a float: 0xFFFE0005 gives x = 5
    // and y = -2.
    return { static_cast<float>(static_cast<int16_t>(w & 0xffffu)), static_cast<float>(static_cast<int16_t>(w >> 16)) };
}

// Byte offsets of the fields shared by the polygon and Bezier bodies.
constexpr int kBoundsAt = 8;
constexpr int kCountAt = 24;
constexpr int kPointsAt = 28;

constexpr int kHeaderMinimum = 88;
constexpr int kHeaderWithPixelFormat = 100;

// MS-EMF record names by type number; empty strings for the reserved numbers.
constexpr std::array<const char*, 123> kTypeNames = {
    "",
    "HEADER", "POLYBEZIER", "POLYGON", "POLYLINE", "POLYBEZIERTO", "POLYLINETO", "POLYPOLYLINE",
    "POLYPOLYGON", "SETWINDOWEXTEX", "SETWINDOWORGEX", "SETVIEWPORTEXTEX", "SETVIEWPORTORGEX",
    "SETBRUSHORGEX", "EOF", "SETPIXELV", "SETMAPPERFLAGS", "SETMAPMODE", "SETBKMODE",
    "SETPOLYFILLMODE", "SETROP2", "SETSTRETCHBLTMODE", "SETTEXTALIGN", "SETCOLORADJUSTMENT",
    "SETTEXTCOLOR", "SETBKCOLOR", "OFFSETCLIPRGN", "MOVETOEX", "SETMETARGN", "EXCLUDECLIPRECT",
    "INTERSECTCLIPRECT", "SCALEVIEWPORTEXTEX", "SCALEWINDOWEXTEX", "SAVEDC", "RESTOREDC",
    "SETWORLDTRANSFORM", "MODIFYWORLDTRANSFORM", "SELECTOBJECT", "CREATEPEN", "CREATEBRUSHINDIRECT",
    "DELETEOBJECT", "ANGLEARC", "ELLIPSE", "RECTANGLE", "ROUNDRECT", "ARC", "CHORD", "PIE",
    "SELECTPALETTE", "CREATEPALETTE", "SETPALETTEENTRIES", "RESIZEPALETTE", "REALIZEPALETTE",
    "EXTFLOODFILL", "LINETO", "ARCTO", "POLYDRAW", "SETARCDIRECTION", "SETMITERLIMIT", "BEGINPATH",
    "ENDPATH", "CLOSEFIGURE", "FILLPATH", "STROKEANDFILLPATH", "STROKEPATH", "FLATTENPATH",
    "WIDENPATH", "SELECTCLIPPATH", "ABORTPATH", "", "COMMENT", "FILLRGN", "FRAMERGN", "INVERTRGN",
    "PAINTRGN", "EXTSELECTCLIPRGN", "BITBLT", "STRETCHBLT", "MASKBLT", "PLGBLT", "SETDIBITSTODEVICE",
    "STRETCHDIBITS", "EXTCREATEFONTINDIRECTW", "EXTTEXTOUTA", "EXTTEXTOUTW", "POLYBEZIER16",
    "POLYGON16", "POLYLINE16", "POLYBEZIERTO16", "POLYLINETO16", "POLYPOLYLINE16", "POLYPOLYGON16",
    "POLYDRAW16", "CREATEMONOBRUSH", "CREATEDIBPATTERNBRUSHPT", "EXTCREATEPEN", "POLYTEXTOUTA",
    "POLYTEXTOUTW", "SETICMMODE", "CREATECOLORSPACE", "SETCOLORSPACE", "DELETECOLORSPACE",
    "GLSRECORD", "GLSBOUNDEDRECORD", "PIXELFORMAT", "DRAWESCAPE", "EXTESCAPE", "", "SMALLTEXTOUT",
    "FORCEUFIMAPPING", "NAMEDESCAPE", "COLORCORRECTPALETTE", "SETICMPROFILEA", "SETICMPROFILEW",
    "ALPHABLEND", "SETLAYOUT", "TRANSPARENTBLT", "", "GRADIENTFILL", "SETLINKEDUFIS",
    "SETTEXTJUSTIFICATION", "COLORMATCHTOTARGETW", "CREATECOLORSPACEW",
};

// The class chosen here must agree with the casts in readBody, which downcasts by record type
// without a check. Null means the type is not handled, and ReadRecords then steps over the record.
std::unique_ptr<EMF_record> recordFor(int32_t type)
{
    switch (type) {
    case kEmrPolyBezier:
    case kEmrPolyBezierTo:
    case kEmrPolyBezier16:
    case kEmrPolyBezierTo16:
        return std::make_unique<EMF_record_POLYBEZIER>();
    case kEmrPolygon16:
    case kEmrPolyline16:
        return std::make_unique<EMF_record_POLYGON16>();
    case kEmrPolyPolyline16:
    case kEmrPolyPolygon16:
        return std::make_unique<EMF_record_POLYPOLYGON16>();
    case kEmrFillPath:
    case kEmrStrokeAndFillPath:
    case kEmrStrokePath:
        return std::make_unique<EMF_record_render_path>();
    case kEmrBeginPath:
    case kEmrEndPath:
    case kEmrCloseFigure:
    case kEmrFlattenPath:
    case kEmrWidenPath:
    case kEmrAbortPath:
        return std::make_unique<EMF_record_path_bracket>();
    case kEmrEof:
        return std::make_unique<EMF_record_EOF>();
    case kEmrSetWorldTransform:
    case kEmrModifyWorldTransform:
        return std::make_unique<EMF_record_world_transform>();
    case kEmrSetWindowExtEx:
    case kEmrSetWindowOrgEx:
    case kEmrSetViewportExtEx:
    case kEmrSetViewportOrgEx:
    case kEmrSetMapMode:
    case kEmrSetPolyFillMode:
    case kEmrSetTextColor:
    case kEmrMoveToEx:
    case kEmrSelectObject:
    case kEmrCreatePen:
    case kEmrCreateBrushIndirect:
    case kEmrDeleteObject:
    case kEmrLineTo:
    case kEmrStretchDIBits:
    case kEmrExtCreateFontIndirectW:
    case kEmrExtTextOutW:
    case kEmrExtCreatePen:
        return std::make_unique<EMF_record>();
    default:
        return nullptr;
    }
}

// Replaces the dispatched record by the record its body reader made, keeping size and type.
template <class Record>
bool takeBody(std::unique_ptr<EMF_record>& record, std::unique_ptr<Record> body)
{
    // The replacement starts with size and type 0, so both are copied before the move destroys the
    // dispatched record. A null body leaves that record in place and reports failure.
    if (!body)
        return false;
    body->size = record->size;
    body->type = record->type;
    record = std::move(body);
    return true;
}

// Reads the body of a dispatched record that has a body reader; `end` is the record's end, so a
// count that runs past its own record fails instead of reading the next one.
bool readBody(std::unique_ptr<EMF_record>& record, const int32_t* data, int end, int start)
{
    // Each reader takes `end` as its data length: in a record at 200 of size 40, a 4-byte point at
    // 236 is the last that fits, although the buffer may go on. `start` is this function's own
    // copy, so the caller's cursor is out of reach.
    switch (record->type) {
    case kEmrPolyBezier:
    case kEmrPolyBezierTo:
    case kEmrPolyBezier16:
    case kEmrPolyBezierTo16:
        return takeBody(record, static_cast<EMF_record_POLYBEZIER&>(*record).Construct(data, end, start));
    case kEmrPolygon16:
    case kEmrPolyline16:
        return takeBody(record, EMF_record_POLYGON16::Construct(data, end, start));
    case kEmrPolyPolyline16:
    case kEmrPolyPolygon16: {
        // This reader splits its result: bounds, counts and sizes go to the new record, points to
        // the one it is called on. The points must be moved across before takeBody destroys
        // `caller`.
        auto& caller = static_cast<EMF_record_POLYPOLYGON16&>(*record);
        auto body = caller.Construct(data, end, start);
        if (body)
            body->points = std::move(caller.points);
        return takeBody(record, std::move(body));
    }
    case kEmrEof:
        return static_cast<EMF_record_EOF&>(*record).construct(data, end, start);
    default:
        // Types without a body reader count as read, so ReadRecords keeps them instead of failing.
        return true;
    }
}

}  // namespace

std::string EMF_record::getTypeName(int type)
{
    if (type < 1 || type >= static_cast<int>(kTypeNames.size()) || *kTypeNames[static_cast<size_t>(type)] == '\0')
        return {};
    return std::string("ZK_EMR_") + kTypeNames[static_cast<size_t>(type)];
}

// `pos` moves in the last step, so every failure leaves it on the record. Sizes from 0 to 7 pass
// here; ReadRecords refuses them before it calls.
std::unique_ptr<EMF_record> EMF_record::Construct(const int32_t* data, int length, int& pos)
{
    EmfWords in(data, length);
    const int64_t at = pos;
    if (!in.has(at, 8))
        return nullptr;
    const int32_t size = in.int32(at + 4);
    // A negative size would move the cursor back over records already read.
    if (size < 0 || !in.has(at, size))
        return nullptr;
    const int32_t type = in.int32(at);
    std::unique_ptr<EMF_record> record = recordFor(type);
    if (!record)
        return nullptr;
    record->size = size;
    record->type = type;
    pos += size;
    return record;
}

// The point format comes from the `type` of the object the call is made on, because the new record
// has no type until takeBody copies it. `pos` is the record's start, not the cursor after it.
std::unique_ptr<EMF_record_POLYBEZIER> EMF_record_POLYBEZIER::Construct(const int32_t* data, int length,
                                                                        int& pos) const
{
    EmfWords in(data, length);
    const int64_t at = pos;
    if (!in.has(at + kBoundsAt, kPointsAt - kBoundsAt))
        return nullptr;
    auto record = std::make_unique<EMF_record_POLYBEZIER>();
    record->bounds = in.rectangle(at + kBoundsAt);
    record->pointCount = in.int32(at + kCountAt);
    // The 32-bit forms store x and y as two words; the 16-bit forms pack both into one.
    const bool wide = type == kEmrPolyBezier || type == kEmrPolyBezierTo;
    const int64_t step = wide ? 8 : 4;
    // Nothing is reserved from the count: the list grows one checked point at a time, so a huge
    // count fails at the end of the data. A zero or negative count gives an empty list and
    // succeeds.
    for (int64_t i = 0; i < record->pointCount; ++i) {
        const int64_t p = at + kPointsAt + i * step;
        if (!in.has(p, step))
            return nullptr;
        if (wide)
            record->points.emplace_back(static_cast<float>(in.int32(p)), static_cast<float>(in.int32(p + 4)));
        else
            record->points.push_back(point16(in.word(p)));
    }
    return record;
}

std::unique_ptr<EMF_record_POLYGON16> EMF_record_POLYGON16::Construct(const int32_t* data, int length, int& pos)
{
    EmfWords in(data, length);
    const int64_t at = pos;
    if (!in.has(at + kBoundsAt, kPointsAt - kBoundsAt))
        return nullptr;
    auto record = std::make_unique<EMF_record_POLYGON16>();
    record->bounds = in.rectangle(at + kBoundsAt);
    record->pointCount = in.int32(at + kCountAt);
    uint32_t previous = 0;
    for (int64_t i = 0; i < record->pointCount; ++i) {
        const int64_t p = at + kPointsAt + i * 4;
        if (!in.has(p))
            return nullptr;
        const uint32_t w = in.word(p);
        // Comparing packed words is the same as comparing both coordinates. The test on `i` is
        // needed because `previous` starts at 0, the word of a point at (0, 0). The points A, A,
        // B, A are kept as A, B, A, so `points` may be shorter than `pointCount`.
        if (i == 0 || w != previous)
            record->points.push_back(point16(w));
        previous = w;
    }
    return record;
}

std::unique_ptr<EMF_record_POLYPOLYGON16> EMF_record_POLYPOLYGON16::Construct(const int32_t* data, int length,
                                                                              int& pos)
{
    constexpr int kPolygonCountAt = 24;
    constexpr int kTotalCountAt = 28;
    constexpr int kSizesAt = 32;
    EmfWords in(data, length);
    const int64_t at = pos;
    if (!in.has(at + kBoundsAt, kSizesAt - kBoundsAt))
        return nullptr;
    auto record = std::make_unique<EMF_record_POLYPOLYGON16>();
    record->bounds = in.rectangle(at + kBoundsAt);
    record->polygonCount = in.int32(at + kPolygonCountAt);
    record->pointCount = in.int32(at + kTotalCountAt);
    for (int64_t i = 0; i < record->polygonCount; ++i) {
        if (!in.has(at + kSizesAt + i * 4))
            return nullptr;
        record->polygonSizes.push_back(in.int32(at + kSizesAt + i * 4));
    }
    // The points follow the size list: with two polygons they start 32 + 2 * 4 = 40 bytes into the
    // record. `p` is not reset between polygons, and it also passes over the words that are
    // dropped.
    int64_t p = at + kSizesAt + static_cast<int64_t>(record->polygonSizes.size()) * 4;
    for (int32_t polygonSize : record->polygonSizes) {
        // `first` marks where this polygon begins in the shared list, so the closing test below
        // cannot compare with an earlier polygon. `polygonSizes` keeps the sizes from the file,
        // which may be larger than the number of points kept.
        const size_t first = points.size();
        uint32_t previous = 0;
        for (int32_t i = 0; i < polygonSize; ++i, p += 4) {
            if (!in.has(p))
                return nullptr;
            const uint32_t w = in.word(p);
            if (i == 0 || w != previous)
                points.push_back(point16(w));
            previous = w;
        }
        // A closed polygon repeats its first point at the end; the outline needs it once.
        if (points.size() > first && points.back() == points[first])
            points.pop_back();
    }
    return record;
}

bool EMF_record_EOF::construct(const int32_t* data, int length, int& pos)
{
    EmfWords in(data, length);
    const int64_t at = pos;
    if (!in.has(at + 8, 12))
        return false;
    paletteEntries = in.int32(at + 8);
    paletteOffset = in.int32(at + 12);
    lastSize = in.int32(at + 16);
    return true;
}

// The fixed 88 bytes must be present before any field is read; then the record's own size must be
// at least 88 and fit in what is left. `pos` moves only on success.
bool EMF::ReadHeader(const int32_t* data, int length, int& pos)
{
    EmfWords in(data, length);
    const int64_t at = pos;
    if (!in.has(at, kHeaderMinimum))
        return false;
    type = in.int32(at);
    size = in.int32(at + 4);
    if (size < kHeaderMinimum || !in.has(at, size))
        return false;
    bounds = in.rectangle(at + 8);
    frame = in.rectangle(at + 24);
    signature = in.int32(at + 40);
    if (signature != kSignature)
        return false;
    version = in.int32(at + 44);
    bytes = in.int32(at + 48);
    records = in.int32(at + 52);
    handles = in.word(at + 56);
    descriptionLength = in.int32(at + 60);
    descriptionOffset = in.int32(at + 64);
    paletteEntries = in.int32(at + 68);
    deviceSize = CIwFVec2(static_cast<float>(in.int32(at + 72)), static_cast<float>(in.int32(at + 76)));
    millimetres = CIwFVec2(static_cast<float>(in.int32(at + 80)), static_cast<float>(in.int32(at + 84)));

    // The fixed header ends where the description text begins, when that text lies inside the
    // record; the later header versions add the pixel-format fields before it.
    int64_t headerEnd = size;
    // The product is 64-bit because the length comes from the file and counts two-byte characters.
    // A header of size 108 with 10 characters at offset 88 has 88 + 20 <= 108, so `headerEnd` is
    // 88 and the pixel-format fields keep their defaults instead of being filled from text.
    if (descriptionOffset >= kHeaderMinimum && descriptionLength >= 0
        && descriptionOffset + 2 * static_cast<int64_t>(descriptionLength) <= size)
        headerEnd = descriptionOffset;
    if (headerEnd >= kHeaderWithPixelFormat) {
        if (!in.has(at, kHeaderWithPixelFormat))
            return false;
        pixelFormatSize = in.int32(at + 88);
        pixelFormatOffset = in.int32(at + 92);
        openGL = in.int32(at + 96) == 1;
    }
    pos += size;
    return true;
}

bool EMF::ReadRecords(const int32_t* data, int length, std::vector<std::unique_ptr<EMF_record>>& out)
{
    EmfWords in(data, length);
    int pos = 0;
    if (!ReadHeader(data, length, pos))
        return false;
    while (in.has(pos, 8)) {
        const int start = pos;
        const int32_t recordSize = in.int32(start + 4);
        // A record shorter than its own type and size words would never move the cursor on.
        if (recordSize < 8 || !in.has(start, recordSize))
            return false;
        // The size was checked just above, so null can mean only an unhandled type. On success
        // `pos` is already at the next record, and the body is read from `start`.
        std::unique_ptr<EMF_record> record = EMF_record::Construct(data, length, pos);
        if (!record) {
            pos = start + recordSize;  // a type this reader does not know
            continue;
        }
        if (!readBody(record, data, start + recordSize, start))
            return false;
        // The name is set after the body because takeBody may have replaced the object.
        record->name = EMF_record::getTypeName(record->type);
        // The type is looked at before the move, which leaves `record` null.
        const bool last = record->type == kEmrEof;
        out.push_back(std::move(record));
        if (last)
            return true;
    }
    // Reached when fewer than 8 bytes remain and no end record has been seen.
    return false;
}
