#pragma once

// Writes meshes' triangles as binary STL, for the independent checkers (admesh, assimp) to read.
#include <string>
#include <vector>

#include "model/SR3Dmesh.h"
#include "tests/support/StlWriter.h"

namespace t3dtest {

// Every triangle of the meshes' index lists, each with its facet normal.
inline bool writeMeshesStl(const std::string& path, const std::vector<const SR3Dmesh*>& meshes)
{
    std::vector<StlFacet> facets;
    for (const SR3Dmesh* m : meshes)
        for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
            facets.push_back(facetOf(m->verts[m->indices[i]], m->verts[m->indices[i + 1]], m->verts[m->indices[i + 2]]));
    return writeStlFacets(path, facets);
}

}  // namespace t3dtest
