#include "formats3d/obj/OBJMaterial.h"

#include <algorithm>
#include <string_view>

#include "formats3d/reading/NumberText.h"
#include "formats3d/reading/TextLineReader.h"
#include "model/SR3DmeshPool.h"

namespace {

// "%f %f %f": as many components as can be read; the others keep their values.
void readColour(std::string_view rest, float (&colour)[3])
{
    for (float& component : colour)
        if (!numtext::readFloat(rest, component))
            return;
}

// The texture's path below the library's folder. Libraries written on Windows separate folders
// with a backslash (".\wood.jpg"), which names no file here.
std::string textureFileName(std::string_view written)
{
    std::string name(written);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

void readLibrary(TextLineReader& lines, const std::string& folder, std::vector<OBJMaterial>& materials,
                 SR3DmeshPool* pool)
{
    // Colours and alpha carry over from one material to the next; only the texture is cleared.
    OBJMaterial current;
    std::string_view line;
    while (lines.next(line)) {
        if (line.size() < 2)
            continue;
        const size_t blank = line.find(' ');
        // Statements are recognised only when a single blank ends the keyword at the start of
        // the line; indented lines and tab separators are ignored.
        if (blank == std::string_view::npos || blank == 0)
            continue;
        const std::string_view keyword = line.substr(0, blank);
        const std::string_view rest = line.substr(blank + 1);
        if (keyword == "newmtl") {
            if (!current.name.empty())
                materials.push_back(current);
            current.name = withoutCarriageReturn(rest);
            current.textureIndex = -1;
        } else if (keyword == "Ka") {
            readColour(rest, current.Ka);
        } else if (keyword == "Kd") {
            readColour(rest, current.Kd);
        } else if (keyword == "Ks") {
            readColour(rest, current.Ks);
        } else if (keyword == "d") {
            std::string_view number = rest;
            numtext::readFloat(number, current.alpha);
        } else if (keyword == "map_Kd" && pool) {
            current.textureIndex = pool->loadTexture(folder, textureFileName(withoutCarriageReturn(rest)), nullptr);
        }
    }
    if (!current.name.empty())
        materials.push_back(current);
}

uint32_t packColour(const float (&rgb)[3], float alpha, float scale, bool withAlpha)
{
    const uint32_t a = withAlpha ? OBJcolourChannel(alpha, 255.0f) : 0u;
    return OBJcolourChannel(rgb[0], scale) | OBJcolourChannel(rgb[1], scale) << 8 |
           OBJcolourChannel(rgb[2], scale) << 16 | a << 24;
}

}  // namespace

uint32_t OBJcolourChannel(float value, float scale)
{
    // Clamped, not wrapped: a value of 1.5 is "more than full", never the dim 126 that keeping
    // only the low byte of 382 would give. NaN fails both tests and reads as 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return uint32_t(scale);
    return uint32_t(value * scale);
}

void OBJimportGetMatlib(std::string folder, std::string fileName, std::vector<OBJMaterial>& materials,
                        SR3DmeshPool* pool)
{
    TextLineReader lines;
    if (!lines.open(folder + "/" + fileName))
        return;
    readLibrary(lines, folder, materials, pool);
}

void OBJreadMatlibText(const std::string& folder, const std::string& text, std::vector<OBJMaterial>& materials,
                       SR3DmeshPool* pool)
{
    TextLineReader lines;
    lines.assign(text);
    readLibrary(lines, folder, materials, pool);
}

bool OBJapplyMaterial(SR3Dmesh& mesh, const std::vector<OBJMaterial>& materials, const std::string& name,
                      const SR3DmeshPool* pool)
{
    for (const OBJMaterial& m : materials) {
        if (m.name != name)
            continue;
        // Ka goes to diffuse and Kd to ambient, the colour a mesh is drawn in: scene files and
        // colour pairing of connectors depend on this assignment.
        mesh.material.diffuse = packColour(m.Ka, m.alpha, 255.0f, true);
        mesh.material.ambient = packColour(m.Kd, m.alpha, 255.0f, true);
        mesh.material.specular = packColour(m.Ks, m.alpha, 255.0f, false);
        mesh.material.emissive = packColour(m.Kd, m.alpha, 60.0f, true);
        mesh.material.shininess = 0;
        mesh.material.textureIndex = m.textureIndex;
        const bool known = pool && m.textureIndex >= 0 && size_t(m.textureIndex) < pool->textureFiles.size();
        mesh.material.textureName = known ? pool->textureFiles[size_t(m.textureIndex)] : std::string();
        return true;
    }
    return false;
}
