#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CIwFVec3.h"
#include "formats3d/ply/PropertyDataType.h"
#include "model/SR3DsceneModel.h"

class SR3DmeshPool;

// Reads one PLY file (ASCII, binary little-endian or big-endian) into the mesh pool: its
// vertex positions and its triangle and quad faces, flat-shaded, turned from the file's Z-up
// axes into the scene's Y-up axes as (-x, z, y). The meshes (at most 21,845 triangles each, as
// a 16-bit index range would allow) become one group model.
//
// The file comes from outside: every count, index and value is checked against the data, and a
// file the reader cannot read whole gives a default model (no group) with nothing added to the
// pool. `error()` then tells why.
class PLYFileReader {
public:
    PLYFileReader(std::string path, unsigned colour);
    // Over file bytes already in memory; `path` only names the meshes.
    static PLYFileReader fromBytes(std::string_view bytes, std::string path, unsigned colour);

    // The whole read; the result is a group of one mesh model per mesh made, or a default model.
    SR3DsceneModel createModel(SR3DmeshPool* pool);

    const std::string& error() const { return m_error; }
    const std::string& formatName() const { return m_formatName; }

    // The header and data steps, in the order createModel runs them.
    bool readHeader();
    bool readData();
    bool passDataToModel();

private:
    struct Element {
        std::string name;
        uint64_t count = 0;
        uint32_t propertyLines = 0;
        std::vector<std::shared_ptr<PropertyDataType>> properties;
    };

    bool fail(const std::string& why);
    bool skipCommentsGetLine();
    bool getElementsASCII();
    bool readPropertiesASCII(Element& element);
    bool readDataASCII();
    bool readDataBinary(bool bigEndian);
    bool readBytes(size_t count, bool reverse, char* out);
    bool storeVertsInTemp(size_t start, const Element& element);
    bool storeIndicesInTemp(size_t start, const Element& element);
    bool addVertsAndNormsToModel();

    std::string m_path;
    std::string m_baseName;
    unsigned m_colour = 0;
    std::vector<char> m_data;
    size_t m_pos = 0;
    std::string m_line;
    SR3DsceneModel m_result;
    SR3DmeshPool* m_pool = nullptr;
    std::string m_formatName;
    bool m_readable = true;
    std::string m_error;
    std::vector<Element> m_elements;
    uint32_t m_triangleCount = 0;
    std::vector<std::shared_ptr<PropertyDataType>> m_values;
    std::vector<CIwFVec3> m_tempVerts;
    std::vector<uint32_t> m_tempIndices;
};
