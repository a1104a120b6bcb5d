#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"
#include "printing/CuraSlicing.h"

class SR3DsceneModelGroup;

// The slicer's input of every print bed: the bed's models merged into one binary STL (Z up, with
// normals, placed by their print matrices, moved by the printer's offsets) and what the
// printer's volume says of them. Merging a large bed takes a while, so the work runs on a worker
// over copies of the packed models and of the meshes they use; the scene and the shared mesh
// pool stay the main thread's. The triangles go straight into the file, from several threads
// when processors are spare, and the volume is judged on the way: no list of the bed's
// triangles is ever held.
class PrintBedInputs {
public:
    struct Bed {
        // The bed's STL, in the gathering's own folder until it is moved where a print job's
        // engine reads it (moveSTL); empty when not written.
        std::string stlPath;
        std::size_t facets = 0;
        BuildVolume::Refusal refusal;
        // Where the bed's corners lie, as the refusal judged them.
        BuildVolume::Extent extent;
        // False when the bed could not be gathered: out of memory, or the STL could not be
        // written (failure is then kBedFileNotWritten, the message key the user is shown; the
        // log says why).
        bool complete { false };
        std::string failure;
    };
    static constexpr const char* kBedFileNotWritten = "bedFileNotWritten";

    // Copies the shown models of beds 0 .. beds-1 and the geometry of the pool meshes they use.
    // Main thread; throws std::bad_alloc when memory runs out.
    PrintBedInputs(const SR3DsceneModelGroup& models, const SR3DmeshPool& pool, unsigned beds);
    // Removes the STL files not moved out, and the gathering's folder.
    ~PrintBedInputs();
    PrintBedInputs(const PrintBedInputs&) = delete;
    PrintBedInputs& operator=(const PrintBedInputs&) = delete;

    // Writes bed after bed as an STL into a new folder of its own (readable by this user alone)
    // inside `folder`, and checks each against the volume at the offsets. Any thread. `ranges`
    // splits each bed into that many parts written at once; 0 leaves it to the spare processors.
    // Returns false, removing what was written, as soon as cancel is raised; fraction, when
    // given, follows the triangles done.
    bool gather(const BuildVolume& volume, float xOffset, float yOffset, const std::string& folder,
                const std::atomic<bool>* cancel = nullptr, std::atomic<float>* fraction = nullptr,
                unsigned ranges = 0);

    // Gathers on a worker while the progress and its Cancel are shown. The inputs, or null when
    // the user cancelled (cancelled is set) or the work failed. Main thread.
    static std::shared_ptr<PrintBedInputs> gatherWithProgress(const SR3DsceneModelGroup& models,
                                                              const SR3DmeshPool& pool, unsigned beds,
                                                              const BuildVolume& volume, float xOffset,
                                                              float yOffset, const std::string& folder,
                                                              bool& cancelled);

    unsigned bedCount() const { return static_cast<unsigned>(m_beds.size()); }
    const Bed& bed(unsigned index) const { return m_beds.at(index); }
    // Renames the bed's STL to `path` (on the same file system: the job folder holds the
    // gathering's folder); false, the file staying where it was, when that fails.
    bool moveSTL(unsigned index, const std::string& path);

private:
    struct Piece;
    void piecesOf(const SR3DsceneModel& model, const CIwFMat& parent, unsigned bed, unsigned depth,
                  std::vector<Piece>& pieces) const;
    void removeWritten();

    CIwFMat m_parent;                        // the scene's model-list matrix
    std::vector<std::vector<SR3DsceneModel>> m_models;  // the copied models, by bed
    SR3DmeshPool m_pool;                     // the meshes they use, and no others
    std::vector<Bed> m_beds;
    std::string m_folder;                    // the gathering's own folder, once made
};
