#pragma once

#include <string>
#include <vector>

#include "core/CIwFVec3.h"
#include "core/file_types.h"
#include "geometry2d/BezierPath.h"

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

    // The kind for a type word, ignoring case; a null pointer or any other word is the plain extrusion.
    static SFTYPE stringToSFType(const char* word);

    // True when the file gave paths and the product was made (or the kind makes none). False, with
    // nothing added, when the file cannot be read, gives no paths or its paths give no solid; also
    // false after the scene has shown "NoMemory". The callers show "CantOpenSVGFile" for SVG files
    // and "CantOpenTrazioFile" otherwise. `unusedVector` and `unusedValue` are not read.
    bool import(SFTYPE kind, IShapeScene* scene, file_types::FileType fileType, std::string path,
                CIwFVec3 unusedVector, unsigned int unusedValue, CIwFVec3 limit, bool rescale, bool stack,
                bool place);
    // Reads a cutting-design or GST file into paths; false when it cannot be opened or parsed.
    bool importTrazioFile(std::string path, std::vector<BezierPath>& paths);
    // Builds the product of the kind from the paths; see import for the answer. Kind 2 mirrors the
    // caller's paths in x in place.
    bool convertBeziers(SFTYPE kind, IShapeScene* scene, std::vector<BezierPath>& paths, CIwFVec3 limit,
                        bool rescale, bool stack, bool place);
};
