#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "model/SR3Dmesh.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3DsceneModelGroup.h"

class ISRscene;

// Writes scene models as Wavefront OBJ text in the Z-up axes other programs expect: a scene
// point (x, y, z) is written as (x, -z, y), every number as "%f" writes it.
class OBJfile {
public:
    // The visible models (only the selected ones when asked, only those of one print bed when
    // asked) as one object "Y3Dobj_file" of positions and triangles. Top-level models that the
    // last print-area check found outside it are left out. True when every byte reached the
    // stream.
    static bool OBJexport(std::ostream& stream, ISRscene* scene, bool selectedOnly, bool oneBed, unsigned bedIndex);
    // The form the scene editor's callers use; `reserved` has no effect.
    static bool OBJexport(std::ostream& stream, ISRscene* scene, bool selectedOnly, bool reserved, bool oneBed,
                          unsigned bedIndex);
    static bool OBJexport(std::ostream& stream, SR3DmeshPool* pool, SR3DsceneModelGroup& models, bool selectedOnly,
                          bool oneBed, unsigned bedIndex);

    // Writes the export to `path` through a temporary file renamed into place: an existing file
    // is replaced only by a complete export. False when the file cannot be written.
    static bool OBJexportToFile(const std::string& path, SR3DsceneModelGroup& models, SR3DmeshPool* pool,
                                bool selectedOnly);

    // Collects one model tree into the vertex and vertex-number lists; `offset` is the number of
    // vertices collected before.
    static void mergeMeshes(SR3DsceneModel& model, int32_t& offset, SR3DmeshPool* pool, const CIwFMat& parentMatrix,
                            std::vector<CIwFVec3>& vertices, std::vector<int32_t>& numbers, bool selectedOnly,
                            bool oneBed, unsigned bedIndex, unsigned depth);
    static void mergeMesh(const SR3Dmesh& mesh, int32_t& offset, const CIwFMat& matrix,
                          std::vector<CIwFVec3>& vertices, std::vector<int32_t>& numbers);

    // Writes one model tree mesh by mesh, each as its own object with normals.
    static void exportSMmodel(std::ostream& stream, SR3DsceneModel& model, int32_t& offset, SR3DmeshPool* pool,
                              const CIwFMat& parentMatrix, bool selectedOnly);
    static void exportMesh(std::ostream& stream, const SR3Dmesh& mesh, int32_t& offset, const CIwFMat& matrix,
                           int32_t meshIndex);
};
