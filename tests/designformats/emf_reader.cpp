/*
 * Tests reading EMF metafiles from memory, from the header through single records to a whole file.
 * EmfBuilder lays the data out as 32-bit words, so a test can damage one field by its word index.
 * ReadHeader and EMF_record::Construct move the position past what they accept, while the
 * Construct calls of the polygon and bezier records leave it where it was. ReadRecords takes the
 * header and then the records up to the end record, keeping those it knows and stepping over the
 * rest.
 */
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "designformats/emf/EMF.h"

namespace {

// A metafile built word by word (the test machine is little-endian, like the format).
struct EmfBuilder {
    // Word n sits at byte 4 * n. A plain header fills words 0 to 21, so the first record after it
    // has its type in word 22 and its size in word 23.
    std::vector<int32_t> words;

    int length() const { return static_cast<int>(words.size() * 4); }

    // An 88-byte header, or a longer one with the description at `descriptionOffset`.
    EmfBuilder& header(int32_t size = 88, int32_t descriptionLength = 0, int32_t descriptionOffset = 0)
    {
        size_t start = words.size();
        // Words 12 and 13, the file size and record count of the format, stay 0, so the tests also
        // show that the reader does not depend on them.
        words.insert(words.end(), { 1, size, 10, 20, 110, 220, 0, 0, 2540, 5080, EMF::kSignature, 0x10000,
                                    0, 0, 0x00070003, descriptionLength, descriptionOffset, 0, 1920, 1080, 508,
                                    286 });
        // Padding is counted from the start of this header. A size of 108 adds five zero words, 22
        // to 26, which a test can then fill in.
        while ((words.size() - start) * 4 < static_cast<size_t>(size))
            words.push_back(0);
        return *this;
    }
    // A record of the given type whose body words follow type and size.
    EmfBuilder& record(int32_t type, std::initializer_list<int32_t> body)
    {
        words.push_back(type);
        // The size covers the type and size words as well: three body words give 8 + 4 * 3 = 20.
        words.push_back(static_cast<int32_t>(8 + 4 * body.size()));
        words.insert(words.end(), body);
        return *this;
    }
    // The last body word repeats the record's own size, 20 bytes, as the format asks.
    EmfBuilder& eof() { return record(kEmrEof, { 0, 16, 20 }); }
};

// Puts x in the low half and y in the high half. Going through uint16_t keeps the sign bits of a
// negative x out of y: packed(-1, 3) is 0x0003FFFF.
int32_t packed(int16_t x, int16_t y)
{
    return static_cast<int32_t>(static_cast<uint16_t>(x) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

std::vector<CIwFVec2> points(std::initializer_list<std::pair<float, float>> list)
{
    std::vector<CIwFVec2> out;
    for (auto [x, y] : list)
        out.emplace_back(x, y);
    return out;
}

}  // namespace

TEST(designformats_emf_reader, readsPlainHeaderAndMovesPastIt)
{
    EmfBuilder f;
    f.header();
    EMF emf;
    int pos = 0;
    ASSERT_TRUE(emf.ReadHeader(f.words.data(), f.length(), pos));
    EXPECT_EQ(pos, 88);
    EXPECT_EQ(emf.bounds.x, 10.0f);
    EXPECT_EQ(emf.bounds.y, 20.0f);
    // The third and fourth words of the box are stored as they come, with nothing subtracted.
    EXPECT_EQ(emf.bounds.width, 110.0f);
    EXPECT_EQ(emf.bounds.height, 220.0f);
    EXPECT_EQ(emf.frame.width, 2540.0f);
    EXPECT_EQ(emf.version, 0x10000);
    // The word is kept whole, so the 7 in its upper half is part of the value.
    EXPECT_EQ(emf.handles, 0x00070003u);
    EXPECT_EQ(emf.deviceSize, CIwFVec2(1920, 1080));
    EXPECT_EQ(emf.millimetres, CIwFVec2(508, 286));
    // A header of 88 bytes ends before the pixel format fields, so the flag keeps its default.
    EXPECT_FALSE(emf.openGL);
}

TEST(designformats_emf_reader, wrongSignatureFailsAfterStoringTheBoxes)
{
    EmfBuilder f;
    f.header();
    f.words[10] ^= 0x01000000;  // the last byte of " EMF"
    EMF emf;
    int pos = 0;
    EXPECT_FALSE(emf.ReadHeader(f.words.data(), f.length(), pos));
    // The position stays put on failure, but the boxes come before the signature and are already
    // stored. A false result therefore does not mean an untouched object.
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(emf.bounds.width, 110.0f);
    EXPECT_EQ(emf.frame.height, 5080.0f);
}

TEST(designformats_emf_reader, shortOrOversizedHeadersFail)
{
    EmfBuilder f;
    f.header();
    EMF emf;
    int pos = 0;
    // The header states 88 bytes and the data is given as 87, one byte too few.
    EXPECT_FALSE(emf.ReadHeader(f.words.data(), 87, pos));
    f.words[1] = 92;  // claims more than the data holds
    EXPECT_FALSE(emf.ReadHeader(f.words.data(), f.length(), pos));
    f.words[1] = 84;  // shorter than the fixed fields
    EXPECT_FALSE(emf.ReadHeader(f.words.data(), f.length(), pos));
    EXPECT_EQ(pos, 0);
}

TEST(designformats_emf_reader, descriptionOffsetDecidesWhetherPixelFormatFieldsAreRead)
{
    struct Case {
        int32_t descriptionOffset;
        bool readsPixelFormat;
    };
    // The three pixel format fields lie at bytes 88 to 99. A description at 100 leaves room for
    // them and one at 92 overlaps them, so they are not read. One at 80 starts before them and
    // does not stop the reading.
    for (Case c : { Case { 100, true }, Case { 92, false }, Case { 80, true } }) {
        EmfBuilder f;
        f.header(108, 4, c.descriptionOffset);
        f.words[22] = 40;  // cbPixelFormat
        f.words[23] = 68;  // offPixelFormat
        f.words[24] = 1;   // bOpenGL
        EMF emf;
        int pos = 0;
        ASSERT_TRUE(emf.ReadHeader(f.words.data(), f.length(), pos)) << c.descriptionOffset;
        // The position moves by the stated header size whether or not the extra fields were read.
        EXPECT_EQ(pos, 108);
        EXPECT_EQ(emf.pixelFormatSize, c.readsPixelFormat ? 40 : 0) << c.descriptionOffset;
        EXPECT_EQ(emf.pixelFormatOffset, c.readsPixelFormat ? 68 : 0) << c.descriptionOffset;
        EXPECT_EQ(emf.openGL, c.readsPixelFormat) << c.descriptionOffset;
    }
}

TEST(designformats_emf_reader, dispatchCreatesRecordsByTypeAndRefusesTheRest)
{
    EmfBuilder f;
    // The records take 20, 28 and 8 bytes, so they start at 0, 20 and 48 and the data ends at 56.
    f.record(kEmrExtTextOutW, { 1, 2, 3 }).record(3, { 0, 0, 0, 0, 0 }).record(kEmrBeginPath, {});
    int pos = 0;
    auto text = EMF_record::Construct(f.words.data(), f.length(), pos);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, kEmrExtTextOutW);
    EXPECT_EQ(text->size, 20);
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(EMF_record::Construct(f.words.data(), f.length(), pos), nullptr);  // POLYGON: not known
    EXPECT_EQ(pos, 20);
    // A refused record leaves the position alone, so the caller has to step over it: 20 + 28 = 48.
    pos = 48;
    auto bracket = EMF_record::Construct(f.words.data(), f.length(), pos);
    ASSERT_NE(bracket, nullptr);
    EXPECT_NE(dynamic_cast<EMF_record_path_bracket*>(bracket.get()), nullptr);
    EXPECT_EQ(pos, 56);
    // A record that runs past the data, or whose size is negative, is not taken.
    pos = 0;
    EXPECT_EQ(EMF_record::Construct(f.words.data(), 19, pos), nullptr);
    f.words[1] = -8;
    EXPECT_EQ(EMF_record::Construct(f.words.data(), f.length(), pos), nullptr);
    EXPECT_EQ(pos, 0);
}

TEST(designformats_emf_reader, polygon16DropsRepeatedPointsAndReadsSignedHalves)
{
    EmfBuilder f;
    f.record(kEmrPolygon16, { 0, 0, 2, 2, 4, packed(1, 1), packed(1, 1), packed(2, 2), packed(-1, 3) });
    int pos = 0;
    auto record = EMF_record_POLYGON16::Construct(f.words.data(), f.length(), pos);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(pos, 0);
    // pointCount keeps the number stored in the file, while points holds only the three left after
    // the repeated (1, 1) is dropped.
    EXPECT_EQ(record->pointCount, 4);
    EXPECT_EQ(record->bounds.width, 2.0f);
    EXPECT_EQ(record->points, points({ { 1, 1 }, { 2, 2 }, { -1, 3 } }));
    EXPECT_EQ(f.words[10] & 0xffff, 0xffff);  // -1 is stored as 0xFFFF

    // A count that runs past the data gives nothing.
    f.words[6] = 5;
    EXPECT_EQ(EMF_record_POLYGON16::Construct(f.words.data(), f.length(), pos), nullptr);
}

TEST(designformats_emf_reader, polyPolygon16DropsClosingPointsOfEveryPolygon)
{
    EmfBuilder f;
    // After the box come the polygon count (word 6), the total of points (word 7), one size per
    // polygon (words 8 and 9) and then the points of all polygons in one run.
    f.record(kEmrPolyPolygon16, { 0, 0, 9, 9, 2, 7, 4, 3, packed(0, 0), packed(5, 0), packed(5, 5), packed(0, 0),
                                  packed(7, 7), packed(9, 7), packed(7, 7) });
    EMF_record_POLYPOLYGON16 caller;
    int pos = 0;
    auto record = caller.Construct(f.words.data(), f.length(), pos);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->polygonCount, 2);
    EXPECT_EQ(record->pointCount, 7);
    EXPECT_EQ(record->polygonSizes, (std::vector<int32_t> { 4, 3 }));
    EXPECT_TRUE(record->points.empty());  // the points go to the record it was called on
    // Each polygon loses the last point that repeats its first, so 4 + 3 stored points become 3 +
    // 2, while pointCount stays 7.
    EXPECT_EQ(caller.points, points({ { 0, 0 }, { 5, 0 }, { 5, 5 }, { 7, 7 }, { 9, 7 } }));

    // Sizes or points past the data give nothing.
    f.words[6] = 1000;
    EXPECT_EQ(caller.Construct(f.words.data(), f.length(), pos), nullptr);
    // The polygon count is made right again, so the next failure can only come from the second
    // polygon's size in word 9.
    f.words[6] = 2;
    f.words[9] = 1000;
    EXPECT_EQ(caller.Construct(f.words.data(), f.length(), pos), nullptr);
}

TEST(designformats_emf_reader, polyBezierFormatFollowsTheRecordType)
{
    EmfBuilder wide;
    // 100000 does not fit in 16 bits, so it comes through only if the points are read as 32-bit
    // pairs.
    wide.record(kEmrPolyBezier, { 0, 0, 0, 0, 2, 100000, -3, 100000, -3 });
    EMF_record_POLYBEZIER caller;
    // Construct picks the point format from the type of the object it is called on, not from the
    // type word in the data, so the type has to be set before the call.
    caller.type = kEmrPolyBezier;
    int pos = 0;
    auto record = caller.Construct(wide.words.data(), wide.length(), pos);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->points, points({ { 100000, -3 }, { 100000, -3 } }));  // repeats are kept

    EmfBuilder narrow;
    narrow.record(kEmrPolyBezier16, { 0, 0, 0, 0, 4, packed(0, 0), packed(1, 2), packed(3, 2), packed(-4, 0) });
    caller.type = kEmrPolyBezier16;
    record = caller.Construct(narrow.words.data(), narrow.length(), pos);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->points, points({ { 0, 0 }, { 1, 2 }, { 3, 2 }, { -4, 0 } }));

    // Read as 32-bit pairs the same words run out.
    caller.type = kEmrPolyBezierTo;
    // Four points of 8 bytes from byte 28 would end at byte 60, past the 44 bytes of the record.
    EXPECT_EQ(caller.Construct(narrow.words.data(), narrow.length(), pos), nullptr);
}

TEST(designformats_emf_reader, typeNames)
{
    struct Case {
        int type;
        const char* name;
    };
    // The empty names test the edges of the table: 69, 107 and 117 lie just below a named type,
    // 123 just above one, and 0 and -5 below the first.
    for (Case c : { Case { 1, "ZK_EMR_HEADER" }, Case { 14, "ZK_EMR_EOF" }, Case { 54, "ZK_EMR_LINETO" },
                    Case { 86, "ZK_EMR_POLYGON16" }, Case { 91, "ZK_EMR_POLYPOLYGON16" },
                    Case { 70, "ZK_EMR_COMMENT" }, Case { 108, "ZK_EMR_SMALLTEXTOUT" },
                    Case { 118, "ZK_EMR_GRADIENTFILL" }, Case { 122, "ZK_EMR_CREATECOLORSPACEW" },
                    Case { 0, "" }, Case { 69, "" }, Case { 107, "" }, Case { 117, "" }, Case { 123, "" },
                    Case { -5, "" } })
        EXPECT_EQ(EMF_record::getTypeName(c.type), c.name) << c.type;
}

TEST(designformats_emf_reader, readsWholeFileUpToEof)
{
    EmfBuilder f;
    f.header()
        .record(kEmrBeginPath, {})
        .record(kEmrPolyBezier16, { 0, 0, 4, 4, 4, packed(0, 0), packed(1, 4), packed(3, 4), packed(4, 0) })
        .record(3, { 1, 2, 3 })  // POLYGON, skipped
        .record(kEmrPolygon16, { 0, 0, 1, 1, 3, packed(0, 0), packed(1, 0), packed(1, 1) })
        .record(kEmrPolyPolyline16, { 0, 0, 1, 1, 1, 2, 2, packed(0, 0), packed(1, 1) })
        .record(kEmrEndPath, {})
        .record(kEmrStrokePath, { 0, 0, 4, 4 })
        .eof()
        .record(kEmrBeginPath, {});  // after the end: not read
    EMF emf;
    std::vector<std::unique_ptr<EMF_record>> records;
    ASSERT_TRUE(emf.ReadRecords(f.words.data(), f.length(), records));
    // Eight records run up to and including the end record, and the skipped POLYGON leaves seven.
    // The header is not stored as a record, so index 0 is the path start.
    ASSERT_EQ(records.size(), 7u);
    std::vector<int32_t> types;
    for (auto& r : records)
        types.push_back(r->type);
    EXPECT_EQ(types, (std::vector<int32_t> { kEmrBeginPath, kEmrPolyBezier16, kEmrPolygon16, kEmrPolyPolyline16,
                                             kEmrEndPath, kEmrStrokePath, kEmrEof }));
    auto* bezier = dynamic_cast<EMF_record_POLYBEZIER*>(records[1].get());
    ASSERT_NE(bezier, nullptr);
    // The size is 8 bytes of type and size, 16 of box, 4 of count and 4 * 4 of points.
    EXPECT_EQ(bezier->size, 44);
    EXPECT_EQ(bezier->name, "ZK_EMR_POLYBEZIER16");
    EXPECT_EQ(bezier->points.size(), 4u);
    // Polylines are read into the same class as polygons; these two points differ, so neither is
    // dropped as a closing point.
    auto* lines = dynamic_cast<EMF_record_POLYPOLYGON16*>(records[3].get());
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->points, points({ { 0, 0 }, { 1, 1 } }));
    auto* end = dynamic_cast<EMF_record_EOF*>(records[6].get());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->paletteOffset, 16);
    EXPECT_EQ(end->lastSize, 20);
}

TEST(designformats_emf_reader, damagedRecordsFailCleanly)
{
    // Makes a fresh file for each case, so damage from one never reaches the next. The polygon
    // takes 40 bytes from word 22 and the end record 20 bytes from word 32.
    auto file = [] {
        EmfBuilder f;
        f.header()
            .record(kEmrPolygon16, { 0, 0, 1, 1, 3, packed(0, 0), packed(1, 0), packed(1, 1) })
            .eof();
        return f;
    };
    struct Case {
        const char* what;
        int cutBytes;
        // Word 0 means that nothing is overwritten, which the cases that only shorten the data
        // use.
        size_t word;
        int32_t value;
    };
    // Cutting 20 bytes removes exactly the end record, and 22 reaches into the last point of the
    // polygon. Word 23 is the polygon's size and word 28 its point count. A fourth point would
    // still lie inside the data but outside the record, so the count has to be checked against the
    // record's own size.
    const Case cases[] = {
        { "truncated inside the polygon", 4 * 5 + 2, 0, 0 },
        { "missing end record", 20, 0, 0 },
        { "record size below eight", 0, 23, 4 },
        { "record size past the data", 0, 23, 4000 },
        { "point count past its own record", 0, 28, 4 },
        { "header size past the data", 0, 1, 4000 },
    };
    for (const Case& c : cases) {
        EmfBuilder f = file();
        if (c.word)
            f.words[c.word] = c.value;
        EMF emf;
        std::vector<std::unique_ptr<EMF_record>> records;
        EXPECT_FALSE(emf.ReadRecords(f.words.data(), f.length() - c.cutBytes, records)) << c.what;
    }
    // The records before a damaged one are kept.
    EmfBuilder f = file();
    std::vector<std::unique_ptr<EMF_record>> records;
    EMF emf;
    // Four bytes less damages only the end record, so the call fails with the polygon already in
    // the list.
    EXPECT_FALSE(emf.ReadRecords(f.words.data(), f.length() - 4, records));
    EXPECT_EQ(records.size(), 1u);
}
