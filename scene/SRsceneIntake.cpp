// Models entering a scene: files read into the pool and wrapped into one new selected model, fitted
// to the bed and stood on it; single meshes, meshes from raw geometry, display-only placeholders,
// the backdrop of a model kit, and copy and paste. Every addition selects the new model and fits
// the edit box to it.
#include <exception>
#include <filesystem>
#include <system_error>

#include <SDL.h>

#include "core/LongWork.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "core/file_types.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "graphics/CIwMaterial.h"
#include "graphics/AlertSink.h"
#include "graphics/CIwTexture.h"
#include "graphics/OutsideImage.h"
#include "graphics/r3a.h"
#include "model/ModelFlags.h"
#include "model/BoxUtil.h"
#include "model/SR3Dmesh.h"
#include "scene/ISceneScreen.h"
#include "scene/MeshFileRead.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

namespace {

// Applies f to the pool meshes [first, last) that exist.
template<typename F>
void forMeshes(SR3DmeshPool* pool, unsigned first, unsigned last, F f)
{
    if (!pool)
        return;
    const size_t end = std::min<size_t>(last, pool->meshList.size());
    for (size_t i = first; i < end; ++i)
        f(pool->meshList[i]);
}

template<typename F>
void forSnapPoints(std::vector<snapPoint>& points, unsigned first, unsigned last, F f)
{
    const size_t end = std::min<size_t>(last, points.size());
    for (size_t i = first; i < end; ++i)
        f(points[i]);
}

// Asks whether to show what could not be read of a file; true for Yes. The question names the file.
bool askPartlyRead(const std::string& name)
{
    std::string text;
    if (!sui::Engine::translate(text, "y3d_errors_report"))
        text = "%1: y3d_errors_report";
    strutil::replaceAll(text, "%1", name);
    if (sui::Engine::running())
        return sui::engine().showMessageBox(50, text.c_str(), nullptr) == 2;
    const std::vector<gfx::AlertButton> buttons = { { 0, "Yes", true, false }, { 1, "No", false, true } };
    return gfx::AlertSink::show(gfx::AlertKind::Information, "", text, buttons) == 0;
}

// Why nothing of a scene file was read: the first fatal entry of its reader's report, as a text key.
std::string nothingReadReason(const std::vector<std::string>& errors)
{
    for (const std::string& error : errors)
        if (error.rfind("CRITICAL: ", 0) == 0)
            return error.substr(10);
    return "y3d_nothing_read";
}

}  // namespace

void SRscene::notifyObjectsChanged()
{
    // The view shows the models: their change is drawn, and what lies under the pointer may be
    // another model now.
    pickStale = true;
    ++modelChanges;
    if (sui::Engine::running())
        sui::engine().requestRedraw();
    if (screen)
        screen->notifyObjectsListChange();
}

namespace {

// What fitting a box on a scene's bed needs, copied out of the scene.
struct BedFit {
    bool present = false;
    bool round = false;
    float radius = 0.0f;
    CIwFVec3 size;
    float margin = 0.0f;

    float factor(const bbox3d& box) const
    {
        // Nothing to fit: an empty box would give a negative factor and a needless resize offer.
        if (boxutil::isEmpty(box) || !present)
            return 1.0f;
        const CIwFVec3 extent = box.max - box.min;
        float f;
        if (round) {
            f = box.radius > 0.0f ? (radius - margin) / box.radius : 1.0f;
        } else {
            const float depth = extent.z > 0.0f ? (size.y - 2 * margin) / extent.z : 1e30f;
            const float width = extent.x > 0.0f ? (size.x - 2 * margin) / extent.x : 1e30f;
            f = std::min(depth, width);
        }
        // The build height has no margin.
        const float h = extent.y > 0.0f ? size.z / extent.y : 1e30f;
        const float result = std::min(f, h);
        return result > 0.0f && result < 1e30f ? result : 1.0f;
    }
};

BedFit bedFitOf(const SRscene& scene)
{
    BedFit fit;
    if (!scene.grid)
        return fit;
    fit.present = true;
    fit.round = scene.grid->isRound();
    fit.radius = scene.grid->radius;
    fit.size = scene.grid->size;
    fit.margin = scene.bedMargin + (scene.screen ? scene.screen->getBrimWidth() : 0.0f);
    return fit;
}

}  // namespace

float SRscene::calcScalingFactor(bbox3d& box)
{
    return bedFitOf(*this).factor(box);
}

IShapeScene::BoxFitter SRscene::boxFitter()
{
    return [fit = bedFitOf(*this)](bbox3d& box) { return fit.factor(box); };
}

void SRscene::recentreMeshes(bbox3d& box, SR3DmeshPool* from, unsigned first, unsigned last,
                             std::vector<snapPoint>& points, unsigned snapFirst, unsigned snapLast, bool keepPosition)
{
    if (keepPosition || boxutil::isEmpty(box))
        return;
    // Centred on the origin in x and z, standing on y = 0.
    const CIwFVec3 d(-(box.min.x + box.max.x) / 2, -box.min.y, -(box.min.z + box.max.z) / 2);
    forMeshes(from, first, last, [&](SR3Dmesh& mesh) {
        mesh.translateVerts(d);
        mesh.box.translate(d);
    });
    box.translate(d);
    forSnapPoints(points, snapFirst, snapLast, [&](snapPoint& p) { p.frame.origin += d; });
}

void SRscene::resizeMeshes(bbox3d& box, SR3DmeshPool* from, unsigned first, unsigned last,
                           std::vector<snapPoint>& points, unsigned snapFirst, unsigned snapLast, float factor)
{
    if (factor == 1.0f || !(factor > 0.0f))
        return;
    const CIwFVec3 s(factor, factor, factor);
    forMeshes(from, first, last, [&](SR3Dmesh& mesh) {
        mesh.scaleVerts(s);
        mesh.box.scale(s);
    });
    box.scale(s);
    forSnapPoints(points, snapFirst, snapLast, [&](snapPoint& p) { p.frame.origin *= factor; });
}

void SRscene::tellMeshFileFailure(const meshfile::Failure& failure, const std::string& name)
{
    if (failure.empty())
        return;
    if (failure.key == "NoMemory")
        showErrorDialog("NoMemory");
    else
        showFileError(failure.key, name, failure.reason);
}

void SRscene::openOBJ(SR3DmeshPool* into, std::string folder, std::string name, std::vector<snapPoint>& points,
                      bbox3d& box, void (*progress)(void*, float), void* userData, void (*done)(void*),
                      bool singleMesh, bool)
{
    tellMeshFileFailure(meshfile::read(file_types::FT_OBJ, into, folder, name, createColour, singleMesh, points, box,
                                       progress, userData),
                        name);
    if (done)
        done(userData);
}

void SRscene::openSTL(SR3DmeshPool* into, std::string folder, std::string name, std::vector<snapPoint>& points,
                      bbox3d& box, void (*progress)(void*, float), void* userData, void (*done)(void*), bool, bool)
{
    tellMeshFileFailure(meshfile::read(file_types::FT_STL, into, folder, name, createColour, false, points, box,
                                       progress, userData),
                        name);
    if (done)
        done(userData);
}

void SRscene::openPLY(SR3DmeshPool* into, const std::string& folder, const std::string& name, bbox3d& box)
{
    std::vector<snapPoint> none;
    tellMeshFileFailure(meshfile::read(file_types::FT_PLY, into, folder, name, createColour, false, none, box), name);
}

void SRscene::open3MF(SR3DmeshPool* into, const std::string& folder, const std::string& name, bbox3d& box)
{
    std::vector<snapPoint> none;
    tellMeshFileFailure(meshfile::read(file_types::FT_3MF, into, folder, name, createColour, false, none, box), name);
}

void SRscene::openSingleOBJ(std::string folder, std::string name)
{
    if (!pool)
        return;
    const unsigned first = unsigned(pool->meshList.size());
    std::vector<snapPoint> points;
    bbox3d box;
    openOBJ(pool, folder, name, points, box, nullptr, nullptr, nullptr, true, false);
    const unsigned last = unsigned(pool->meshList.size());
    if (last <= first)
        return;
    recentreMeshes(box, pool, first, last, points, 0, unsigned(points.size()), false);
    importModelsToScene(pool, first, last, points, 0, unsigned(points.size()), 1.0f, false, false, false, false, true);
    undoHistory.logUndo(undoredo::CREATE, models);
}

bool SRscene::addSelectedModel(SR3DsceneModel& model)
{
    model.selected = 1;
    if (!models.append(model)) {
        showErrorDialog("NoMemory");
        return false;
    }
    editBoxSelectModel(models.models.back());
    return true;
}

void SRscene::addModel(const SR3Dmesh& mesh)
{
    if (!pool || mesh.indices.empty())
        return;
    if (!pool->appendMesh(mesh)) {
        showErrorDialog("NoMemory");
        return;
    }
    models.clearSelections();
    SR3DsceneModel model(unsigned(pool->meshList.size() - 1), pool);
    model.createFootPrint(pool);
    model.tabRef = sceneId;
    model.colour = lineColour;
    ModelFlags::setSingleMesh(model, true);
    if (!addSelectedModel(model))
        return;
    undoHistory.logUndo(undoredo::CREATE, models);
    notifyObjectsChanged();
}

void SRscene::createImageMesh(SR3DmeshPool*, const std::string& path)
{
    const ImageMeshResult made = makeImageMesh(path, createColour);
    if (made.mesh)
        addModel(*made.mesh);
}

SRscene::ImageMeshResult SRscene::makeImageMesh(const std::string& path, uint32_t colour)
{
    ImageMeshResult result;
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing))
        return result;
    // The work owns what it writes, so that a cancelled run may end in the background.
    struct Job {
        SR3Dmesh mesh;
        bool made = false;
        // Why the picture gave nothing; empty once it was decoded.
        std::string loadError { "The image could not be decoded" };
    };
    auto job = std::make_shared<Job>();
    const std::string subject = path.substr(path.find_last_of('/') + 1);
    const bool finished = LongWork::run("workMakingSolid", subject, [job, path, colour](LongWork::State& state) {
        // The pixels are needed only while the mesh is made; the texture goes when the work ends.
        CIwTexture texture;
        if (!gfx::loadOutsideTexture(path, texture, job->loadError))
            return;
        if (state.cancelRequested)
            return;
        // The generator takes 16-bit row pitches.
        if (texture.GetPitch() > 0xffff) {
            SDL_Log("Image relief: the image is too wide");
            return;
        }
        const unsigned width = texture.GetWidth();
        const unsigned height = texture.GetHeight();
        // A plate 0.7 thick under the picture, 3 at the darkest pixels.
        job->mesh = SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_FLAT, texture.GetTexelData(), width, height,
                                          static_cast<unsigned short>(texture.GetPitch()), texture.GetBytesPerPixel(),
                                          { 0, 0, 0 }, { float(width) / 10, 3.0f, float(height) / 10 }, colour, 0.7f,
                                          true);
        job->made = true;
    });
    if (!finished) {
        result.cancelled = true;
        return result;
    }
    if (!job->loadError.empty()) {
        gfx::AlertSink::show(gfx::AlertKind::Information, "Load image error", job->loadError);
        return result;
    }
    if (job->made)
        result.mesh = std::make_shared<SR3Dmesh>(std::move(job->mesh));
    return result;
}

SR3Dmesh SRscene::createMeshFrom(std::vector<CIwFVec3>& vertices, std::vector<CIwFVec3>& normals,
                                 std::vector<uint32_t>& indices, const SR3DsceneModel& source)
{
    // The colour of what the geometry was cut from.
    uint32_t colour = createColour;
    if (source.meshIndex >= 0 && pool && size_t(source.meshIndex) < pool->meshList.size())
        colour = pool->meshList[size_t(source.meshIndex)].material.ambient;
    else if (source.isText() && !source.children.empty() && pool && source.children[0].meshIndex >= 0
             && size_t(source.children[0].meshIndex) < pool->meshList.size())
        colour = pool->meshList[size_t(source.children[0].meshIndex)].material.ambient;
    // One mesh of that colour over the given geometry.
    SR3Dmesh mesh("SPLIT", SR3Dmesh::ID_FROM_VERTS, colour);
    mesh.indices = std::move(indices);
    mesh.verts = std::move(vertices);
    mesh.norms = std::move(normals);
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.primType = IW_GX_TRI_LIST;
    if (!mesh.verts.empty())
        mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

void SRscene::addModelTo(std::vector<SR3DsceneModel>& target, std::vector<CIwFVec3>& vertices,
                         std::vector<CIwFVec3>& normals, std::vector<uint32_t>& indices, const SR3DsceneModel& source)
{
    if (!pool)
        return;
    if (!pool->appendMesh(createMeshFrom(vertices, normals, indices, source))) {
        showErrorDialog("NoMemory");
        return;
    }
    addModelTo(target, unsigned(pool->meshList.size() - 1), source);
}

void SRscene::addModelTo(std::vector<SR3DsceneModel>& target, unsigned meshIndex, const SR3DsceneModel& source)
{
    SR3DsceneModel model(meshIndex, pool);
    model.tabRef = sceneId;
    if (source.material.textureIndex < 0) {
        model.material = source.material;
    } else {
        model.material.ambient = createColour;
        model.material.diffuse = createColour;
        model.material.specular = 0xff000000;
    }
    model.colour = lineColour;
    ModelFlags::setSingleMesh(model, true);
    target.push_back(model);
    target.back().modelMatrix = source.modelMatrix;
    target.back().colour = source.colour;
    target.back().calcBounds(nullptr, CIwFMat::g_Identity);
}

void SRscene::addDisplayModel(std::shared_ptr<SR3DsceneModelDisplayObject> object)
{
    models.clearSelections();
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_DISPLAY;
    model.displayObject = std::move(object);
    model.tabRef = sceneId;
    model.colour = lineColour;
    // Seen, picked and moved before its real content exists.
    model.modelBox.init();
    model.modelBox.update(CIwFVec3(-10, 0, -10));
    model.modelBox.update(CIwFVec3(10, 20, 10));
    model.box = model.modelBox;
    addSelectedModel(model);
}

void SRscene::setEnvironment(const std::string& path)
{
    if (!r3a::FileCheckExists(path.c_str()))
        return;
    SR3DsceneModelGroup read;
    Y3Dfile reader;
    std::string ini;
    reader.Y3Dimport(path, pool, read, ini, 0);
    const std::string name = std::filesystem::path(path).filename().string();
    if (read.models.empty()) {
        // Nothing to show: what is shown now (the build plate, or the last environment) stays, and
        // a damaged file is named with the reason rather than called partly read.
        if (reader.errors.empty()) {
            SDL_Log("The environment %s holds no models", name.c_str());
            return;
        }
        const std::string reason = nothingReadReason(reader.errors);
        if (reason == "y3d_nothing_read")
            showFileError(reason, name, "");
        else
            showFileError("FileReadError", name, reason);
        return;
    }
    if (!reader.errors.empty() && askPartlyRead(name)) {
        std::string all;
        for (const std::string& e : reader.errors)
            all += e + "\n";
        showErrorDialog(all);
    }
    environment = SR3DsceneModel(read.models);
    environmentShown = true;
}

void SRscene::setEnvironmentTexture(const std::string& path)
{
    if (!r3a::FileCheckExists(path.c_str()))
        return;
    environmentTexture = std::make_shared<CIwTexture>();
    SR3Dshapes::loadTexture(environmentMaterial.get(), environmentTexture.get(), path.c_str());
    environmentShown = true;
}

void SRscene::removeEnvironment()
{
    environment = SR3DsceneModel();
    environmentShown = false;
}

void SRscene::copy(std::vector<SR3DsceneModel>& clipboard)
{
    if (!models.copySelections(pool, clipboard))
        showErrorDialog("NoMemory");
    pasteOffset = CIwFVec3(10, 0, 10);
}

void SRscene::paste(std::vector<SR3DsceneModel>& clipboard)
{
    if (!models.pasteSelections(clipboard, pasteOffset)) {
        showErrorDialog("NoMemory");
        return;
    }
    // Successive pastes of one copy land 10, 20, 30 ... units away.
    pasteOffset.x += 10;
    pasteOffset.z += 10;
    // The record names the pasted copies, which the paste left selected: its undo removes them and
    // nothing else.
    undoHistory.logUndo(undoredo::CREATE, models);
    editBoxSelectSelection(true);
    notifyObjectsChanged();
}

void SRscene::stackModel(SR3DsceneModel* model)
{
    if (!model)
        return;
    models.calcBounds(false, pool);
    const bbox3d& all = models.box;
    const bbox3d& own = model->box;
    if (own.min.x > all.min.x && own.max.x < all.max.x && own.min.z > all.min.z && own.max.z < all.max.z) {
        model->modelMatrix.t = CIwFVec3();
        model->calcBounds(nullptr, CIwFMat::g_Identity);
        // Lifted to stand on top of the rest of the list.
        model->Translate({ 0, all.max.y - model->box.min.y, 0 });
    }
}
