#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CIwFVec3.h"
#include "printing/GCODEModelsContainer.h"
#include "printing/GCODEMoveWords.h"
#include "printing/GCODEReadingWorkers.h"

// One reading pass over one G-code file into preview geometry: every printing move becomes
// a strand, a thin triangular prism along the move coloured by its feed rate.
class GCODEReader {
public:
    explicit GCODEReader(std::shared_ptr<GCODEModelsContainer> container);
    GCODEReader(const GCODEReader&) = delete;
    GCODEReader& operator=(const GCODEReader&) = delete;

    void readGCODEFile(const char* path);
    void processGCODEData();

    void G0pretty(unsigned);
    void G0(unsigned unused) { G0pretty(unused); }
    void G21() { unitScale = 1.0f; }
    void G28();
    void G90() { relativeMode = false; }
    void G91() { relativeMode = true; }
    void G92();
    static void updateSpeed(float speed);

    std::shared_ptr<GCODEModelsContainer> models;
    float unitScale = 1.0f;
    bool relativeMode = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> input { nullptr, &std::fclose };
    // The line being handled, without its comment.
    std::string_view currentLine;
    // Millimetres per minute; nothing moves in time until the first F word.
    float feedRate = 0.0f;
    std::uint32_t chunkVertexCount = 0;
    CIwFVec3 previousPosition;
    CIwFVec3 currentPosition;

    // Builds the strand of one printing move at the end of chunk.
    static void addStrand(GCODEModel& chunk, const GCODEStrandMove& move);

private:
    static constexpr std::size_t kBlockSize = 1 << 20;
    // The size of the first read: a block, or the rest of a smaller file and one byte more.
    static std::size_t firstBlockSize(std::FILE* file);

    std::int32_t readHere(GCODEReadBuffer& block, std::size_t got);
    std::int32_t readWithWorkers(GCODEReadBuffer first);
    void handleLine(std::string_view line);
    void applyMove(const GCODEMoveWords& words);
    void finishMove(bool prints);
    void appendStrand(const CIwFVec3& from, const CIwFVec3& to);

    // The worker threads reading with this one while a large file is read; null otherwise.
    GCODEReadingWorkers* workers = nullptr;
};

// Coordinate parsers; true when the line held X or Y.
bool XYZabs(std::string_view line, CIwFVec3& position);
bool XYZrel(std::string_view line, CIwFVec3& position);
bool XYZabsO(std::string_view line, CIwFVec3& position);

float calculateMagnitude(const CIwFVec3& a);
float innerProduct(const CIwFVec3& a, const CIwFVec3& b);
CIwFVec3 crossProduct(const CIwFVec3& a, const CIwFVec3& b);
CIwFVec3 unitNormal(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c);
CIwFVec3 averageOfTwoNormals(const CIwFVec3& a, const CIwFVec3& b);
