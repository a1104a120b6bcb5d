#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/BinaryStream.h"

class CIwTexture;
class IFontsProvider;
class ISRscene;
class SR3Dmaterial;
class SR3Dmesh;
class SR3DmeshPool;
class SR3DsceneModel;
class SR3DsceneModelGroup;
class snapPoint;
namespace y3d {
class ArrayReads;
struct StoredBytes;
}  // namespace y3d

// Reader and writer of the native scene file (".y3d"): little-endian tagged blocks inside one
// "Y3D1" block holding the header, the mesh pool, the texture pool, the model tree and a free
// resource text. One object serves one read or one write; it keeps the error list and the log.
//
// Files come from anywhere, so the reader trusts no count, length or reference: each is checked
// against the bytes left in its block, every mesh is validated before it reaches the pool, and a
// damaged file ends with entries in `errors`, never with a crash or a huge allocation.
class Y3Dfile {
public:
    uint32_t fileVersion = 0;
    // Positions in "TAG: " log lines are relative to this one.
    uint64_t logBasePosition = 0;
    std::vector<bool> usedTextures;  // one per pool texture, set while preparing a write
    std::vector<std::string> errors;  // severity ": " message
    std::vector<std::string> log;
    std::string path;
    std::string versionText;
    IFontsProvider* fontsProvider = nullptr;  // not owned; may be null

    // The version word written; versions 6 and 7 are read.
    static constexpr uint32_t kVersionWord = 0x70000;
    // Deeper nesting of groups is refused: each level costs stack while reading.
    static constexpr unsigned kMaxGroupDepth = 64;

    Y3Dfile() = default;
    // Reads folder + "/" + name into the scene at once; errors are left in `errors`. The last
    // argument is accepted for callers that pass it and changes nothing.
    Y3Dfile(const std::string& folder, const std::string& name, ISRscene* scene, std::string& iniText,
            uint64_t modelId, IFontsProvider* provider, bool unused = false);

    // Writing whole files. The stream must be readable too: scrambling reads the written pool
    // back. A failure shows as the stream's fail state.
    void Y3Dexport(std::iostream& stream, ISRscene* scene, bool selectedOnly, unsigned char scramble,
                   std::string& author, uint64_t modelId);
    // Writing a whole file into memory (autosaves, copies and uploads): bytes is replaced by the
    // file, put into one buffer sized for it ahead, so large arrays are copied once and never
    // moved while the buffer grows. False when the scene cannot be written.
    bool exportBytes(ISRscene* scene, bool selectedOnly, unsigned char scramble, std::string& author,
                     uint64_t modelId, std::string& bytes);
    // The bytes a "MESH" block of mesh takes in a file.
    static uint64_t meshBlockSize(const SR3Dmesh& mesh);
    // Writes a temporary file beside `path` and renames it into place only when every byte
    // reached the disk: false on any failure, and the previous file is then untouched.
    bool Y3Dexport(const std::string& path, ISRscene* scene, bool selectedOnly, unsigned char scramble,
                   std::string& author, uint64_t modelId);
    // The autosave form: folder + "/" + name, with ".y3d" appended unless the name already ends
    // with it in any letter case.
    bool Y3Dexport(const std::string& folder, const std::string& name, ISRscene* scene, bool selectedOnly,
                   unsigned char scramble, std::string& author, uint64_t modelId);

    // Reading whole files: meshes and textures are appended to the pool, models to the group.
    // A file that cannot be opened reads nothing and reports nothing.
    void Y3Dimport(const std::string& filePath, ISRscene* scene, std::string& iniText, uint64_t modelId);
    void Y3Dimport(const std::string& filePath, SR3DmeshPool* pool, SR3DsceneModelGroup& group,
                   std::string& iniText, uint64_t modelId);
    // The reader proper, over any seekable stream positioned at the start of a file.
    void importStream(std::istream& stream, SR3DmeshPool* pool, SR3DsceneModelGroup& group, std::string& iniText,
                      uint64_t modelId);

    // Container.
    bool nextTag(const std::string& tag, BinaryInputStream& in, uint64_t& endPosition, bool optional);
    bool findBlock(BinaryInputStream& in, const std::string& tag, uint32_t& size);
    void errorReport(const std::string& message, const std::string& severity);
    void logEntry(const std::string& text);

    // Meshes and textures.
    void exportMesh(BinaryOutputStream& out, SR3Dmesh& mesh, uint64_t modelId);
    void importMesh(BinaryInputStream& in, SR3Dmesh& mesh, uint64_t modelId);
    void exportTexture(BinaryOutputStream& out, CIwTexture* texture, const std::string& folder,
                       const std::string& fileName, bool embedImage);
    void encryptBlock(std::iostream& stream, uint64_t& start, uint64_t& end, std::string_view key);
    std::string unencryptBlock(std::istream& stream, uint64_t start, uint64_t end, std::string_view key);

    // Scene models.
    uint32_t prewireModels(ISRscene* scene, bool selectedOnly);
    uint32_t prewireModels(SR3DmeshPool* pool, SR3DsceneModelGroup& group, bool selectedOnly);
    void prewireSM(SR3DsceneModel& model, SR3DmeshPool* pool, uint32_t& counter, bool selectedOnly);
    void prewireSM2(SR3DsceneModel& model, SR3DmeshPool* pool);
    void exportSMgroup(BinaryOutputStream& out, SR3DsceneModelGroup& group, const std::string& name,
                       const std::string& description, const std::string& tags, bool selectedOnly);
    void exportSMmodel(BinaryOutputStream& out, SR3DsceneModel& model, bool selectedOnly, uint32_t& written,
                       uint32_t level);
    void exportSMheader(BinaryOutputStream& out, SR3DsceneModel& model, bool withTextMeshes);
    void exportMaterial(BinaryOutputStream& out, const SR3Dmaterial& material);
    void exportSMsnapPoints(BinaryOutputStream& out, const std::vector<snapPoint>& points);

    void importSMgroup(BinaryInputStream& in, SR3DsceneModelGroup& group, SR3DmeshPool* pool, uint32_t meshBase,
                       std::string& name, std::string& description, std::string& tags);
    bool importSMmodel(BinaryInputStream& in, SR3DsceneModel& model, SR3DmeshPool* pool, uint32_t meshBase);
    bool importSMheader(BinaryInputStream& in, SR3DsceneModel& model, SR3DmeshPool* pool, uint32_t meshBase);
    void importMaterial(BinaryInputStream& in, SR3Dmaterial& material);
    void importText(BinaryInputStream& in, SR3DsceneModel& model, uint32_t colour, bool withTextMeshes);
    void importSMsnapPoints(BinaryInputStream& in, SR3DsceneModel& model);
    void importCopyMaterials(SR3DmeshPool* pool, SR3DsceneModel& model);

private:
    // Writing helpers.
    static long long openBlock(BinaryOutputStream& out, const char* tag);
    static void writePadded(BinaryOutputStream& out, const std::string& text);
    void writeHeader(BinaryOutputStream& out, unsigned char scramble, std::string& author);
    void writeMeshPool(BinaryOutputStream& out, SR3DmeshPool* pool, uint32_t count, unsigned char scramble,
                       uint64_t modelId);
    void writeTexturePool(BinaryOutputStream& out, SR3DmeshPool* pool);
    // The bytes a write of the prepared scene takes: exact for everything but the images, which
    // are counted at the most their PNG form can take.
    uint64_t fileSizeBound(SR3DmeshPool* pool, SR3DsceneModelGroup& group, const std::string& iniText,
                           const std::string& author, bool selectedOnly);

    // Reading helpers, each bounded by the end of the block being read.
    uint64_t bytesLeft(BinaryInputStream& in, uint64_t end);
    // A padded string; image bytes keep their zeros, texts are cut at the first one.
    bool readPadded(BinaryInputStream& in, std::string& text, uint64_t end, bool cutAtZero = true);
    // An array stored as a count and values, appended to `values` through convert and check: the
    // number of values the array holds once it is read. `announced` is the stored count, and
    // `whole` says whether every value it announced fits its block and came.
    template <typename Wide, typename Narrow, typename Convert, typename Check>
    size_t readArray(BinaryInputStream& in, std::vector<Wide>& values, uint64_t end, uint32_t& announced,
                     bool& whole, Convert convert, Check& check, y3d::ArrayReads& reads);
    // count stored values, appended through convert and check: from the stream at once, or from
    // where they lie in memory when reads runs. How many are appended.
    template <typename Wide, typename Narrow, typename Convert, typename Check>
    size_t readValues(BinaryInputStream& in, std::vector<Wide>& values, size_t count, Convert convert, Check& check,
                      y3d::ArrayReads& reads);
    // Where the bytes at the stream's position lie, when the whole stream is in memory.
    static bool storedBytes(BinaryInputStream& in, y3d::StoredBytes& stored);
    static bool seekTo(BinaryInputStream& in, uint64_t position);
    bool readHeader(BinaryInputStream& in, int32_t& flags);
    void readMeshPool(BinaryInputStream& in, SR3DmeshPool* pool, uint64_t end, bool scrambled, uint64_t modelId);
    // Bytes start..end of a stream (no more than it holds), the input position kept.
    struct Stretch {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    static Stretch readStretch(std::istream& stream, uint64_t start, uint64_t end);
    void readMeshes(BinaryInputStream& in, SR3DmeshPool* pool, uint32_t count, uint64_t end, uint64_t modelId);
    void readTexturePool(BinaryInputStream& in, SR3DmeshPool* pool, uint64_t end);
    void readTexture(BinaryInputStream& in, SR3DmeshPool* pool, uint64_t end);
    void reportCutShort(BinaryInputStream& in, const char* part);
    void readResources(BinaryInputStream& in, std::string& iniText, uint64_t end);
    void logModelHeader(const SR3DsceneModel& model, int32_t flags);
    bool readMeshTail(BinaryInputStream& in, SR3DsceneModel& model);
    bool readModelChildren(BinaryInputStream& in, SR3DsceneModel& group, SR3DmeshPool* pool, uint32_t meshBase);
    bool readSnapPoint(BinaryInputStream& in, snapPoint& point, uint64_t end);
    void readInnerMeshBlocks(BinaryInputStream& in, SR3Dmesh& mesh, int32_t flags, uint64_t end);
    // Validates a mesh read from the file; false (with an error entry) when it must be dropped.
    bool acceptMesh(const SR3Dmesh& mesh, const char* what);

    // Pool index of each mesh of the file being read, in file order; -1 for a dropped mesh.
    std::vector<int32_t> m_fileMeshes;
    unsigned m_depth = 0;
    uint64_t m_headerEnd = 0;  // end of the "SMHD" block being read
    std::string m_readPath;    // path of the file being opened, for the log header
    const std::istream* m_endOf = nullptr;  // the stream m_streamEnd belongs to
    uint64_t m_streamEnd = 0;
    // Set while the positions of a mesh are read: one of them is not a finite number.
    bool m_nonFiniteVerts = false;
    // The largest index of the index list last read (0 for none), found while the indices passed.
    uint32_t m_largestIndex = 0;
};
