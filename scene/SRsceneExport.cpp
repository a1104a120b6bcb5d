// A scene written as OBJ or binary STL, to a file or to memory, and pictures of it rendered off
// screen as PNG.
#include <atomic>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "core/strutil.h"
#include "formats3d/obj/OBJfile.h"
#include "graphics/CIwMaterial.h"
#include "graphics/OffscreenTarget.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "scene/SRscene.h"
#include "scene/SceneSnapshot.h"

namespace {

constexpr size_t kStlHeader = 80;
constexpr size_t kFloatsPerTriangle = 12;

// The binary STL bytes of a triangle list of 12 floats a triangle (normal, three vertices):
// a zero header, the count low byte first, and 50-byte records ending in a zero attribute count.
void appendBinaryStl(const std::vector<float>& triangles, std::vector<unsigned char>& out)
{
    const uint32_t count = uint32_t(triangles.size() / kFloatsPerTriangle);
    out.insert(out.end(), kStlHeader, 0);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(count >> shift));
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char record[50] = {};
        // IEEE floats in the machine's order: little-endian on the platforms this runs on.
        std::memcpy(record, &triangles[i * kFloatsPerTriangle], 48);
        out.insert(out.end(), record, record + sizeof record);
    }
}

bool endsWithObj(const std::string& path) { return strutil::stringEndsWithCI(path, ".obj"); }

// A picture drawn on a clear ground is shown scaled down with linear filtering, which mixes the
// models' edge pixels with their clear neighbours: left black, these would ring every model with
// a dark rim on a light ground. Clear pixels next to drawn ones take their colour and stay clear;
// two rings cover the pixels a filter reaches at the tiles' scale.
void bleedIntoClearGround(std::vector<unsigned char>& rgba, int width, int height)
{
    const size_t count = size_t(width) * size_t(height);
    std::vector<bool> coloured(count);
    for (size_t i = 0; i < count; ++i)
        coloured[i] = rgba[i * 4 + 3] != 0;
    for (int ring = 0; ring < 2; ++ring) {
        const std::vector<bool> before = coloured;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                if (before[i])
                    continue;
                for (const auto& [nx, ny] : { std::pair { x - 1, y }, std::pair { x + 1, y }, std::pair { x, y - 1 }, std::pair { x, y + 1 } }) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const size_t j = size_t(ny) * size_t(width) + size_t(nx);
                    if (before[j]) {
                        std::memcpy(&rgba[i * 4], &rgba[j * 4], 3);
                        coloured[i] = true;
                        break;
                    }
                }
            }
    }
}

}  // namespace

bool SRscene::exportOBJ(std::string path, bool selectedOnly)
{
    return exportFile(std::move(path), true, selectedOnly) == LongWork::Written::Whole;
}

void SRscene::exportObjToBuffer(std::ostream& out, bool flag, unsigned int value)
{
    finishStretch();
    OBJfile::OBJexport(out, this, false, true, flag, value);
}

bool SRscene::stlBytes(std::vector<unsigned char>& out, bool bedOnly, unsigned int bed, bool selectedOnly,
                       CIwFVec3 offset)
{
    // A running stretch is applied first: its preview's far halves are not in the model list.
    finishStretch();
    std::vector<float> triangles;
    if (!models.mergedTriangleList(pool, triangles, true, true, selectedOnly, bedOnly, bed, offset)) {
        showErrorDialog("NoMemory");
        return false;
    }
    appendBinaryStl(triangles, out);
    return true;
}

bool SRscene::exportSTLToBuffer(std::ostream& out, bool bedOnly, unsigned int bed, bool selectedOnly, CIwFVec3 offset)
{
    std::vector<unsigned char> bytes;
    if (!stlBytes(bytes, bedOnly, bed, selectedOnly, offset))
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.flush();
    return bool(out);
}

bool SRscene::exportSTL(std::string path, bool selectedOnly)
{
    // Written beside the target and renamed into place only when complete: a failed export leaves
    // neither a partial file nor a damaged earlier one.
    return exportFile(std::move(path), false, selectedOnly) == LongWork::Written::Whole;
}

LongWork::Written SRscene::exportFile(std::string path, bool obj, bool selectedOnly)
{
    if (obj && !endsWithObj(path))
        path += ".obj";
    // Only the copy of the scene is taken here (a running stretch applied first); flattening it
    // into triangles and writing them run on the worker while the progress shows, so exporting a
    // big scene does not freeze the window.
    auto snapshot = std::make_shared<SceneSnapshot>(*this);
    auto outOfMemory = std::make_shared<std::atomic<bool>>(false);
    const LongWork::Written written =
        LongWork::writeFile("workWritingFile", path, [snapshot, obj, selectedOnly, outOfMemory](std::string& bytes) {
            if (obj) {
                std::ostringstream text;
                if (!OBJfile::OBJexport(text, snapshot->meshPool(), snapshot->modelList(), selectedOnly, false, 0))
                    return false;
                bytes = std::move(text).str();
                return true;
            }
            std::vector<float> triangles;
            if (!snapshot->modelList().mergedTriangleList(snapshot->meshPool(), triangles, true, true, selectedOnly,
                                                          false, 0, {})) {
                *outOfMemory = true;
                return false;
            }
            std::vector<unsigned char> stl;
            appendBinaryStl(triangles, stl);
            bytes.assign(stl.begin(), stl.end());
            return true;
        });
    if (*outOfMemory)
        showErrorDialog("NoMemory");
    return written;
}

bool SRscene::exportSTLToUnsignedCharVector(std::vector<unsigned char>& out, bool bedOnly, unsigned int bed)
{
    SDL_Log("Exporting binary STL ...");
    const bool ok = stlBytes(out, bedOnly, bed, false, {});
    SDL_Log("Finished binary STL export");
    return ok;
}

bbox3d SRscene::thumbnailBox(bool selectedOnly, unsigned int bed)
{
    if (selectedOnly)
        return models.getBBoxSelection();
    bbox3d box;
    for (SR3DsceneModel& model : models.models) {
        if (!model.isShown() || (printMode && model.bedIndex != int32_t(bed)))
            continue;
        model.getSelectedBBox(box, const_cast<CIwFMat&>(CIwFMat::g_Identity), true, printMode);
    }
    return box;
}

void SRscene::renderThumbnail(SDL_RWops* out, int width, int height, bool selectedOnly, bool frame, unsigned int bed,
                              float r, float g, float b, float a)
{
    if (width <= 0 || height <= 0)
        return;
    finishStretch();
    {
        // An off-screen target of the thumbnail's size.
        OffscreenTarget target(width, height, true);
        if (!target.complete())
            SDL_Log("Thumbnail framebuffer is incomplete");
        // Viewport and depth test on the target.
        SR3D::setViewRect(0, 0, width, height);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_MULTISAMPLE);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The scene's lighting and a wide depth range.
        setLighting();
        SR3D::LightingOn();
        SR3D::SetFarZNearZ(2500.0f, 10.0f);
        SR3D::SetPerspMul(800.0f);
        glDisable(GL_CULL_FACE);
        // A camera that frames the models, leaving the scene's own camera as it is.
        CIwFMat view = viewMatrix;
        if (frame) {
            const bbox3d box = thumbnailBox(selectedOnly, bed);
            const float cp = std::cos(0.8f), sp = std::sin(0.8f), cy = std::cos(0.4f), sy = std::sin(0.4f);
            const CIwFMat pitchM({ 1, 0, 0 }, { 0, cp, sp }, { 0, -sp, cp });
            const CIwFMat yawM({ cy, 0, sy }, { 0, 1, 0 }, { -sy, 0, cy });
            view = CIwFMat::translation(-box.centre()) * yawM * pitchM;
            view.t.z += -800.0f / float(width) * (box.max - box.min).GetLength();
        }
        // Rows read back top first.
        glMatrixMode(GL_PROJECTION);
        glScalef(1.0f, -1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        // The models, or only the selection.
        if (!models.models.empty()) {
            SR3D::SetMaterial(modelMaterial.get());
            models.render(pool, view, true, IwGxPrimType(4), selectedOnly, printMode, bed, 0);
        }
        SR3D::Flush();
        // Pixels read back and written as PNG.
        std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        if (a == 0.0f)
            bleedIntoClearGround(pixels, width, height);
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface(
            SDL_CreateRGBSurfaceFrom(pixels.data(), width, height, 32, width * 4, 0x000000ff, 0x0000ff00, 0x00ff0000,
                                     0xff000000),
            SDL_FreeSurface);
        if (surface && out)
            IMG_SavePNG_RW(surface.get(), out, 0);
        // The target goes and the window's framebuffer is bound again.
    }
    // The next frame looks as before.
    SR3D::setViewRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_DEPTH_TEST);
    setLighting();
    setProjection();
    setSceneMatrix();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}
