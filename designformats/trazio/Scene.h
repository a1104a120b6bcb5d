/*
 * Holds a design document in memory, one member per section, beside flags that tell which sections
 * are present. Loading fills members and flags from a stream, and saving consults the flags.
 */
#pragma once

#include <cstdint>
#include <string>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/SceneLayers.h"
#include "designformats/trazio/ScenePage.h"
#include "designformats/trazio/SceneProperties.h"
#include "designformats/trazio/SceneTransform.h"
#include "designformats/trazio/Shape.h"

class PointAction;

struct Scene_grid {
    float value1 { 0.0f };
    int32_t value2 { 0 };
    int32_t value3 { 0 };
    bool flag1 { false };
    bool flag2 { false };
    std::string text;
    scolor colour;

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

// The content of a design document: page settings, view, properties and the shape tree.
class Scene {
public:
    // The flags start true, so a newly built scene writes its grid, page, transform and properties
    // without further setup.
    bool hasGrid { true };
    bool hasPage { true };
    bool hasTransform { true };
    bool hasProperties { true };
    bool hasShapes { true };
    bool hasWeed { true };
    bool hasLayers { true };
    bool hasLayerInfo { true };
    bool hasShape { true };
    bool hasNesting { true };
    bool hasSpelling { true };
    bool hasPhotoscan { true };

    Scene_grid grid;
    Scene_page page;
    Scene_transform transform;
    Scene_properties properties;
    ShapeA shapes;
    Scene_weed weed;
    Scene_layers layers;
    Scene_layer_info layerInfo;
    Scene_nesting nesting;
    Scene_spelling spelling;
    Scene_photoscan photoscan;
    // In the stream this comes between layerInfo and nesting, not last as here.
    Shape shape;

    void draw_gl(PointAction& visitor);

    // The version reaches the page alone, which writes more fields from 5 on.
    void SaveToStream(char* buffer, int& position, int& size, int version) const;
    // Length and version are ignored; the extent comes from the record itself.
    void OpenFromStream(DesignReader& in, int& position, int length, int version);
};
