#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/CIwFMat.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"
#include "printing/CuraSlicing.h"

class SR3DsceneModelGroup;

// The slicer's input of every print bed: the bed's models merged into one triangle list (Z up,
// with normals, placed by their print matrices) and what the printer's volume says of it.
// Merging a large bed takes seconds, so the work runs on a worker over copies of the packed
// models and of the meshes they use; the scene and the shared mesh pool stay the main thread's.
class PrintBedInputs {
public:
    struct Bed {
        std::vector<float> triangles;
        BuildVolume::Refusal refusal;
        // False when the triangles could not be gathered (out of memory).
        bool complete { false };
    };

    // Copies the shown models of beds 0 .. beds-1 and the geometry of the pool meshes they use.
    // Main thread; throws std::bad_alloc when memory runs out.
    PrintBedInputs(const SR3DsceneModelGroup& models, const SR3DmeshPool& pool, unsigned beds);

    // Merges bed after bed and checks each against the volume (the triangles moved by the
    // offsets, as the STL export moves them). Any thread. Returns false, leaving the later beds
    // empty, as soon as cancel is raised; fraction, when given, follows the triangles done.
    bool gather(const BuildVolume& volume, float xOffset, float yOffset, const std::atomic<bool>* cancel = nullptr,
                std::atomic<float>* fraction = nullptr);

    // Gathers on a worker while the progress and its Cancel are shown. The inputs, or null when
    // the user cancelled (cancelled is set) or the work failed. Main thread.
    static std::shared_ptr<PrintBedInputs> gatherWithProgress(const SR3DsceneModelGroup& models,
                                                              const SR3DmeshPool& pool, unsigned beds,
                                                              const BuildVolume& volume, float xOffset,
                                                              float yOffset, bool& cancelled);

    unsigned bedCount() const { return static_cast<unsigned>(m_beds.size()); }
    // The inputs of one bed; moved out by the caller that gives them to the bed's print job.
    Bed& bed(unsigned index) { return m_beds.at(index); }

private:
    size_t trianglesOf(const SR3DsceneModel& model) const;

    CIwFMat m_parent;                        // the scene's model-list matrix
    std::vector<std::vector<SR3DsceneModel>> m_models;  // the copied models, by bed
    SR3DmeshPool m_pool;                     // the meshes they use, and no others
    std::vector<Bed> m_beds;
};
