// Meshes drawn from GL buffers: the same pixels as the client-array draw, one upload per change of
// the arrays (none per frame), copies with buffers of their own, and buffers given back when the
// mesh dies or its context ends.
#include <gtest/gtest.h>

#include "graphics/DrawRecorder.h"
#include "graphics/GlContext.h"
#include "model/SR3Dmesh.h"
#include "tests/graphics/GlFixture.h"
#include "tests/model/ModelTestUtil.h"

namespace {

// Meshes are placed in window pixels: the projection maps x right and y down over the window.
class model_meshbuffers : public t3dtest::GlTest {
protected:
    void SetUp() override
    {
        t3dtest::GlTest::SetUp();
        SR3D::SetOrtho(0.0f, float(kWidth), float(kHeight), 0.0f, -100.0f, 100.0f);
        SR3D::LightingOff();
        glDisable(GL_MULTISAMPLE);
        glColor4ub(255, 255, 255, 255);
    }

    static std::vector<uint8_t> frame()
    {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static void clear() { SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

    // Draws the mesh through client arrays (the recorder turns the buffers off) and returns the frame.
    static std::vector<uint8_t> clientArrayFrame(SR3Dmesh& mesh, IwGxPrimType kind, bool vertexColours)
    {
        clear();
        gfx::ScopedDrawRecording recording;
        mesh.render(kind, vertexColours);
        return frame();
    }

    static std::vector<uint8_t> bufferFrame(SR3Dmesh& mesh, IwGxPrimType kind, bool vertexColours)
    {
        clear();
        const uint64_t before = SR3DmeshBuffers::uploadCount();
        mesh.render(kind, vertexColours);
        EXPECT_GT(SR3DmeshBuffers::uploadCount(), before) << "drawn from client arrays, not from buffers";
        return frame();
    }

    // A square of two triangles with a different colour at each corner.
    static SR3Dmesh colouredSquare()
    {
        SR3Dmesh mesh;
        mesh.verts = { { 8, 6, 0 }, { 50, 8, 0 }, { 6, 40, 0 }, { 52, 42, 0 } };
        mesh.colours = { 0xff0000ff, 0xff00ff00, 0xffff0000, 0xff00ffff };
        mesh.uvs = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
        mesh.indices = { 0, 1, 2, 2, 1, 3 };
        mesh.drawCount = 6;
        mesh.calcNormals();
        return mesh;
    }
};

}  // namespace

TEST_F(model_meshbuffers, buffersDrawTheSamePixelsAsClientArrays)
{
    struct Case {
        IwGxPrimType kind;
        bool vertexColours;
        bool lit;
    };
    const Case cases[] = { { IW_GX_TRI_LIST, true, false }, { IW_GX_TRI_LIST, false, false },
                           { IW_GX_LINE_LIST, true, false }, { IW_GX_TRI_LIST, false, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " colours " << c.vertexColours << " lit " << c.lit);
        SR3Dmesh mesh = colouredSquare();
        if (c.lit) {
            const float position[4] = { 0.3f, -0.2f, 1.0f, 0.0f };
            glLightfv(GL_LIGHT0, GL_POSITION, position);
            SR3D::LightingOn();
        }
        glColor4ub(200, 120, 40, 255);
        const std::vector<uint8_t> client = clientArrayFrame(mesh, c.kind, c.vertexColours);
        glColor4ub(200, 120, 40, 255);
        const std::vector<uint8_t> buffered = bufferFrame(mesh, c.kind, c.vertexColours);
        SR3D::LightingOff();
        EXPECT_TRUE(client == buffered);
        // Something was drawn at all.
        bool drawn = false;
        for (size_t i = 0; i + 3 < client.size(); i += 4)
            drawn = drawn || client[i] != 0 || client[i + 1] != 0 || client[i + 2] != 0;
        EXPECT_TRUE(drawn);
    }
}

TEST_F(model_meshbuffers, framesUploadNothingUntilTheArraysChange)
{
    SR3Dmesh mesh = modeltest::square(10, 10, 30, 30);
    const uint64_t first = SR3DmeshBuffers::uploadCount();
    mesh.render(IW_GX_TRI_LIST);
    // Positions, normals and indices; no colours or texture coordinates to upload.
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - first, 3u);
    const uint64_t drawn = SR3DmeshBuffers::uploadCount();
    for (int i = 0; i < 5; ++i)
        mesh.render(IW_GX_TRI_LIST, i % 2 == 0);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount(), drawn);

    // A move of the vertices uploads the positions alone, and the square is drawn where it went.
    mesh.translateVerts({ 20, 10, 0 });
    clear();
    mesh.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - drawn, 1u);
    EXPECT_EQ(t3dtest::readPixel(15, 15), (CIwColour { 0, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(40, 30), (CIwColour { 255, 255, 255, 255 }));

    // Normals again: normals alone.
    const uint64_t moved = SR3DmeshBuffers::uploadCount();
    mesh.calcNormals();
    mesh.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - moved, 1u);

    // A sculpt stroke and its undo: positions and normals.
    const uint64_t stroked = SR3DmeshBuffers::uploadCount();
    std::vector<uint32_t> list { 0 };
    std::vector<CIwFVec3> positions { { 32, 12, 0 } };
    mesh.swapVertsByIndex(list, positions);
    mesh.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - stroked, 2u);

    // A change of size is noticed unannounced; the wireframe's edges are uploaded once.
    const uint64_t renormalised = SR3DmeshBuffers::uploadCount();
    mesh.verts.push_back({ 0, 0, 0 });
    mesh.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - renormalised, 1u);
    mesh.render(IW_GX_LINE_LIST);
    mesh.render(IW_GX_LINE_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - renormalised, 2u);
}

TEST_F(model_meshbuffers, announcedIndexChangesRebuildTheWireframe)
{
    SR3Dmesh mesh = modeltest::square(10, 10, 30, 30);
    mesh.render(IW_GX_LINE_LIST);
    ASSERT_EQ(mesh.edgeCount, 12);
    std::swap(mesh.indices[0], mesh.indices[1]);
    mesh.arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::INDICES));
    EXPECT_TRUE(mesh.edges.empty());
    const uint64_t before = SR3DmeshBuffers::uploadCount();
    mesh.render(IW_GX_LINE_LIST);
    EXPECT_EQ(mesh.edges[0], mesh.indices[0]);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - before, 1u) << "the new edges only";
}

TEST_F(model_meshbuffers, copiesAndReplacedMeshesUploadTheirOwnArrays)
{
    SR3Dmesh left = modeltest::square(4, 4, 20, 20);
    left.render(IW_GX_TRI_LIST);
    // A copy shares no buffer: it uploads its own, and changing it leaves the original's alone.
    SR3Dmesh copy = left;
    const uint64_t before = SR3DmeshBuffers::uploadCount();
    copy.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - before, 3u);
    copy.translateVerts({ 30, 20, 0 });
    clear();
    left.render(IW_GX_TRI_LIST);
    copy.render(IW_GX_TRI_LIST);
    EXPECT_EQ(t3dtest::readPixel(10, 10), (CIwColour { 255, 255, 255, 255 }));
    EXPECT_EQ(t3dtest::readPixel(40, 30), (CIwColour { 255, 255, 255, 255 }));

    // A mesh assigned over a drawn one (an undo putting a mesh back) draws the new arrays.
    SR3Dmesh right = modeltest::square(40, 4, 60, 20);
    left = right;
    clear();
    left.render(IW_GX_TRI_LIST);
    EXPECT_EQ(t3dtest::readPixel(10, 10), (CIwColour { 0, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(50, 10), (CIwColour { 255, 255, 255, 255 }));
    // And one moved over it as well.
    left = modeltest::square(4, 30, 20, 44);
    clear();
    left.render(IW_GX_TRI_LIST);
    EXPECT_EQ(t3dtest::readPixel(50, 10), (CIwColour { 0, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(10, 36), (CIwColour { 255, 255, 255, 255 }));
}

TEST_F(model_meshbuffers, buffersAreFreedWhenTheMeshDiesAndForgottenWithTheirContext)
{
    const SDL_GLContext context = gfx::currentGlContext();
    ASSERT_TRUE(context);
    // Dying while its context is current: deleted at once.
    {
        SR3Dmesh mesh = modeltest::square(4, 4, 20, 20);
        mesh.render(IW_GX_TRI_LIST);
    }
    EXPECT_EQ(SR3DmeshBuffers::pendingDeletions(), 0u);
    // Dying with no context current: kept until the context is current and something is drawn.
    {
        SR3Dmesh mesh = modeltest::square(4, 4, 20, 20);
        mesh.render(IW_GX_TRI_LIST);
        SDL_GL_MakeCurrent(window()->getSDLWindow(), nullptr);
    }
    EXPECT_EQ(SR3DmeshBuffers::pendingDeletions(), 1u);
    SDL_GL_MakeCurrent(window()->getSDLWindow(), context);
    SR3Dmesh other = modeltest::square(4, 4, 20, 20);
    other.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::pendingDeletions(), 0u);

    // Once its context has ended the names are not deleted, and the mesh uploads anew in the
    // context current then (here the same address, as a new context may get).
    SR3Dmesh survivor = modeltest::square(4, 4, 20, 20);
    survivor.render(IW_GX_TRI_LIST);
    gfx::noteGlContextEnding(context);
    const uint64_t before = SR3DmeshBuffers::uploadCount();
    clear();
    survivor.render(IW_GX_TRI_LIST);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount() - before, 3u);
    EXPECT_EQ(t3dtest::readPixel(10, 10), (CIwColour { 255, 255, 255, 255 }));
    other.releaseBuffers();
    EXPECT_EQ(SR3DmeshBuffers::pendingDeletions(), 0u);
}

TEST_F(model_meshbuffers, closedMeshesSeenFromOutsideDrawOnlyTheFacesThatShow)
{
    // A box with a colour per face. A draw that culls the faces turned away gives the same picture
    // with fewer samples through the depth test: the hidden faces drawn before the ones in front
    // of them are not drawn at all.
    const auto box = [](bool inward) {
        SR3Dmesh mesh = modeltest::cube({ -8, -8, -8 }, { 8, 8, 8 });
        if (inward)
            for (size_t t = 0; t < mesh.indices.size(); t += 3)
                std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
        const uint32_t faceColours[6] = { 0xff2040c0u, 0xffc04020u, 0xff20c040u,
                                          0xffc0c020u, 0xff20c0c0u, 0xffc020c0u };
        mesh.colours.clear();
        for (size_t v = 0; v < mesh.verts.size(); ++v)
            mesh.colours.push_back(faceColours[v / 6]);
        return mesh;
    };
    const float aspect = float(kWidth) / float(kHeight);
    struct View {
        const char* name;
        bool perspective;
        bool flipY;
        float mirrorX;
        float distance;
        bool inward;
        bool open;
        bool blended;
        bool culls;
    };
    const View views[] = {
        { "window pixels (y down)", false, true, 1, 0, false, false, false, true },
        { "orthographic", false, false, 1, 0, false, false, false, true },
        { "perspective", true, false, 1, 60, false, false, false, true },
        { "mirrored model", true, false, -1, 60, false, false, false, true },
        { "inward faces", true, false, 1, 60, true, false, false, true },
        { "eye inside the box", true, false, 1, 2, false, false, false, false },
        { "a face missing", true, false, 1, 60, false, true, false, false },
        { "blended", true, false, 1, 60, false, false, true, false },
    };
    GLuint query = 0;
    glGenQueries(1, &query);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        SR3Dmesh mesh = box(v.inward);
        if (v.open) {
            mesh.indices.resize(30);
            mesh.drawCount = 30;
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        if (v.perspective)
            glFrustum(-0.4 * aspect, 0.4 * aspect, -0.4, 0.4, 1, 100);
        else if (v.flipY)
            glOrtho(0, kWidth, kHeight, 0, -100, 100);
        else
            glOrtho(-kWidth / 2.0, kWidth / 2.0, -kHeight / 2.0, kHeight / 2.0, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (v.flipY)
            glTranslatef(kWidth / 2.0f, kHeight / 2.0f, 0);
        glTranslatef(0, 0, -v.distance);
        glScalef(v.mirrorX, 1, 1);
        glRotatef(30, 1, 0, 0);
        glRotatef(40, 0, 1, 0);
        if (v.blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        // The picture and the samples that passed the depth test.
        const auto drawn = [&](bool buffers, GLuint& samples) {
            glBeginQuery(GL_SAMPLES_PASSED, query);
            std::vector<uint8_t> picture;
            if (buffers) {
                clear();
                mesh.render(IW_GX_TRI_LIST, true);
                picture = frame();
            } else {
                picture = clientArrayFrame(mesh, IW_GX_TRI_LIST, true);
            }
            glEndQuery(GL_SAMPLES_PASSED);
            glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
            return picture;
        };
        bufferFrame(mesh, IW_GX_TRI_LIST, true);
        GLuint wholeSamples = 0, bufferSamples = 0;
        const std::vector<uint8_t> whole = drawn(false, wholeSamples);
        EXPECT_TRUE(drawn(true, bufferSamples) == whole) << "the picture changed";
        if (v.culls)
            EXPECT_LT(bufferSamples, wholeSamples) << "hidden faces drawn";
        else
            EXPECT_EQ(bufferSamples, wholeSamples) << "faces culled";
        // The draw leaves the culling state as it found it.
        GLint mode = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(mode, GL_FRONT_AND_BACK);
        glDisable(GL_BLEND);
    }
    glDeleteQueries(1, &query);
    glDisable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
}
