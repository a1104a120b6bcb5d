/*
 * Declares the records for the weed, layer, nesting, spelling and photoscan sections. They share
 * one pair of methods by convention, not through a virtual base, which lets Scene load them
 * through a generic helper.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/ScenePage.h"

// The optional sections after a design's shape list. Kept and written back; nothing interprets them.

struct Scene_weed {
    bool flag { false };
    bool flag2 { false };
    std::string text;
    int32_t value { 0 };
    Node_quad quad;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct Scene_layer_state {
    std::string text1;
    std::string text2;
    bool flag1 { false };
    bool flag2 { false };
    bool flag3 { false };
    // Matches what the reader puts here when the record ends before this field.
    int32_t value { 1 };

    void SaveToStream(char* buffer, int& position, int& size) const;
    // The limit is a non-const reference, so callers must pass a variable, not a literal or an
    // expression.
    void OpenFromStream(DesignReader& in, int& position, int& limit);
    bool operator==(const Scene_layer_state&) const = default;
};

struct Scene_layers {
    int32_t value { 0 };
    bool flag { false };
    // Keyed by layer name, so a name can occur once.
    std::map<std::string, Scene_layer_state> layers;
    bool flag2 { false };

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

struct Scene_layer_list {
    int32_t value { 0 };
    // Loading appends here, and order and duplicates are kept.
    std::vector<std::string> names;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int& limit);
};

struct Scene_layer_info {
    std::vector<Scene_layer_list> lists;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

// Sections with no members of their own: each record is skipped by its length.
struct Scene_emptySection {
    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};
// Separate types give each section its own member in Scene while the base supplies the reading and
// writing.
struct Scene_nesting : Scene_emptySection {};
struct Scene_spelling : Scene_emptySection {};
struct Scene_photoscan : Scene_emptySection {};
