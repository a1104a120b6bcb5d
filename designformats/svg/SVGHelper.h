#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designformats/svg/SVGItem.h"
#include "designformats/svg/SVGTagScanner.h"
#include "geometry2d/BezierPath.h"

// Reads one SVG file into Bezier paths for the 2D import: one path per shape item (one per
// subpath of a path element) in document order, in user units with y pointing down, plus one path
// without contours after every group that received items. Consumers must therefore accept empty
// paths.
//
// A tag scanner, not an XML parser: it knows circle, ellipse, line, path, polygon, polyline, rect,
// g, use and defs and the six transform kinds; styles, fill rules, text, prefixed tags and units
// are ignored, and a nested <svg> ends the reading. A file that cannot be read, is cut short or
// holds nothing drawable gives no paths, and errorKey() names the message to show.
class SVGHelper {
public:
    static constexpr const char* kErrorKey = "CantOpenSVGFile";
    // A drawing of more shapes than the reader takes is sound but too complex to make a solid from.
    static constexpr const char* kTooComplexKey = "DesignTooComplex";

    // SVG text held in memory rather than in a file.
    struct Text {
        std::string svg;
    };

    explicit SVGHelper(const std::string& path);
    explicit SVGHelper(Text text);
    ~SVGHelper();
    SVGHelper(const SVGHelper&) = delete;
    SVGHelper& operator=(const SVGHelper&) = delete;

    // Appends the paths to `out`. Appends nothing for a damaged file, even when some of its
    // elements could be read: a design cut short is not what the user meant to import.
    void parse(std::vector<BezierPath>& out);

    // kErrorKey after a parse that appended nothing (kTooComplexKey when the drawing held more
    // shapes than the reader takes); empty otherwise.
    const std::string& errorKey() const { return m_errorKey; }

private:
    struct Definition {
        std::string commandType;
        SVGAttributes attributes;
    };
    struct TransformEntry {
        std::string name;
        std::vector<float> values;
    };

    void load(std::string text);
    void viewBox(const SVGAttributes& rootAttributes);
    bool readTags();
    void parsingCommand(const SVGTag& tag);
    std::unique_ptr<SVGItem> shapeInitilisation(int code) const;
    void define(const std::string& commandType, const SVGAttributes& tagAttributes);
    void use(const SVGAttributes& useAttributes);
    SVGItem* convertToBezier(std::unique_ptr<SVGItem> item);
    void addItem(std::unique_ptr<SVGItem> item);
    void findTransformations(const std::string& transform);
    void prepareMatrix(SVGmatrix& m) const;
    void boxCheck(SVGItem& item) const;
    void convertToRelative(std::list<std::unique_ptr<SVGItem>>& items);
    BezierPath outputBeziers(const std::list<std::unique_ptr<SVGItem>>& items, std::vector<BezierPath>& out);
    void fail(const char* why);

    SVGContainer root;
    bool boxCheckEnabled { true };
    SVGItem* currentContainer { &root };
    int defsDepth { 0 };
    std::unique_ptr<SVGTagScanner> scanner;
    std::list<TransformEntry> transformList;
    SVGAttributes attributes;
    std::vector<Definition> definitions;
    std::multimap<std::string, std::size_t> definitionIds;  // id to index in definitions, for "use"
    std::map<std::string, int> tagCodes;
    std::map<std::string, int> transformCodes;

    bool m_rootFound { false };
    bool m_failed { false };
    bool m_tooComplex { false };
    bool m_parsed { false };
    int m_groupDepth { 0 };
    std::size_t m_itemCount { 0 };
    std::string m_errorKey;
};
