// Layer outlines of the models of one print bed.
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/SR3Dslice.h"

void SR3DsceneModelGroup::slice(float thickness, SR3DmeshPool* pool, CIwFMat&, unsigned bed,
                                std::vector<LinearPath>* layers)
{
    std::vector<CIwFVec3> vertices, normals;
    std::vector<uint32_t> indices;
    int counter = 0;
    for (SR3DsceneModel& model : models) {
        if (model.bedStatus != 0)
            continue;
        // Scene axes, no normals, every model, placed on the given bed.
        SR3DmergeTriangles::mergeMeshes(model, counter, pool, modelMatrix, vertices, normals, indices, false, false,
                                        false, true, bed, 0);
    }
    std::vector<std::vector<uint32_t>> unused;
    std::vector<LinearPath> paths;
    SR3Dslice slicer;
    slicer.sliceMeshImage(unused, paths, thickness, modelMatrix, vertices, indices, uint32_t(indices.size()));
    if (layers)
        *layers = std::move(paths);
}
