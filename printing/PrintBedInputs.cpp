#include "printing/PrintBedInputs.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "core/LongWork.h"
#include "core/futils.h"
#include "core/u3d.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/SceneModelsCopy.h"
#include "platform/Processors.h"
#include "printing/BinarySTL.h"

// One mesh of a bed placed by its matrix: a pool mesh, or a letter of a text. A bed's pieces lie
// one after the other in the order the scene's merge takes them, and so do their facets in the
// STL.
struct PrintBedInputs::Piece {
    const SR3Dmesh* mesh = nullptr;
    CIwFMat matrix;
    bool mirrored = false;
    std::size_t triangles = 0;     // of the index list
    std::size_t facets = 0;        // of them with every corner in the mesh: the others are left out
    std::size_t trianglesBefore = 0;
    std::size_t facetsBefore = 0;
};

namespace {

// A bed is split into ranges only where each range has this many facets at least: below, the
// threads cost more than they save.
constexpr std::size_t kMinFacetsPerRange = 32768;
// Facets a range writes at a time: small enough to stay in the processor's cache.
constexpr std::size_t kFacetsPerChunk = 4096;

bool validTriangle(const SR3Dmesh& mesh, std::size_t k)
{
    const std::size_t n = mesh.verts.size();
    return mesh.indices[k] < n && mesh.indices[k + 1] < n && mesh.indices[k + 2] < n;
}

// Writes all of `bytes` at `offset`; the errno of the failure, or 0.
int writeAt(int fd, const char* bytes, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t wrote = ::pwrite(fd, bytes, size, offset);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return ENOSPC;
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += wrote;
    }
    return 0;
}

// One part of a bed's facets, written by one thread.
struct Range {
    std::size_t firstTriangle = 0, endTriangle = 0;  // over the bed's pieces, left out ones counted
    std::size_t firstFacet = 0;
    BuildVolume::Extent extent;
    int error = 0;
};

// What the ranges of one bed share.
struct RangeJob {
    int fd = -1;
    float xOffset = 0, yOffset = 0;
    const BuildVolume* volume = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<float>* fraction = nullptr;
    std::atomic<std::size_t>* done = nullptr;  // facets written, of all beds
    std::size_t total = 0;                     // facets of all beds
};

}  // namespace

PrintBedInputs::PrintBedInputs(const SR3DsceneModelGroup& models, const SR3DmeshPool& pool, unsigned beds)
    : m_parent(models.modelMatrix), m_models(beds), m_beds(beds)
{
    std::vector<SR3DsceneModel*> copies;
    for (unsigned bed = 0; bed < beds; ++bed)
        for (const SR3DsceneModel& model : models.models)
            if (model.isShown() && model.bedIndex == static_cast<int32_t>(bed))
                m_models[bed].push_back(model);
    for (auto& bed : m_models)
        for (SR3DsceneModel& model : bed)
            copies.push_back(&model);
    // Flattening reads positions and triangles alone, and nothing hidden: on a model of millions
    // of triangles the normals, colours and wireframe would double what is copied on the way
    // from the click to the slicing engine.
    const SceneModelsCopy::Outcome copied = SceneModelsCopy::copyMeshes(copies, pool, m_pool, SceneModelsCopy::Models::Shown,
                                                                       SceneModelsCopy::Parts::Geometry);
    if (copied == SceneModelsCopy::Outcome::OutOfMemory)
        throw std::bad_alloc();
    if (copied == SceneModelsCopy::Outcome::MeshRefused)
        SDL_Log("A malformed mesh is left out of the print beds");
}

PrintBedInputs::~PrintBedInputs() { removeWritten(); }

void PrintBedInputs::removeWritten()
{
    for (Bed& bed : m_beds) {
        if (!bed.stlPath.empty())
            ::unlink(bed.stlPath.c_str());
        bed.stlPath.clear();
    }
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
    m_folder.clear();
}

bool PrintBedInputs::moveSTL(unsigned index, const std::string& path)
{
    Bed& bed = m_beds.at(index);
    if (bed.stlPath.empty())
        return false;
    if (std::rename(bed.stlPath.c_str(), path.c_str()) != 0) {
        SDL_Log("Could not move the STL of print bed %u to %s: %s", index, path.c_str(), std::strerror(errno));
        return false;
    }
    bed.stlPath.clear();
    return true;
}

// The bed's meshes as the scene's merge of one bed walks them (SR3DmergeTriangles::meshTriangles):
// shown models only, a top-level model placed by its print matrix and its parts by their own
// matrices, a group by its children, a text by its letters.
void PrintBedInputs::piecesOf(const SR3DsceneModel& model, const CIwFMat& parent, unsigned bed, unsigned depth,
                              std::vector<Piece>& pieces) const
{
    if (!model.visible || model.deleted || (depth == 0 && model.bedIndex != static_cast<int32_t>(bed)))
        return;
    const CIwFMat m = (depth == 0 ? model.printMatrix : model.modelMatrix) * parent;
    auto add = [&](const SR3Dmesh& mesh) {
        Piece piece;
        piece.mesh = &mesh;
        piece.matrix = m;
        piece.mirrored = SR3DmergeTriangles::mirrors(m);
        piece.triangles = mesh.indices.size() / 3;
        for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3)
            piece.facets += validTriangle(mesh, k) ? 1 : 0;
        if (!pieces.empty()) {
            piece.trianglesBefore = pieces.back().trianglesBefore + pieces.back().triangles;
            piece.facetsBefore = pieces.back().facetsBefore + pieces.back().facets;
        }
        pieces.push_back(piece);
    };
    switch (model.modelType) {
    case SR3DsceneModel::TYPE_MESH:
        if (model.meshIndex >= 0 && static_cast<std::size_t>(model.meshIndex) < m_pool.meshList.size())
            add(m_pool.meshList[static_cast<std::size_t>(model.meshIndex)]);
        break;
    case SR3DsceneModel::TYPE_GROUP:
        for (const SR3DsceneModel& child : model.children)
            piecesOf(child, m, bed, depth + 1, pieces);
        break;
    case SR3DsceneModel::TYPE_TEXT:
        for (const SR3Dmesh& letter : model.text.letters)
            add(letter);
        break;
    default:
        break;
    }
}

namespace {

// Flattens the triangles of one range into facets, a chunk at a time, each chunk written at its
// place in the file; the volume's extent follows the corners as they are written.
template <class PieceT>
void writeRange(const std::vector<PieceT>& pieces, Range& range, const RangeJob& job)
{
    const std::size_t facets = [&] {
        std::size_t count = 0;
        for (const PieceT& piece : pieces) {
            const std::size_t from = std::max(range.firstTriangle, piece.trianglesBefore);
            const std::size_t to = std::min(range.endTriangle, piece.trianglesBefore + piece.triangles);
            count += from < to ? to - from : 0;
        }
        return count;
    }();
    std::vector<char> chunk;
    try {
        chunk.resize(std::max<std::size_t>(1, std::min(facets, kFacetsPerChunk)) * binarystl::kFacetBytes);
    } catch (const std::exception&) {
        range.error = ENOMEM;
        return;
    }
    const std::size_t capacity = chunk.size() / binarystl::kFacetBytes;
    const bool judged = job.volume->known();
    std::size_t facet = range.firstFacet;
    std::size_t filled = 0;
    // Writes the chunk; false when the range must stop (a failed write, or Cancel).
    auto flush = [&] {
        if (filled > 0) {
            range.error = writeAt(job.fd, chunk.data(), filled * binarystl::kFacetBytes,
                                  static_cast<off_t>(binarystl::facetOffset(facet)));
            facet += filled;
            const std::size_t done = job.done->fetch_add(filled) + filled;
            filled = 0;
            if (job.fraction && job.total > 0)
                job.fraction->store(static_cast<float>(static_cast<double>(done) / static_cast<double>(job.total)));
        }
        return range.error == 0 && !(job.cancel && job.cancel->load());
    };
    const std::size_t order[2][3] = { { 0, 1, 2 }, { 0, 2, 1 } };
    for (const PieceT& piece : pieces) {
        const std::size_t from = std::max(range.firstTriangle, piece.trianglesBefore);
        const std::size_t to = std::min(range.endTriangle, piece.trianglesBefore + piece.triangles);
        if (from >= to)
            continue;
        const SR3Dmesh& mesh = *piece.mesh;
        const std::size_t* corner = order[piece.mirrored ? 1 : 0];
        for (std::size_t t = from - piece.trianglesBefore; t < to - piece.trianglesBefore; ++t) {
            const std::size_t k = t * 3;
            if (!validTriangle(mesh, k))
                continue;
            // The corners as the scene's merge places them (Z up: x, -z, y) and the facet's true
            // normal from them, in the order of a facet.
            CIwFVec3 corners[3];
            for (std::size_t c = 0; c < 3; ++c) {
                const CIwFVec3 p = piece.matrix.TransformVec(mesh.verts[mesh.indices[k + corner[c]]]) + CIwFVec3 {};
                corners[c] = { p.x, -p.z, p.y };
            }
            const CIwFVec3 normal = u3d::unitNormal(corners[0], corners[1], corners[2]);
            const float triangle[12] = { normal.x,     normal.y,     normal.z,     corners[0].x, corners[0].y, corners[0].z,
                                         corners[1].x, corners[1].y, corners[1].z, corners[2].x, corners[2].y, corners[2].z };
            binarystl::putFacet(chunk.data() + filled * binarystl::kFacetBytes, triangle, job.xOffset, job.yOffset);
            if (judged)
                for (int v = 0; v < 3; ++v)
                    job.volume->extend(range.extent, triangle[3 + v * 3] + job.xOffset, triangle[4 + v * 3] + job.yOffset,
                                       triangle[5 + v * 3]);
            if (++filled == capacity && !flush())
                return;
        }
    }
    flush();
}

}  // namespace

bool PrintBedInputs::gather(const BuildVolume& volume, float xOffset, float yOffset, const std::string& folder,
                            const std::atomic<bool>* cancel, std::atomic<float>* fraction, unsigned ranges)
{
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    // Every bed's pieces first: their facet counts fix each file's layout and the progress.
    std::vector<std::vector<Piece>> pieces(m_models.size());
    std::size_t total = 0;
    try {
        for (unsigned index = 0; index < m_models.size(); ++index) {
            for (const SR3DsceneModel& model : m_models[index])
                piecesOf(model, m_parent, index, 0, pieces[index]);
            if (!pieces[index].empty())
                total += pieces[index].back().facetsBefore + pieces[index].back().facets;
        }
    } catch (const std::exception&) {
        for (Bed& bed : m_beds)
            bed.complete = false;
        return !cancelled();
    }
    // The files go into a folder of our own, which no other user can look into.
    std::string failure;
    futils::makeDirectory(folder);
    std::string pattern = folder + "/beds-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data()))
        m_folder = made;
    else
        failure = std::strerror(errno);

    std::atomic<std::size_t> done { 0 };
    for (unsigned index = 0; index < m_models.size(); ++index) {
        if (cancelled())
            break;
        Bed& out = m_beds[index];
        out.complete = false;
        if (!failure.empty()) {
            SDL_Log("No folder for the STL of print bed %u: %s", index, failure.c_str());
            out.failure = kBedFileNotWritten;
            continue;
        }
        const std::vector<Piece>& bedPieces = pieces[index];
        const std::size_t triangles = bedPieces.empty() ? 0 : bedPieces.back().trianglesBefore + bedPieces.back().triangles;
        const std::size_t facets = bedPieces.empty() ? 0 : bedPieces.back().facetsBefore + bedPieces.back().facets;

        const std::string path = m_folder + "/bed" + std::to_string(index) + ".stl";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            SDL_Log("Could not create the STL of print bed %u: %s", index, std::strerror(errno));
            out.failure = kBedFileNotWritten;
            continue;
        }
        out.stlPath = path;
        char header[binarystl::kHeaderBytes];
        binarystl::putHeader(header, static_cast<std::uint32_t>(facets));
        int error = writeAt(fd, header, sizeof header, 0);
        // The file takes its whole length at once: the ranges then write inside it rather than
        // each growing it (a few per cent faster on ext4 with two ranges).
        if (error == 0 && ::ftruncate(fd, static_cast<off_t>(binarystl::facetOffset(facets))) != 0)
            error = errno;

        // The ranges: as many as there are processors to spare for them, and each large enough
        // to be worth a thread, unless the caller chose.
        std::size_t count = ranges > 0 ? ranges : 1 + platform::spareProcessors();
        if (ranges == 0)
            count = std::min(count, std::max<std::size_t>(1, facets / kMinFacetsPerRange));
        count = std::max<std::size_t>(1, std::min(count, std::max<std::size_t>(1, triangles)));
        std::vector<Range> parts(count);
        for (std::size_t r = 0; r < count; ++r) {
            parts[r].firstTriangle = triangles * r / count;
            parts[r].endTriangle = triangles * (r + 1) / count;
            // The facets before the range: those of the earlier pieces, and of its own piece the
            // valid triangles before its start.
            auto piece = std::upper_bound(bedPieces.begin(), bedPieces.end(), parts[r].firstTriangle,
                                          [](std::size_t at, const Piece& p) { return at < p.trianglesBefore; });
            if (piece != bedPieces.begin()) {
                --piece;
                const std::size_t into = std::min(parts[r].firstTriangle - piece->trianglesBefore, piece->triangles);
                std::size_t valid = into;
                if (piece->facets != piece->triangles) {
                    valid = 0;
                    for (std::size_t t = 0; t < into; ++t)
                        valid += validTriangle(*piece->mesh, t * 3) ? 1 : 0;
                }
                parts[r].firstFacet = piece->facetsBefore + valid;
            }
        }
        RangeJob job;
        job.fd = fd;
        job.xOffset = xOffset;
        job.yOffset = yOffset;
        job.volume = &volume;
        job.cancel = cancel;
        job.fraction = fraction;
        job.done = &done;
        job.total = total;
        if (error == 0) {
            std::vector<std::thread> threads;
            std::vector<std::size_t> leftOver;
            for (std::size_t r = 1; r < count; ++r) {
                try {
                    threads.emplace_back([&bedPieces, &parts, &job, r] { writeRange(bedPieces, parts[r], job); });
                } catch (const std::system_error&) {
                    leftOver.push_back(r);  // no thread to spare: this thread writes it too
                }
            }
            writeRange(bedPieces, parts[0], job);
            for (std::size_t r : leftOver)
                writeRange(bedPieces, parts[r], job);
            for (std::thread& thread : threads)
                thread.join();
            for (const Range& part : parts)
                error = error != 0 ? error : part.error;
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (cancelled())
            break;
        if (error != 0) {
            // Half a file must never reach the engine.
            SDL_Log("Could not write the STL of print bed %u: %s", index, std::strerror(error));
            ::unlink(path.c_str());
            out.stlPath.clear();
            out.failure = error == ENOMEM ? std::string() : std::string(kBedFileNotWritten);
            continue;
        }
        BuildVolume::Extent extent;
        for (const Range& part : parts)
            extent.merge(part.extent);
        out.refusal = volume.refusal(extent);
        out.extent = extent;
        out.facets = facets;
        out.complete = true;
    }
    if (cancelled()) {
        removeWritten();
        return false;
    }
    return true;
}

std::shared_ptr<PrintBedInputs> PrintBedInputs::gatherWithProgress(const SR3DsceneModelGroup& models,
                                                                   const SR3DmeshPool& pool, unsigned beds,
                                                                   const BuildVolume& volume, float xOffset,
                                                                   float yOffset, const std::string& folder,
                                                                   bool& cancelled)
{
    cancelled = false;
    std::shared_ptr<PrintBedInputs> inputs;
    try {
        inputs = std::make_shared<PrintBedInputs>(models, pool, beds);
    } catch (const std::bad_alloc&) {
        SDL_Log("Preparing the print beds failed: not enough memory to copy the models");
        return nullptr;
    }
    auto whole = std::make_shared<std::atomic<bool>>(false);
    const bool finished = LongWork::run("workPreparingBeds", "", [inputs, whole, volume, xOffset, yOffset, folder](LongWork::State& state) {
        *whole = inputs->gather(volume, xOffset, yOffset, folder, &state.cancelRequested, &state.fraction);
    });
    if (!finished) {
        SDL_Log("Preparing the print beds was cancelled");
        cancelled = true;
        return nullptr;
    }
    if (!*whole) {
        SDL_Log("Preparing the print beds failed");
        return nullptr;
    }
    return inputs;
}
