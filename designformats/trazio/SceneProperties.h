/*
 * Declares the document properties and the media record they own by value. Both start out with
 * usable defaults, so an object can be saved without being read first.
 */
#pragma once

#include <cstdint>
#include <string>

#include "designformats/trazio/DesignStream.h"

// The cutting media of a design.
struct MediaType {
    std::string name;
    std::string qualifier;
    std::string identifier;
    std::string description;
    std::string tool;
    bool flag7 { true };
    bool flag8 { false };
    bool flag9 { false };
    int32_t value10 { 10 };
    int32_t value11 { 10 };
    bool flag12 { false };
    std::string toolType;
    float toolDepthFactor { 0.1f };

    // The strings have no in-class default and get theirs from setDefaults, so a new string member
    // needs a line there.
    MediaType() { setDefaults(); }
    void setDefaults();

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);

private:
    // Run during reading, before the stored tool type and depth, which override it.
    void deriveTool();
};

// The document properties of a design.
class Scene_properties {
public:
    bool flag { false };
    MediaType media;
    bool flag5 { false };
    bool flag6 { false };
    bool flag7 { false };
    bool flag8 { true };
    std::string value10;
    std::string value11 { "default" };
    std::string documentName { "Untitled-1" };
    bool flag14 { false };
    float value15 { 10.0f };
    int32_t value16 { 0 };
    bool flag17 { false };
    std::string identifier;
    int32_t value19 { 2 };

    void setDefaults();

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);

private:
    // Prepares the optional fields for reading; media and flag are not touched.
    void resetForReading();
};
