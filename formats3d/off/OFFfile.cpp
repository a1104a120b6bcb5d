/*
 * Flattens a scene's models into one triangle list and writes it as OFF text through a stream that
 * has to be committed.
 */
#include "formats3d/off/OFFfile.h"

#include <SDL_log.h>

#include <locale>
#include <vector>

#include "formats3d/ISRscene.h"
#include "formats3d/SafeFileStream.h"
#include "model/SR3DsceneModelGroup.h"

bool OFFexport(std::string path, ISRscene* scene, bool selectedOnly)
{
    if (!scene)
        return false;
    // The length test keeps size() - 4 from wrapping on short paths; the match is case-sensitive,
    // so "a.OFF" becomes "a.OFF.off".
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".off") != 0)
        path += ".off";
    std::vector<float> triangles;
    if (!scene->modelList().mergedTriangleList(scene->meshPool(), triangles, true, false, selectedOnly, false, 0,
                                               CIwFVec3 {})) {
        scene->showErrorDialog("NoMemory");
        return false;
    }
    SafeFileStream file(path);
    if (!file.isOpen()) {
        SDL_Log("Cannot write %s", path.c_str());
        return false;
    }
    std::iostream& out = file.stream();
    // Another global locale could bring decimal commas or grouped digits into the numbers.
    out.imbue(std::locale::classic());
    // A triangle is nine floats, so 18 floats give 2 faces and 6 vertices, face 1 using vertices
    // 3, 4 and 5.
    const size_t faces = triangles.size() / 9;
    const size_t vertices = 3 * faces;
    // Vertex count, face count, edge count: the edges are not listed, so 0.
    out << "OFF\n" << vertices << ' ' << faces << " 0\n";
    for (size_t v = 0; v < vertices; ++v)
        out << triangles[3 * v] << ' ' << triangles[3 * v + 1] << ' ' << triangles[3 * v + 2] << '\n';
    for (size_t f = 0; f < faces; ++f)
        out << "3 " << 3 * f << ' ' << 3 * f + 1 << ' ' << 3 * f + 2 << '\n';
    if (!file.commit()) {
        SDL_Log("Cannot write %s", path.c_str());
        return false;
    }
    return true;
}
