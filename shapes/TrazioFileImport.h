#pragma once

#include <string>
#include <vector>

#include "core/CIwFVec3.h"
#include "core/file_types.h"
#include "geometry2d/BezierPath.h"
#include "geometry2d/LinearContour.h"

class IShapeScene;

// Turns a 2D design file (a cutting design, a GST plotter file or an SVG drawing) into one of the
// printable products in a scene. Holds no state; callers use a temporary object.
class TrazioFileImport {
public:
    enum SFTYPE : int {
        SF_EXTRUDE = 1,
        SF_COOKIECUTTER = 2,
        SF_JEWELBOX = 3,
        SF_STENCIL = 4,
        SF_NONE = 5,
        SF_STENCILBOX = 6,
        SF_EMBOSS = 7,
    };
    // The placing vector every caller of import passes (the import itself does not read it).
    static constexpr CIwFVec3 kDesignOffset { 2.0f, 5.0f, 0.0f };

    // The kind for a type word, ignoring case; a null pointer or any other word is the plain extrusion.
    static SFTYPE stringToSFType(const char* word);

    // The message of a drawing refused because it is too complex to make a solid from (sound, but
    // beyond what the reader or the tessellator takes in bounded time).
    static constexpr const char* kTooComplexKey = "DesignTooComplex";
    // The message of a drawing that was read but whose shapes give the product nothing to stand on
    // (they enclose no area, or too little for the product).
    static constexpr const char* kNoSolidKey = "DesignGivesNoSolid";

    // True when the file gave paths and the product was made (or the kind makes none). False, with
    // nothing added, when the file cannot be read, gives no paths or its paths give no solid; also
    // false after the scene has shown "NoMemory". After a false answer the callers show
    // messageKey(fileType): "DesignTooComplex" for a refused drawing, "DesignGivesNoSolid" for one
    // whose shapes gave no solid, else "CantOpenSVGFile" for
    // SVG files and "CantOpenTrazioFile" otherwise. `unusedVector` and `unusedValue` are not read.
    bool import(SFTYPE kind, IShapeScene* scene, file_types::FileType fileType, std::string path,
                CIwFVec3 unusedVector, unsigned int unusedValue, CIwFVec3 limit, bool rescale, bool stack,
                bool place);
    // The message key that tells the user why the last import or conversion gave no solid.
    const char* messageKey(file_types::FileType fileType) const;
    // Reads a cutting-design or GST file into paths; false when it cannot be opened or parsed.
    bool importTrazioFile(std::string path, std::vector<BezierPath>& paths);
    // Builds the product of the kind from the paths; see import for the answer. Kind 2 mirrors the
    // caller's paths in x in place.
    bool convertBeziers(SFTYPE kind, IShapeScene* scene, std::vector<BezierPath>& paths, CIwFVec3 limit,
                        bool rescale, bool stack, bool place);

    // Bevels and strokes. Nothing of the import uses them yet; they append to the caller's lists.

    // Appends the triangles (and one normal per corner) of a bevel rising by `height` from
    // `baseHeight` over `width` inward of the contour (closed sub-contours one after another, each
    // repeating its first point; the inside on the right of the walk, so clockwise outlines). A
    // profile of two or more points shapes the cross-section; it is moved so that its box starts
    // at the origin. A width of 0 or less does nothing. The vectors and the first float are not read.
    static void createBevel(const std::vector<CIwFVec2>& contour, std::vector<CIwFVec3>* positions,
                            std::vector<CIwFVec3>* normals, CIwFVec3 unusedA, CIwFVec3 unusedB, float width,
                            float height, LinearContour& profile, float& unusedValue, float& baseHeight);
    // One step of a profiled bevel between the columns a (ridgeA to edgeA) and b: the profile runs
    // from the ridge (x 0) to the edge (x its width), its top at the ridge height.
    static void createBevelStrip(CIwFVec3 ridgeA, CIwFVec3 ridgeB, CIwFVec3 edgeA, CIwFVec3 edgeB,
                                 LinearContour& profile, std::vector<CIwFVec3>* positions,
                                 std::vector<CIwFVec3>* normals);
    // The vector of length w from a towards b; zero when the points coincide.
    static CIwFVec2 calcDeltas(CIwFVec2 a, CIwFVec2 b, float w);
    // Appends the cap at a facing towards b (flat x, y list): kind 0 butt, 1 square, 2 round; the
    // cap runs from the right side of the direction to its left side. Other kinds append nothing.
    static void createCap(std::vector<float>& points, CIwFVec2 a, CIwFVec2 b, float w, int kind);
    // Strokes the polyline (flat x, y list) `width` to each side and appends the cleaned
    // counter-clockwise outline(s) of at least 5 square units; an open line gets caps of the kind at
    // both ends, a closed one becomes a ring whose hole follows as a clockwise outline.
    static void thickContour(const std::vector<float>& polyline, std::vector<std::vector<float>>& outlines,
                             bool closed, float width, int capKind);

private:
    // Set when the drawing was refused as too complex; the import is otherwise stateless.
    bool m_tooComplex = false;
    // Set when the drawing's paths gave the product no solid.
    bool m_noSolid = false;
};
