#include "shapes/LithophaneImport.h"

#include <memory>

#include <SDL.h>

#include "core/LongWork.h"
#include "core/bbox3d.h"
#include "graphics/AlertSink.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/OutsideImage.h"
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

// A tube of the picture with the lithophane's wall (0.7 to 3 thick) outside the inner radius.
SR3Dmesh tubeOf(CIwTexture& texture, float arc, unsigned int colour, float radius)
{
    return SR3Dshapes::imageMeshTube(SR3Dmesh::ID_IMAGE_TUBE, texture.GetTexelData(), texture.GetWidth(), texture.GetHeight(),
                                     static_cast<unsigned short>(texture.GetPitch()), texture.GetBytesPerPixel(), { 0, 0, 0 },
                                     radius, 3.0f, arc, colour, 0.7f, true);
}

// The factor that fits a mesh's box on the bed.
float fitOf(const IShapeScene::BoxFitter& fitter, const SR3Dmesh& mesh)
{
    bbox3d box = mesh.box;
    return fitter(box);
}

}  // namespace

void LithophaneImport::whenTooLarge(TooLarge action, std::function<bool()> ask)
{
    tooLarge = action;
    askResize = std::move(ask);
}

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
    wasCancelled = false;
    if (!scene)
        return false;
    CIwMaterial* material = scene->displayMaterial();
    if (!material)
        return false;
    const unsigned int colour = scene->currentColour();
    const float arc = tubeArc(kind);
    const bool builds = kind == LI_FLAT || kind == LI_ELEVATION || arc != 0.0f;
    // The bed's size is copied now: the work fits the picture on it once it knows its size.
    const IShapeScene::BoxFitter fitter = fit ? scene->boxFitter() : IShapeScene::BoxFitter();

    // The picture is decoded and the solid made on a worker. The work owns everything it writes
    // (the texture and the job), so that a cancelled run may finish in the background harmlessly;
    // nothing of the scene or its display material changes until it has ended.
    struct Job {
        SR3Dmesh mesh;
        // Why the picture gave nothing; empty once it was decoded.
        std::string loadError { "The image could not be decoded" };
        const char* refusal = nullptr;
        // The factor that fits the tube on the bed; 1 when it fits or is not fitted.
        float tubeFit { 1.0f };
    };
    auto job = std::make_shared<Job>();
    auto texture = std::make_shared<CIwTexture>();
    const std::string title = "workMakingSolid";  // the progress shows its translation
    const std::string subject = path.substr(path.find_last_of('/') + 1);
    const bool finished = LongWork::run(title, subject, [job, texture, path, kind, colour, arc, builds,
                                                         fitter](LongWork::State& state) {
        // Only PNG and JPEG of a bounded size are decoded.
        if (!gfx::loadOutsideTexture(path, *texture, job->loadError))
            return;
        // Transparent parts of the picture count as white paper, so the same photograph gives the
        // same lithophane with or without an alpha channel.
        if (texture->HasAlpha() && texture->GetByteSize() != 0)
            compositeOverWhite(texture->GetTexelData(), texture->GetByteSize());
        if (!builds || state.cancelRequested)
            return;
        // The generators take 16-bit row pitches.
        if (texture->GetPitch() > 0xffff) {
            job->refusal = "the image is too wide";
            return;
        }
        unsigned char* texels = texture->GetTexelData();
        const unsigned int w = texture->GetWidth();
        const unsigned int h = texture->GetHeight();
        float sx = float(w) / 10;
        float sz = float(h) / 10;
        if (fitter) {
            bbox3d box;
            box.update(CIwFVec3 { -sx / 2, 0, -sz / 2 });
            box.update(CIwFVec3 { sx / 2, 3, sz / 2 });
            const float f = fitter(box);
            sx *= f;
            sz *= f;
        }
        const auto pitch = static_cast<unsigned short>(texture->GetPitch());
        const unsigned short depth = texture->GetBytesPerPixel();
        if (kind == LI_FLAT)
            job->mesh = SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_FLAT, texels, w, h, pitch, depth, { 0, 0, 0 },
                                              { sx, 3, sz }, colour, 0.7f, true);
        else if (kind == LI_ELEVATION)
            job->mesh = SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_RELIEF, texels, w, h, pitch, depth, { 0, 0, 0 },
                                              { sx, 15, sz }, colour, 3.0f, false);
        else {
            job->mesh = tubeOf(*texture, arc, colour, kTubeRadius);
            // Its height follows the picture's shape: a square photograph makes a full tube 251
            // tall, more than many printers build.
            if (fitter)
                job->tubeFit = fitOf(fitter, job->mesh);
        }
    });
    if (!finished) {
        // Cancelled: the scene and its material are as they were, and nothing is to be said.
        wasCancelled = true;
        SDL_Log("Lithophane import: cancelled: %s", path.c_str());
        return false;
    }
    if (!job->loadError.empty()) {
        // An unreadable picture, or one that is neither PNG nor JPEG, is reported as the texture
        // loader reports it.
        gfx::AlertSink::show(gfx::AlertKind::Information, "Load image error", job->loadError);
        return false;
    }
    const auto giveUp = [&](const char* why) {
        SDL_Log("Lithophane import: %s: %s", why, path.c_str());
        return false;
    };
    if (job->refusal)
        return giveUp(job->refusal);
    if (builds && job->mesh.drawCount == 0)
        return giveUp("the image is too thin for a solid");

    // A tube larger than the bed, as the preferences say: kept, scaled down, or asked about.
    if (job->tubeFit < 1.0f && tooLarge != TooLarge::Keep) {
        const bool resize = tooLarge == TooLarge::Resize || (askResize && askResize());
        SDL_Log("Lithophane import: the tube is %.0f%% larger than the bed: %s", (1.0f / job->tubeFit - 1.0f) * 100.0f,
                resize ? "made smaller" : "kept");
        if (resize && !LongWork::run(title, subject, [job, texture, arc, colour, fitter](LongWork::State& state) {
                // The radius shrinks with the fit: the height follows it exactly, and the wall,
                // which keeps its thickness, leaves the footprint a little wider than the radius
                // says, so a few rounds make up for it. A hair under the fit keeps the rounding
                // from leaving it a hundredth of a millimetre too tall.
                float radius = kTubeRadius;
                for (int round = 0; round < 4 && job->tubeFit < 1.0f && !state.cancelRequested; ++round) {
                    radius *= job->tubeFit * 0.999f;
                    job->mesh = tubeOf(*texture, arc, colour, radius);
                    job->tubeFit = fitOf(fitter, job->mesh);
                }
            })) {
            wasCancelled = true;
            SDL_Log("Lithophane import: cancelled: %s", path.c_str());
            return false;
        }
        if (job->mesh.drawCount == 0)
            return giveUp("the image is too thin for a solid");
    }

    CIwTexture* previous = material->GetTexture();
    // The texture goes to the GL, on this thread where the context is, and the scene shows it.
    texture->Upload();
    material->SetTexture(texture.get());
    if (!builds) {
        scene->keepTexture(texture);
        return true;
    }
    SR3DmeshPool* pool = scene->meshPool();
    const auto first = static_cast<unsigned int>(pool->meshList.size());
    // Into the pool through its gate, which checks the mesh's structure on the way in.
    if (!pool->appendMesh(std::move(job->mesh))) {
        material->SetTexture(previous);
        return giveUp("the mesh could not be added");
    }
    if (!scene->appendModels(pool, first, false, false, true)) {
        pool->meshList.resize(first);
        material->SetTexture(previous);
        return giveUp("the model could not be added");
    }
    scene->keepTexture(texture);
    return true;
}
