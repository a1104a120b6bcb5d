#include "shapes/LithophaneImport.h"

#include <memory>

#include <SDL.h>

#include "core/LongWork.h"
#include "core/bbox3d.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "shapes/IShapeScene.h"
#include "shapes/SR3Dshapes.h"

namespace {

float tubeArc(LithophaneImport::LITYPE kind)
{
    switch (kind) {
    case LithophaneImport::LI_TUBE: return 6.2831855f;
    case LithophaneImport::LI_HALFTUBE: return 3.1415927f;
    case LithophaneImport::LI_THIRDTUBE: return 2.0941856f;
    case LithophaneImport::LI_QUARTERTUBE: return 1.5707964f;
    default: return 0.0f;
    }
}

}  // namespace

void LithophaneImport::compositeOverWhite(unsigned char* texels, unsigned long long byteSize)
{
    if (!texels)
        return;
    for (unsigned long long at = 0; at + 4 <= byteSize; at += 4) {
        const unsigned a = texels[at + 3];
        for (int k = 0; k < 3; ++k)
            texels[at + k] = static_cast<unsigned char>((texels[at + k] * a + 255 * (255 - a)) / 255);
    }
}

bool LithophaneImport::import(LITYPE kind, IShapeScene* scene, std::string path, unsigned int, CIwFVec3, bool fit)
{
    SDL_Log("*** Importing Lithophane ... ***");
    if (!scene)
        return false;
    const unsigned int colour = scene->currentColour();
    CIwMaterial* material = scene->displayMaterial();
    auto texture = std::make_shared<CIwTexture>();
    CIwTexture* previous = material ? material->GetTexture() : nullptr;
    // The texture loader takes PNG and JPEG only and reports any other file, like an unreadable
    // one, as "Load image error" through the graphics layer's alert sink.
    if (!SR3Dshapes::loadTexture(material, texture.get(), path.c_str()))
        return false;
    // The display material now points at this texture: it lives with the scene from here on, and
    // is handed back only when the import fails and the material is restored.
    const auto giveUp = [&](const char* why) {
        SDL_Log("Lithophane import: %s: %s", why, path.c_str());
        material->SetTexture(previous);
        return false;
    };

    // Transparent parts of the picture count as white paper, so the same photograph gives the
    // same lithophane with or without an alpha channel.
    if (texture->HasAlpha() && texture->GetByteSize() != 0)
        compositeOverWhite(texture->GetTexelData(), texture->GetByteSize());

    const unsigned int w = texture->GetWidth();
    const unsigned int h = texture->GetHeight();
    float sx = float(w) / 10;
    float sz = float(h) / 10;
    if (fit) {
        bbox3d box;
        box.update(CIwFVec3 { -sx / 2, 0, -sz / 2 });
        box.update(CIwFVec3 { sx / 2, 3, sz / 2 });
        const float f = scene->calcScalingFactor(box);
        sx *= f;
        sz *= f;
    }
    const float arc = tubeArc(kind);
    if (kind != LI_FLAT && kind != LI_ELEVATION && arc == 0.0f) {
        scene->keepTexture(texture);
        return true;
    }
    // The generators take 16-bit row pitches.
    if (texture->GetPitch() > 0xffff)
        return giveUp("the image is too wide");

    // The solid is made on a worker from the texels, which nothing changes from here on; the
    // texture is held by the work so that a cancelled run still reads live pixels.
    struct Job {
        SR3Dmesh mesh;
    };
    auto job = std::make_shared<Job>();
    const std::string title = "workMakingSolid";  // the progress shows its translation
    const std::string subject = path.substr(path.find_last_of('/') + 1);
    const bool finished = LongWork::run(title, subject, [job, texture, kind, colour, sx, sz, arc](LongWork::State&) {
        unsigned char* texels = texture->GetTexelData();
        const unsigned int w = texture->GetWidth();
        const unsigned int h = texture->GetHeight();
        const auto pitch = static_cast<unsigned short>(texture->GetPitch());
        const unsigned short depth = texture->GetBytesPerPixel();
        if (kind == LI_FLAT)
            job->mesh = SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_FLAT, texels, w, h, pitch, depth, { 0, 0, 0 },
                                              { sx, 3, sz }, colour, 0.7f, true);
        else if (kind == LI_ELEVATION)
            job->mesh = SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_RELIEF, texels, w, h, pitch, depth, { 0, 0, 0 },
                                              { sx, 15, sz }, colour, 3.0f, false);
        else
            job->mesh = SR3Dshapes::imageMeshTube(SR3Dmesh::ID_IMAGE_TUBE, texels, w, h, pitch, depth, { 0, 0, 0 },
                                                  40.0f, 3.0f, arc, colour, 0.7f, true);
    });
    if (!finished) {
        wasCancelled = true;
        return giveUp("cancelled");
    }
    SR3Dmesh mesh = std::move(job->mesh);
    if (mesh.drawCount == 0)
        return giveUp("the image is too thin for a solid");

    SR3DmeshPool* pool = scene->meshPool();
    const auto first = static_cast<unsigned int>(pool->meshList.size());
    // Into the pool through its gate, which checks the mesh's structure on the way in.
    if (!pool->appendMesh(std::move(mesh)))
        return giveUp("the mesh could not be added");
    if (!scene->appendModels(pool, first, false, false, true)) {
        pool->meshList.resize(first);
        return giveUp("the model could not be added");
    }
    scene->keepTexture(texture);
    return true;
}
