#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

class SR3DmeshPool;

// A mesh object of a 3MF model as read: vertices in file coordinates and index triples.
struct MFMesh {
    std::string id;
    std::vector<CIwFVec3> vertices;
    std::vector<uint32_t> indices;
    uint32_t triangleCount = 0;
};

// One component of a components object: the mesh object it places and its matrix.
class Component {
public:
    Component() = default;
    Component(std::string id, std::string objectId) : m_id(std::move(id)), m_objectId(std::move(objectId)) {}

    std::string getID() const { return m_id; }
    std::string getObjectID() const { return m_objectId; }
    CIwFMat& getTransMatx() { return m_transform; }
    const CIwFMat& getTransMatx() const { return m_transform; }

private:
    std::string m_id;
    std::string m_objectId;
    CIwFMat m_transform;
};

// The model part of a 3MF package, taken into memory. The package is a zip from outside: the
// part may inflate to at most `maxBytes`. Returns 0, or a non-zero status with `error` set.
class MFArchiveReader {
public:
    static constexpr uint64_t kMaxModelBytes = uint64_t(1) << 30;

    int readArchive(const std::string& packagePath, std::vector<char>& model, std::string& error,
                    uint64_t maxBytes = kMaxModelBytes);
    static std::string getFileName(const std::string& path);
};

// Reads a 3MF model into new meshes of the pool: one flat-shaded mesh per component of every
// build item (an item placing a mesh object directly counts as one component), each point taken
// through the component's matrix, then the item's, then from the file's Z-up axes into the
// scene's Y-up axes. All new meshes are then moved together to stand centred on the bed.
//
// The model comes from outside: elements, attributes, numbers and indices are all checked, and
// the first fault stops the read with `error()` set and nothing added to the pool.
class MFFileReader {
public:
    using ProgressCallback = void (*)(void* userData, float progress);
    using DoneCallback = void (*)(void* userData);

    // Deepest element nesting read; RapidXML parses recursively.
    static constexpr int kMaxDepth = 64;

    // Reads the model file at `fileName`.
    MFFileReader(std::string fileName, SR3DmeshPool* pool, ProgressCallback progress, void* userData,
                 DoneCallback done);
    // Reads model text already in memory (as MFArchiveReader gives it); `name` is for messages.
    MFFileReader(std::vector<char> modelText, std::string name, SR3DmeshPool* pool, ProgressCallback progress,
                 void* userData, DoneCallback done);

    // The whole read; true when every item was read and its meshes are in the pool.
    bool createModels(uint32_t colour);

    static bool readTransMatFromString(const std::string& text, CIwFMat* matrix);
    void addComponent(Component component);

    const std::string& error() const { return m_error; }
    size_t firstNewMesh() const { return m_firstNewMesh; }

private:
    bool load();
    bool readModel(uint32_t colour);
    void report(float progress) const;

    ProgressCallback m_progress = nullptr;
    void* m_userData = nullptr;
    DoneCallback m_done = nullptr;
    std::string m_fileName;
    std::vector<char> m_text;
    bool m_haveText = false;
    SR3DmeshPool* m_pool = nullptr;
    size_t m_firstNewMesh = 0;
    std::unordered_map<std::string, MFMesh> m_objects;
    std::unordered_map<std::string, std::vector<Component>> m_components;
    std::string m_error;
};

// A 3MF package read into the pool in one go: the model part, then its meshes. True when the
// meshes from `firstNewMesh` on are the package's; false with `error` set.
bool read3MFPackage(const std::string& packagePath, SR3DmeshPool* pool, uint32_t colour, std::string& error);
