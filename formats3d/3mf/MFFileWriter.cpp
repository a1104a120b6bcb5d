/*
 * Builds the XML model part of a 3MF package from pool meshes and saves it alone or zipped with
 * its companion parts. modelText does the work for both writers: it checks the export, writes the
 * meshes, wraps each in a components object and places that with a build item. It signals a
 * refused export by an empty string, which writeToFile and write turn into status 1. Points and
 * matrices go through the same change of axes, so a mesh and its placement stay consistent.
 */
#include "formats3d/3mf/MFFileWriter.h"

#include <SDL_log.h>

#include <cstdio>

#include "core/futils.h"
#include "formats3d/archive/ZipArchive.h"
#include "model/SR3DmeshPool.h"

namespace {

// Scene (Y-up) to file (Z-up) axes: a scene point (x, y, z) is the file point (x, -z, y).
constexpr CIwFMat kYupToZup { { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } };
// The inverse of kYupToZup, with points as row vectors: file point (1, -3, 2) gives 1*(1, 0, 0) -
// 3*(0, 0, -1) + 2*(0, 1, 0) = (1, 2, 3).
constexpr CIwFMat kZupToYup { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } };

// The %f format has no exponent and keeps six decimals, so 0.0000001 is written as 0.000000. The
// longest finite float takes a sign, 39 digits, the point and six decimals, 47 characters, which
// fits the buffer.
std::string number(float value)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%f", double(value));
    return std::string(text, size_t(std::max(n, 0)));
}

const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />\n"
    "  <Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\" />\n"
    "  <Default Extension=\"png\" ContentType=\"image/png\" />\n"
    "</Types>\n";

// The thumbnail is related only when write also adds that part, so no relationship points at an
// absent member.
std::string relationships(bool withThumbnail)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                       "  <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                       "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\" />\n";
    if (withThumbnail)
        text += "  <Relationship Target=\"/Metadata/thumbnail.png\" Id=\"rel1\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail\" />\n";
    return text + "</Relationships>\n";
}

}  // namespace

std::string MFFileWriter::modelText(const MFExport& what)
{
    const size_t n = what.meshIndices.size();
    if (!what.pool || what.transforms.size() < n)
        return {};
    // The indices are checked before any text is built, since the loop below uses them on meshList
    // directly.
    for (int32_t index : what.meshIndices)
        if (index < 0 || size_t(index) >= what.pool->meshList.size())
            return {};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<model unit=\"millimeter\" xml:lang=\"en-US\" "
                      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
                      "  <resources>\n";
    // Resource ids are positive: mesh objects 1 .. n, their components objects n + 1 .. 2n.
    for (size_t i = 0; i < n; ++i) {
        const SR3Dmesh& mesh = what.pool->meshList[size_t(what.meshIndices[i])];
        out += "    <object id=\"" + std::to_string(i + 1) + "\" type=\"model\">\n      <mesh>\n        <vertices>\n";
        for (const CIwFVec3& v : mesh.verts)
            out += "          <vertex x=\"" + number(v.x) + "\" y=\"" + number(-v.z) + "\" z=\"" + number(v.y) + "\" />\n";
        out += "        </vertices>\n        <triangles>\n";
        // Only whole triples are written: with 7 indices t takes 0 and 3, and the seventh index is
        // dropped.
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            // A triangle naming a vertex the mesh lacks would make the file invalid.
            if (mesh.indices[t] >= mesh.verts.size() || mesh.indices[t + 1] >= mesh.verts.size()
                || mesh.indices[t + 2] >= mesh.verts.size())
                continue;
            out += "          <triangle v1=\"" + std::to_string(mesh.indices[t]) + "\" v2=\""
                + std::to_string(mesh.indices[t + 1]) + "\" v3=\"" + std::to_string(mesh.indices[t + 2]) + "\" />\n";
        }
        out += "        </triangles>\n      </mesh>\n    </object>\n";
    }
    // With n = 3, j = 1 writes object 5, whose component is mesh object 2.
    for (size_t j = 0; j < n; ++j)
        out += "    <object id=\"" + std::to_string(n + j + 1) + "\" type=\"model\">\n      <components>\n"
            "        <component objectid=\"" + std::to_string(j + 1) + "\" />\n      </components>\n    </object>\n";
    out += "  </resources>\n  <build>\n";
    for (size_t i = 0; i < n; ++i) {
        // The scene matrix carried into file axes: back to the scene, apply it, out to the file.
        const CIwFMat m = kZupToYup * what.transforms[i] * kYupToZup;
        // Twelve numbers: the three matrix rows in order, then the translation, as the 3MF
        // transform attribute expects.
        std::string values;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                values += number(m.m[row][col]) + " ";
        values += number(m.t.x) + " " + number(m.t.y) + " " + number(m.t.z);
        out += "    <item objectid=\"" + std::to_string(n + i + 1) + "\" transform=\"" + values + "\" />\n";
    }
    out += "  </build>\n</model>\n";
    return out;
}

int MFFileWriter::writeToFile(const std::string& path, const MFExport* what)
{
    // A null export takes the same failure path as a refused one. The size is bounded because
    // saveFile is given an int.
    const std::string text = what ? modelText(*what) : std::string();
    if (text.empty() || text.size() > size_t(INT32_MAX) || !futils::saveFile(path, text.data(), int(text.size()))) {
        SDL_Log("Cannot write the 3MF model %s", path.c_str());
        return 1;
    }
    return 0;
}

int MFArchiveWriter::write(const std::string& path, const MFExport* what)
{
    const std::string model = what ? MFFileWriter::modelText(*what) : std::string();
    if (model.empty()) {
        SDL_Log("3MF package %s.3mf not written: nothing to export", path.c_str());
        return 1;
    }
    // The export is not null here, because a null one left the model text empty and returned
    // above.
    const bool thumbnail = !what->thumbnailPng.empty();
    std::vector<ziparchive::Member> members { { "3D/3dmodel.model", model }, { "_rels/.rels", relationships(thumbnail) } };
    if (thumbnail)
        members.push_back({ "Metadata/thumbnail.png", what->thumbnailPng });
    members.push_back({ "[Content_Types].xml", kContentTypes });
    std::string error;
    if (!ziparchive::writeArchive(path + ".3mf", members, error)) {
        SDL_Log("Cannot write %s.3mf: %s", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
