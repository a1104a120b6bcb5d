#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

#include "tests/formats3d/Y3dTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

using namespace y3dtest;

namespace {

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

using t3dtest::FileSizeLimit;

// A seekable stream buffer in memory that offers its writer a put area of only `window` bytes at
// a time, as a file's buffer does: writes that fit go into the area, longer ones overflow it.
class WindowedBuffer : public std::streambuf {
public:
    explicit WindowedBuffer(size_t window) : m_window(window) { showAt(0); }

    std::string bytes() { return m_bytes.substr(0, std::max(m_end, at())); }

protected:
    int_type overflow(int_type c) override
    {
        const size_t position = at();
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            showAt(position);
            return traits_type::not_eof(c);
        }
        showAt(position);
        *pptr() = traits_type::to_char_type(c);
        showAt(position + 1);
        return c;
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::out))
            return pos_type(off_type(-1));
        const off_type base = dir == std::ios_base::beg ? 0
                              : dir == std::ios_base::cur ? off_type(at())
                                                          : off_type(std::max(m_end, at()));
        if (base + offset < 0)
            return pos_type(off_type(-1));
        showAt(size_t(base + offset));
        return pos_type(base + offset);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    size_t at() const { return pbase() ? size_t(pptr() - m_bytes.data()) : 0; }
    // The put area becomes the window from position on.
    void showAt(size_t position)
    {
        m_end = std::max(m_end, at());
        if (m_bytes.size() < position + m_window)
            m_bytes.resize(position + m_window);
        setp(m_bytes.data() + position, m_bytes.data() + position + m_window);
    }

    size_t m_window;
    size_t m_end = 0;
    std::string m_bytes;
};

}  // namespace

TEST(formats3d_y3d_save, savedFileOpensFromFolderAndName)
{
    t3dtest::TempDir dir;
    TestScene scene;
    addCubeModel(scene, "a");
    scene.ini = "x=1";
    std::string author = "me@example.com";
    ASSERT_TRUE(Y3Dfile().Y3Dexport(dir.file("part.y3d"), &scene, false, 1, author, 0));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { "part.y3d" });

    TestScene opened;
    std::string ini;
    Y3Dfile reader(dir.path(), "part.y3d", &opened, ini, 0, nullptr);
    EXPECT_TRUE(reader.errors.empty());
    EXPECT_EQ(reader.path, dir.file("part.y3d"));
    EXPECT_EQ(reader.versionText, "0,7");
    EXPECT_EQ(reader.fileVersion, 7u);
    EXPECT_EQ(ini, "x=1");
    EXPECT_EQ(opened.list.models.size(), 1u);

    Y3Dfile missing(dir.path(), "nothing.y3d", &opened, ini, 0, nullptr);
    EXPECT_TRUE(missing.errors.empty());
    EXPECT_TRUE(missing.log.empty());
}

TEST(formats3d_y3d_save, failedSaveKeepsThePreviousFileAndReportsFalse)
{
    t3dtest::TempDir dir;
    const std::string before = dir.write("scene.y3d", "the previous scene");
    TestScene scene;
    for (int i = 0; i < 40; ++i)
        addCubeModel(scene, "m" + std::to_string(i));
    std::string author;
    {
        FileSizeLimit full(1024);
        EXPECT_FALSE(Y3Dfile().Y3Dexport(dir.file("scene.y3d"), &scene, false, 1, author, 0));
        EXPECT_FALSE(Y3Dfile().Y3Dexport(dir.path(), "scene", &scene, false, 1, author, 0));
    }
    EXPECT_EQ(t3dtest::TempDir::read(before), "the previous scene");
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { "scene.y3d" });

    EXPECT_FALSE(Y3Dfile().Y3Dexport(dir.file("no/such/folder/x.y3d"), &scene, false, 1, author, 0));
    ASSERT_TRUE(Y3Dfile().Y3Dexport(dir.file("scene.y3d"), &scene, false, 1, author, 0));
    EXPECT_EQ(t3dtest::TempDir::read(before).substr(0, 4), "Y3D1");
}

TEST(formats3d_y3d_save, autosaveWritesExactlyTheStoredName)
{
    struct Case {
        std::string name;
        std::string written;
    };
    const Case cases[] = {
        { "s", "s.y3d" },
        { "s.y3d", "s.y3d" },
        { "s.Y3D", "s.Y3D" },
        { "s.obj", "s.obj.y3d" },
    };
    for (const Case& c : cases) {
        t3dtest::TempDir dir;
        TestScene scene;
        std::string author;
        EXPECT_TRUE(Y3Dfile().Y3Dexport(dir.path(), c.name, &scene, false, 1, author, 0));
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { c.written }) << c.name;
    }
}

// The bytes a save writes after the header (which holds the date), scrambled and plain, for a
// scene of cubes and a mesh large enough to span many of the writer's pieces, against digests
// of what saving gave when these cases were written: how the writer gets its bytes out must not
// change one of them.
TEST(formats3d_y3d_save, savedBytesStayTheSame)
{
    TestScene scene;
    addCubeModel(scene, "first");
    addCubeModel(scene, "second", { 20, 0, 0 });
    SR3Dmesh grid("grid", 0, 0xff406080);
    const int side = 120;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            grid.addVert(float(x) * 0.5f, float((x * 31 + z * 17) % 11) * 0.05f, float(z) * 0.5f);
            grid.addNorm(0.0f, 1.0f, 0.0f);
        }
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x) {
            const uint32_t a = uint32_t(z * side + x), b = a + 1, c = a + uint32_t(side), d = c + 1;
            grid.indices.insert(grid.indices.end(), { a, c, b, b, c, d });
        }
    grid.drawCount = uint32_t(grid.indices.size());
    grid.box.bboxFromVerts(grid.verts);
    scene.pool.meshList.push_back(std::move(grid));
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_MESH;
    model.meshIndex = int32_t(scene.pool.meshList.size() - 1);
    model.modelBox = scene.pool.meshList.back().box;
    model.material.specular = 0xff101010;
    scene.list.models.push_back(model);
    const struct {
        unsigned char scramble;
        size_t size;
        uint64_t digest;
    } cases[] = {
        { 1, 572108, 0xb6cc930e0b38ea0dull },
        { 0, 572108, 0x7240bf9781d7a6a1ull },
    };
    // Into memory, where the writer fills the stream's buffer directly, and into a file, whose
    // small buffer takes the short writes while the arrays go through the writer's own.
    t3dtest::TempDir dir;
    const auto savedToFile = [&](unsigned char scramble) {
        std::string author = "maker@example.com";
        EXPECT_TRUE(Y3Dfile().Y3Dexport(dir.file("saved.y3d"), &scene, false, scramble, author, 0));
        std::ifstream in(dir.file("saved.y3d"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // And through put areas of several sizes, so that short writes meet room left in them while
    // longer writes before them are still on their way.
    const auto savedThroughWindow = [&](unsigned char scramble, size_t window) {
        WindowedBuffer buffer(window);
        std::iostream stream(&buffer);
        std::string author = "maker@example.com";
        Y3Dfile().Y3Dexport(stream, &scene, false, scramble, author, 0);
        EXPECT_TRUE(stream.good());
        return buffer.bytes();
    };
    for (const auto& c : cases) {
        for (const std::string& bytes :
             { saveToString(scene, c.scramble), savedToFile(c.scramble), savedThroughWindow(c.scramble, 100),
               savedThroughWindow(c.scramble, 3000), savedThroughWindow(c.scramble, 12000) }) {
            const size_t pool = bytes.find("MPOL");
            ASSERT_NE(pool, std::string::npos);
            uint64_t hash = 14695981039346656037ull;
            for (size_t i = pool; i < bytes.size(); ++i)
                hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
            EXPECT_EQ(bytes.size() - pool, c.size) << int(c.scramble);
            EXPECT_EQ(hash, c.digest) << int(c.scramble) << std::hex << ": 0x" << hash;
        }
    }
}
