#include "formats3d/y3d/Y3Dfile.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <new>
#include <sstream>
#include <streambuf>

#include <SDL.h>

#include "core/futils.h"
#include "core/strutil.h"
#include "formats3d/ISRscene.h"
#include "formats3d/SafeFileStream.h"
#include "formats3d/reading/MemoryStreamBuffer.h"
#include "platform/MappedFile.h"
#include "graphics/CIwTexture.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

// Whole files: the order of the top-level blocks when writing and reading.

namespace {

// A stream that keeps no bytes, only where they would go and how far they reach: the size of a
// part of a file, written once over it, block sizes patched behind and all.
class CountingBuffer : public std::streambuf {
public:
    uint64_t size() const { return m_end; }

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        advance(static_cast<uint64_t>(count));
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            advance(1);
        return traits_type::not_eof(c);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        const off_type base = dir == std::ios_base::beg ? 0
                              : dir == std::ios_base::cur ? static_cast<off_type>(m_at)
                                                          : static_cast<off_type>(m_end);
        if (!(which & std::ios_base::out) || base + offset < 0)
            return pos_type(off_type(-1));
        m_at = static_cast<uint64_t>(base + offset);
        return pos_type(base + offset);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    void advance(uint64_t count)
    {
        m_at += count;
        m_end = std::max(m_end, m_at);
    }

    uint64_t m_at = 0;
    uint64_t m_end = 0;
};

// What the header names when the author is not known.
constexpr std::string_view kDefaultAuthor = "Tarnivelle3D Software";
constexpr std::string_view kUndefined = "<Undefined>";

// The bytes writePadded gives a text of length bytes.
uint64_t paddedSize(size_t length)
{
    return 4 + length + (4 - length % 4);
}

}  // namespace

Y3Dfile::Y3Dfile(const std::string& folder, const std::string& name, ISRscene* scene, std::string& iniText,
                 uint64_t modelId, IFontsProvider* provider, bool)
    : fontsProvider(provider)
{
    Y3Dimport(folder + "/" + name, scene, iniText, modelId);
}

void Y3Dfile::writeHeader(BinaryOutputStream& out, unsigned char scramble, std::string& author)
{
    std::string copyright = author;
    std::string contact = author;
    if (author.empty()) {
        author = kDefaultAuthor;
        copyright = contact = kUndefined;
    }
    const long long size = openBlock(out, "HEAD");
    out.write(int32_t(scramble == 1 ? 2 : 0));
    writePadded(out, "Author: " + author);
    writePadded(out, "Date:" + futils::getTimeString("%d-%b-%Y %H:%M:%S"));
    writePadded(out, "Copyright: " + copyright);
    writePadded(out, "Email/Web: " + contact);
    writePadded(out, "Tags:");
    out.writeObjectSize(size);
}

void Y3Dfile::Y3Dexport(std::iostream& stream, ISRscene* scene, bool selectedOnly, unsigned char scramble,
                        std::string& author, uint64_t modelId)
{
    if (!scene || !scene->meshPool()) {
        stream.setstate(std::ios::failbit);
        return;
    }
    // The file holds the document as the user sees it, never a tool's half-made preview.
    scene->finishEditing();
    SR3DmeshPool* pool = scene->meshPool();
    SR3DsceneModelGroup& group = scene->modelList();
    BinaryOutputStream out(stream);
    // The file's block and the version word.
    const long long fileSize = openBlock(out, "Y3D1");
    const long long first = fileSize - 4;
    out.write(int32_t(kVersionWord));
    // The header: scrambling flag and author.
    writeHeader(out, scramble, author);
    // Decide which meshes and textures the models written need, and number them.
    const uint32_t meshCount = prewireModels(pool, group, selectedOnly);
    // The meshes, scrambled when asked.
    writeMeshPool(out, pool, meshCount, scramble, modelId);
    // The textures.
    writeTexturePool(out, pool);
    // The model list.
    long long size = openBlock(out, "SPOL");
    out.write(int32_t(1));
    exportSMgroup(out, group, group.name, group.description, group.tags, selectedOnly);
    out.writeObjectSize(size);
    // The resources: the scene's settings text, when it has one.
    size = openBlock(out, "RSRC");
    out.write(int32_t(1));
    if (!scene->iniText().empty()) {
        const long long ini = openBlock(out, "INIF");
        writePadded(out, scene->iniText());
        out.writeObjectSize(ini);
    }
    out.writeObjectSize(size);
    // Close the file's block.
    out.writeObjectSize(fileSize);
    // Block sizes are 32-bit: a bigger scene cannot be stored, and its wrapped sizes would make a
    // file that no reader can walk. The save must fail instead of reporting success.
    if (fileSize >= 0 && out.good() && out.tell() - first > 0x7fffffffLL) {
        SDL_Log("Scene too large for the native scene file (%lld bytes)", out.tell() - first);
        stream.setstate(std::ios::failbit);
    }
}

uint64_t Y3Dfile::fileSizeBound(SR3DmeshPool* pool, SR3DsceneModelGroup& group, const std::string& iniText,
                                const std::string& author, bool selectedOnly)
{
    constexpr uint64_t kBlock = 8;  // a tag and its size
    // The file's block, the version word and the header: its flag and five texts as writeHeader
    // words them, the date at the longest a month's name may make it.
    const size_t name = author.empty() ? kDefaultAuthor.size() : author.size();
    const size_t contact = author.empty() ? kUndefined.size() : author.size();
    uint64_t size = kBlock + 4 + kBlock + 4 + paddedSize(std::strlen("Author: ") + name) + paddedSize(64)
        + 2 * paddedSize(std::strlen("Copyright: ") + contact) + paddedSize(std::strlen("Tags:"));
    // The meshes, each exactly.
    size += kBlock + 4;
    for (const SR3Dmesh& mesh : pool->meshList)
        if (mesh.exportIndex >= 0)
            size += meshBlockSize(mesh);
    // The textures: a PNG image is never much larger than its texels, plus a filter byte a row
    // and the chunk and compression framing.
    bool textures = false;
    for (size_t i = 0; i < pool->textures.size(); ++i) {
        const CIwTexture* texture = pool->textures[i].get();
        if (i >= usedTextures.size() || !usedTextures[i] || !texture || !texture->HasTexels())
            continue;
        if (!textures)
            size += kBlock + 4;  // the pool is written only with a texture in it
        textures = true;
        const uint64_t texels = uint64_t(texture->GetWidth()) * texture->GetHeight() * texture->GetBytesPerPixel();
        size += kBlock + paddedSize(pool->textureFolders[i].size()) + paddedSize(pool->textureFiles[i].size())
            + paddedSize(texels + texels / 128 + texture->GetHeight() + 4096);
    }
    // The model tree, written once without keeping its bytes: it is small beside the meshes.
    CountingBuffer counted;
    std::ostream counting(&counted);
    BinaryOutputStream out(counting);
    Y3Dfile().exportSMgroup(out, group, group.name, group.description, group.tags, selectedOnly);
    size += kBlock + 4 + counted.size();
    // The resources.
    size += kBlock + 4 + (iniText.empty() ? 0 : kBlock + paddedSize(iniText.size()));
    return size;
}

bool Y3Dfile::exportBytes(ISRscene* scene, bool selectedOnly, unsigned char scramble, std::string& author,
                          uint64_t modelId, std::string& bytes)
{
    if (!scene || !scene->meshPool())
        return false;
    scene->finishEditing();
    prewireModels(scene->meshPool(), scene->modelList(), selectedOnly);
    std::string buffer;
    buffer.reserve(static_cast<size_t>(
        fileSizeBound(scene->meshPool(), scene->modelList(), scene->iniText(), author, selectedOnly)));
    // The stream writes into the whole of the reserved buffer and hands it back as it is, cut to
    // the bytes written: nothing is filled first, grown or copied on the way out.
    std::stringstream stream(std::move(buffer), std::ios::in | std::ios::out | std::ios::binary);
    Y3Dexport(stream, scene, selectedOnly, scramble, author, modelId);
    if (!stream)
        return false;
    bytes = std::move(stream).str();
    return true;
}

bool Y3Dfile::Y3Dexport(const std::string& filePath, ISRscene* scene, bool selectedOnly, unsigned char scramble,
                        std::string& author, uint64_t modelId)
{
    SafeFileStream file(filePath);
    if (!file.isOpen())
        return false;
    Y3Dexport(file.stream(), scene, selectedOnly, scramble, author, modelId);
    return file.commit();
}

bool Y3Dfile::Y3Dexport(const std::string& folder, const std::string& name, ISRscene* scene, bool selectedOnly,
                        unsigned char scramble, std::string& author, uint64_t modelId)
{
    // The scene keeps a name ending in ".Y3D" as its stored path; a second extension would save
    // somewhere the scene never looks.
    std::string filePath = folder + "/" + name;
    if (!strutil::stringEndsWithCI(filePath, ".y3d"))
        filePath += ".y3d";
    return Y3Dexport(filePath, scene, selectedOnly, scramble, author, modelId);
}

void Y3Dfile::Y3Dimport(const std::string& filePath, ISRscene* scene, std::string& iniText, uint64_t modelId)
{
    if (scene)
        Y3Dimport(filePath, scene->meshPool(), scene->modelList(), iniText, modelId);
}

void Y3Dfile::Y3Dimport(const std::string& filePath, SR3DmeshPool* pool, SR3DsceneModelGroup& group,
                        std::string& iniText, uint64_t modelId)
{
    // The file is mapped for the walk through its blocks, which touches a small part of it; the
    // arrays of its meshes are copied out of the page cache by the kernel once, straight into the
    // arrays that keep them, and descrambled there. Saving replaces a scene file by renaming a
    // new one over it, so a file being read is never cut short under the mapping.
    platform::MappedFile file;
    try {
        // A file that does not open leaves the scene as it was.
        if (!file.open(filePath, false))
            return;
    } catch (const std::bad_alloc&) {
        errorReport("NoMemory", "CRITICAL");
        return;
    }
    MemoryStreamBuffer bytes(file.bytes(), &file);
    std::istream stream(&bytes);
    m_readPath = filePath;
    importStream(stream, pool, group, iniText, modelId);
}

bool Y3Dfile::readHeader(BinaryInputStream& in, int32_t& flags)
{
    uint64_t end = 0;
    if (!nextTag("HEAD", in, end, false))
        return false;
    in.read(flags);
    static const char* const labels[] = { "Author: ", "Date: ", "Copyright: ", "Link: ", "Tags: " };
    for (const char* label : labels) {
        std::string line;
        readPadded(in, line, end);
        logEntry(label + line);
    }
    seekTo(in, end);
    return true;
}

void Y3Dfile::readResources(BinaryInputStream& in, std::string& iniText, uint64_t end)
{
    logEntry("///// Reading Resources /////////////////////////////////////////////////////////");
    int32_t count = 0;
    in.read(count);
    if (nextTag("INIF", in, end, true))
        readPadded(in, iniText, end);
    seekTo(in, end);
}

void Y3Dfile::reportCutShort(BinaryInputStream& in, const char* part)
{
    // Counts read from a cut-off file come back as 0 and would end their loops quietly.
    if (!in.good())
        errorReport(std::string("Unexpected end of data while reading ") + part, "ERROR");
}

void Y3Dfile::importStream(std::istream& stream, SR3DmeshPool* pool, SR3DsceneModelGroup& group, std::string& iniText,
                           uint64_t modelId)
{
    if (!pool)
        return;
    m_fileMeshes.clear();
    m_depth = 0;
    m_endOf = nullptr;
    BinaryInputStream in(stream);
    try {
        // The file's block; anything else is not a scene file.
        const std::streamoff start = stream.tellg();
        logBasePosition = start >= 0 ? static_cast<uint64_t>(start) : 0;
        uint64_t end = 0;
        if (!nextTag("Y3D1", in, end, false)) {
            errorReport("y3d_not_recognised", "CRITICAL");
            return;
        }
        // The version word: the high byte is the major version, the next the minor.
        uint32_t word = 0;
        in.read(word);
        fileVersion = word >> 16;
        logEntry("File version = " + std::to_string(word >> 24) + std::to_string((word >> 16) & 0xff));
        path = m_readPath;
        versionText = std::to_string(word >> 24) + "," + std::to_string((word >> 16) & 0xff);
        // Only the versions this reader knows are read.
        if (fileVersion <= 5 || fileVersion >= 8) {
            errorReport(fileVersion <= 5 ? "y3d_no_longer_supported" : "y3d_too_new", "CRITICAL");
            return;
        }
        // The header.
        int32_t flags = 0;
        if (!readHeader(in, flags)) {
            errorReport("y3d_no_file_header", "CRITICAL");
            return;
        }
        // The meshes, added to the pool after those it already holds.
        const auto meshBase = static_cast<uint32_t>(pool->meshList.size());
        if (!nextTag("MPOL", in, end, false)) {
            errorReport("y3d_no_meshes", "CRITICAL");
            return;
        }
        logEntry("///// Reading Meshes /////////////////////////////////////////////////////////");
        readMeshPool(in, pool, end, (flags & 2) != 0, modelId);
        reportCutShort(in, "meshes");
        seekTo(in, end);
        // The textures, when the file has any.
        if (nextTag("TPOL", in, end, true))
            readTexturePool(in, pool, end);
        seekTo(in, end);
        // The model list.
        const std::streamoff models = stream.tellg();
        logBasePosition = models >= 0 ? static_cast<uint64_t>(models) : logBasePosition;
        if (!nextTag("SPOL", in, end, false)) {
            errorReport("y3d_no_scene_models", "CRITICAL");
            return;
        }
        logEntry("///// Reading Scene Models /////////////////////////////////////////////////////////");
        int32_t count = 0;
        in.read(count);
        std::string name, description, tags;
        importSMgroup(in, group, pool, meshBase, name, description, tags);
        reportCutShort(in, "scene models");
        seekTo(in, end);
        // The resources, when the file has any.
        if (nextTag("RSRC", in, end, true))
            readResources(in, iniText, end);
        else
            seekTo(in, end);
        // The environment block is skipped.
        nextTag("ENVI", in, end, true);
        seekTo(in, end);
    } catch (const std::exception&) {
        // Running out of memory on a huge or hostile file is reported, not thrown on.
        errorReport("NoMemory", "CRITICAL");
    }
}
