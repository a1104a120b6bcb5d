#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DesignReader;
class ShapeA;

// One tagged record of a GST plotter file. Payload values stay in the file data and are read
// through the stored offsets while the file is walked.
struct GST_bit {
    int32_t tag { 0 };
    int32_t kind { 0 };
    int32_t count { 0 };
    std::string text;
    int64_t payload[6] { 0, 0, 0, 0, 0, 0 };  // by kind 1 to 5
    int64_t block1105 { 0 };
    int64_t block4101 { 0 };
    int32_t bitmapWidth { 0 };
    int32_t bitmapHeight { 0 };
    int16_t bitsPerPixel { 0 };
    int32_t paletteEntries { 0 };
    int32_t pixelSize { 0 };
    int32_t rowBytes { 0 };
    int32_t length1105 { 0 };
    int32_t length4101 { 0 };

    // Reads one record at pos and moves past what fitted in the data.
    void Construct(DesignReader& in, int& pos, int length, int index);

    // Row bytes of a bitmap: whole bytes per row, padded to a multiple of 4.
    static int64_t bitmapRowBytes(int32_t width, int32_t bitsPerPixel);
};

// Reader of GST plotter files: line and polygon objects become polygon shapes; other object
// kinds are recognised and skipped. Coordinates are taken as they stand in the file.
class GSTfile {
public:
    std::string magic;
    int32_t headerValue { 0 };
    int32_t blockLength { 0 };
    std::vector<GST_bit> records;

    void Construct(const char* data, int& pos, int length, ShapeA& out);
    void render() {}

private:
    using Records = std::vector<GST_bit>;
    void walk(DesignReader& in, ShapeA& out);
    void processLine(Records& bits, int& index, DesignReader& in, int length, ShapeA& out);
    void processPolygon(Records& bits, int& index, DesignReader& in, int length, ShapeA& out);
    // Circles, splines, texts, rectangles, bitmaps, rounded rectangles and metafiles give no shape.
    void skipObject(Records& bits, int& index);
    static void addShape(const std::vector<std::pair<float, float>>& vertices, bool closed, ShapeA& out);
};
