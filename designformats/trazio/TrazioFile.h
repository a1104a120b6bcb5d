#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "designformats/trazio/Scene.h"

class PointAction;

void writeFooter(char* buffer, int& position);

// A 2D cutting design (.trazio, .trazio3) or an imported GST plotter file: the header of the
// file it came from and its scene with the shape tree.
class TrazioFile {
public:
    // Failure codes left in the position by OpenFromStream.
    enum : int { kBadHeader = -1, kBadVersion3 = -2, kTruncated = -3, kDamaged = -4 };

    TrazioFile() = default;

    const std::string& header() const { return m_header; }
    Scene& scene() { return m_scene; }
    bool loaded() const { return m_loaded; }
    int endPosition() const { return m_endPosition; }
    int version() const { return m_version; }

    // True for a design or GST file of at least 16 bytes; keeps its first 13 bytes as the header.
    bool identify(const char* path);
    static bool ExtractThumbnail(const std::vector<char>& file, std::vector<char>& thumbnail);
    // False, and the error logged, when the file cannot be read or its content does not parse.
    bool OpenFromFile(const char* path);
    bool OpenFromStream(const char* data, int& position, int length, PointAction& visitor);
    void WatermarkUnapply(const char* data, int& position, int length);
    void WatermarkApply(char*, int&, int) {}

    // Written to a temporary file beside the target and renamed into place; false on failure.
    bool SaveToFile(const char* path);
    void SaveToStream(char* data, int& position, int& size, int version);

    void getBBox(PointAction& visitor);
    int shapeCount();

private:
    bool openVersion5(DesignReader& in, int& position, int length);
    void openGst(const char* data, int length, PointAction& visitor);
    void finishRead(int& position, PointAction& visitor);

    std::string m_header;
    Scene m_scene;
    bool m_loaded { false };
    int m_endPosition { 0 };
    int m_version { 0 };
};
