#include "shapes/TrazioFileImport.h"

#include <SDL.h>

#include "designformats/svg/SVGHelper.h"
#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/TrazioFile.h"
#include "shapes/ExtrudeProducts.h"
#include "shapes/IShapeScene.h"

namespace {

constexpr float kExtrudeHeight = 2.0f;
constexpr float kTolerance = 0.1f;

}  // namespace

TrazioFileImport::SFTYPE TrazioFileImport::stringToSFType(const char* word)
{
    if (!word)
        return SF_EXTRUDE;
    const struct {
        const char* word;
        SFTYPE kind;
    } words[] = { { "cookiecutter", SF_COOKIECUTTER },
                  { "jewelbox", SF_JEWELBOX },
                  { "stencil", SF_STENCIL },
                  { "stencilbox", SF_STENCILBOX },
                  { "emboss", SF_EMBOSS } };
    for (const auto& w : words) {
        if (SDL_strcasecmp(word, w.word) == 0)
            return w.kind;
    }
    return SF_EXTRUDE;
}

bool TrazioFileImport::import(SFTYPE kind, IShapeScene* scene, file_types::FileType fileType, std::string path,
                              CIwFVec3, unsigned int, CIwFVec3 limit, bool rescale, bool stack, bool place)
{
    SDL_Log("*** Importing TrazioFile ... ***");
    m_tooComplex = false;
    m_noSolid = false;
    // The design's paths.
    std::vector<BezierPath> paths;
    // Every type but SVG goes to the design reader, which tells a GST file by its header.
    if (fileType == file_types::FT_SVG) {
        SVGHelper reader(path);
        reader.parse(paths);
        m_tooComplex = reader.errorKey() == SVGHelper::kTooComplexKey;
    } else if (!importTrazioFile(path, paths)) {
        return false;
    }
    // A file without paths makes nothing.
    if (paths.empty())
        return false;
    // The paths become the product asked for.
    return convertBeziers(kind, scene, paths, limit, rescale, stack, place);
}

const char* TrazioFileImport::messageKey(file_types::FileType fileType) const
{
    if (m_tooComplex)
        return kTooComplexKey;
    if (m_noSolid)
        return kNoSolidKey;
    return fileType == file_types::FT_SVG ? "CantOpenSVGFile" : "CantOpenTrazioFile";
}

bool TrazioFileImport::importTrazioFile(std::string path, std::vector<BezierPath>& paths)
{
    // The document; one that does not open makes nothing.
    TrazioFile document;
    if (!document.OpenFromFile(path.c_str()))
        return false;
    // A visitor that collects every path the document draws.
    PointAction visitor;
    visitor.reset(true);
    visitor.action = kActionCollectAll;
    visitor.output = &paths;
    // Drawing the document's scene hands the visitor its paths.
    document.scene().draw_gl(visitor);
    visitor.output = nullptr;
    return true;
}

bool TrazioFileImport::convertBeziers(SFTYPE kind, IShapeScene* scene, std::vector<BezierPath>& paths,
                                      CIwFVec3 limit, bool rescale, bool stack, bool place)
{
    SDL_Log("*** Converting TrazioFile ... ***");
    m_tooComplex = false;
    m_noSolid = false;
    if (!scene)
        return false;
    // New meshes start at the pool's present end, in the scene's colour.
    const unsigned int colour = scene->currentColour();
    SR3DmeshPool* pool = scene->meshPool();
    const unsigned int first = unsigned(pool->meshList.size());
    // Each kind of product has its builder; cutters and stencils only write meshes, grouped by the scene below.
    extrude::ProductResult result = extrude::ProductResult::Built;
    bool poolOnly = false;
    switch (kind) {
    case SF_EXTRUDE:
        result = extrude::create(scene, paths, kExtrudeHeight, colour, rescale, limit, kTolerance);
        break;
    case SF_COOKIECUTTER:
        for (BezierPath& p : paths)
            p.flip({ -1, 1 });
        result = extrude::createCookieCutter(pool, paths, colour, rescale, limit);
        poolOnly = true;
        break;
    case SF_JEWELBOX:
        result = extrude::createJewelleryBox(scene, paths, kExtrudeHeight, colour, rescale, limit, true, kTolerance);
        break;
    case SF_STENCIL:
        result = extrude::createStencil(pool, paths, colour, rescale, limit, true, kTolerance);
        poolOnly = true;
        break;
    case SF_STENCILBOX:
        result = extrude::createStencilBox(scene, paths, colour, rescale, limit, kTolerance);
        break;
    case SF_EMBOSS:
        result = extrude::createPendant(scene, paths, colour, rescale, limit, kTolerance);
        break;
    default:
        return true;
    }
    // A builder that stopped half-way leaves meshes no model refers to: they go again.
    if (result != extrude::ProductResult::Built && pool->meshList.size() > first)
        pool->meshList.resize(first);
    switch (result) {
    case extrude::ProductResult::Empty:
        SDL_Log("The design gives no solid");
        m_noSolid = true;
        return false;
    case extrude::ProductResult::NoMemory:
        SDL_Log("Not enough memory for the design's solid");
        scene->showMessage("NoMemory");
        return false;
    case extrude::ProductResult::TooComplex:
        SDL_Log("The design is too complex to build a solid from");
        m_tooComplex = true;
        return false;
    case extrude::ProductResult::Built:
        break;
    }
    // The scene shows "NoMemory" itself when it cannot take the model.
    if (poolOnly)
        return scene->appendModels(pool, first, stack, place, true);
    return true;
}
