#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFVec2.h"
#include "designformats/trazio/InternalShape.h"

class Shape;

// Windows enhanced metafiles. Every operation reads little-endian 32-bit words from `data`, a
// buffer of `length` bytes; positions are byte offsets into it. Nothing outside the buffer is ever
// read: each field, count and record size is checked against the bytes that are left.

// MS-EMF record type numbers the reader knows.
enum EmfRecordType : int32_t {
    kEmrHeader = 1,
    kEmrPolyBezier = 2,
    kEmrPolyBezierTo = 5,
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrEof = 14,
    kEmrSetMapMode = 17,
    kEmrSetPolyFillMode = 19,
    kEmrSetTextColor = 24,
    kEmrMoveToEx = 27,
    kEmrSetWorldTransform = 35,
    kEmrModifyWorldTransform = 36,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrLineTo = 54,
    kEmrBeginPath = 59,
    kEmrEndPath = 60,
    kEmrCloseFigure = 61,
    kEmrFillPath = 62,
    kEmrStrokeAndFillPath = 63,
    kEmrStrokePath = 64,
    kEmrFlattenPath = 65,
    kEmrWidenPath = 66,
    kEmrAbortPath = 68,
    kEmrStretchDIBits = 81,
    kEmrExtCreateFontIndirectW = 82,
    kEmrExtTextOutW = 84,
    kEmrPolyBezier16 = 85,
    kEmrPolygon16 = 86,
    kEmrPolyline16 = 87,
    kEmrPolyBezierTo16 = 88,
    kEmrPolyPolyline16 = 90,
    kEmrPolyPolygon16 = 91,
    kEmrExtCreatePen = 95,
};

// The base of every record object: its size in bytes and its type. Records of the recognised
// types that have no body reader are plain base records. The destructor is virtual so a list of
// records can own them through the base.
class EMF_record {
public:
    int32_t size { 0 };
    int32_t type { 0 };
    std::string name;

    virtual ~EMF_record() = default;

    // A new record for the record at `pos`, with size and type set, and `pos` moved past it; null
    // (and `pos` unchanged) when the record does not fit in the data or its type is not known.
    // The body is not read here: the body readers below do that.
    static std::unique_ptr<EMF_record> Construct(const int32_t* data, int length, int& pos);
    // "ZK_EMR_" and the MS-EMF name for types 1 to 122; empty for reserved and unknown types.
    static std::string getTypeName(int type);
};

// POLYBEZIER, POLYBEZIERTO and their 16-bit forms.
class EMF_record_POLYBEZIER : public EMF_record {
public:
    std::vector<CIwFVec2> points;
    rect bounds;
    int32_t pointCount { 0 };

    // Reads the body of the record at `pos` (not moved) into a new record. The point format
    // follows this record's type: two int32 per point for types 2 and 5, two int16 packed in one
    // word for types 85 and 88. Null when a point lies beyond the data.
    std::unique_ptr<EMF_record_POLYBEZIER> Construct(const int32_t* data, int length, int& pos) const;
    // EMF records have no design-shape form.
    std::unique_ptr<Shape> asShape() const { return nullptr; }
};

// POLYGON16, and POLYLINE16 which has the same body.
class EMF_record_POLYGON16 : public EMF_record {
public:
    std::vector<CIwFVec2> points;
    rect bounds;
    int32_t pointCount { 0 };

    // Reads the body at `pos` (not moved) into a new record; a point equal to the one before it
    // is dropped. Null when a point lies beyond the data.
    static std::unique_ptr<EMF_record_POLYGON16> Construct(const int32_t* data, int length, int& pos);
    std::unique_ptr<Shape> asShape() const { return nullptr; }
};
using EMF_record_POLYLINE16 = EMF_record_POLYGON16;

// POLYPOLYGON16 and POLYPOLYLINE16.
class EMF_record_POLYPOLYGON16 : public EMF_record {
public:
    std::vector<CIwFVec2> points;
    rect bounds;
    int32_t pointCount { 0 };
    int32_t polygonCount { 0 };
    std::vector<int32_t> polygonSizes;

    // Reads the body at `pos` (not moved): the new record gets the bounds, the counts and the
    // polygon sizes; the points are appended to this record, polygon after polygon, without
    // repeated points and without a closing point equal to the polygon's first. Null when a size
    // or a point lies beyond the data.
    std::unique_ptr<EMF_record_POLYPOLYGON16> Construct(const int32_t* data, int length, int& pos);
    std::unique_ptr<Shape> asShape() const { return nullptr; }
};

// FILLPATH, STROKEANDFILLPATH and STROKEPATH.
class EMF_record_render_path : public EMF_record {
public:
    rect bounds;
};

// BEGINPATH, ENDPATH, CLOSEFIGURE, FLATTENPATH, WIDENPATH and ABORTPATH.
class EMF_record_path_bracket : public EMF_record {
public:
    std::unique_ptr<Shape> asShape() const { return nullptr; }
};

// SETWORLDTRANSFORM and MODIFYWORLDTRANSFORM; the transform is not read from the record.
class EMF_record_world_transform : public EMF_record {
public:
    float transform[6] { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    int32_t mode { 0 };
};

class EMF_record_EOF : public EMF_record {
public:
    int32_t paletteEntries { 0 };
    int32_t paletteOffset { 0 };
    int32_t lastSize { 0 };

    // Fills this record from the record at `pos` (not moved); false when it does not fit.
    bool construct(const int32_t* data, int length, int& pos);
};

// The header record of a metafile.
class EMF {
public:
    static constexpr int32_t kSignature = 0x464D4520;  // the bytes " EMF"

    int32_t type { 0 };
    int32_t size { 0 };
    rect bounds;
    rect frame;
    int32_t signature { 0 };
    int32_t version { 0 };
    int32_t bytes { 0 };
    int32_t records { 0 };
    uint32_t handles { 0 };  // nHandles in the low 16 bits, the reserved half above
    int32_t descriptionLength { 0 };
    int32_t descriptionOffset { 0 };
    int32_t paletteEntries { 0 };
    CIwFVec2 deviceSize;
    CIwFVec2 millimetres;
    int32_t pixelFormatSize { 0 };
    int32_t pixelFormatOffset { 0 };
    bool openGL { false };

    // Reads the header record at `pos`; true with `pos` moved past it. Fields are stored as they
    // are read, so a failed read may leave the first ones set.
    bool ReadHeader(const int32_t* data, int length, int& pos);

    // Reads the header and then every record up to the EOF record, with the bodies of the
    // polygon, polyline, Bezier and EOF records. Records of unknown types are skipped. False, with
    // the records read so far kept, on a damaged header, a record that does not fit in the data
    // or is shorter than its own type and size, a body that overruns its record, or a missing EOF.
    bool ReadRecords(const int32_t* data, int length, std::vector<std::unique_ptr<EMF_record>>& out);
};
