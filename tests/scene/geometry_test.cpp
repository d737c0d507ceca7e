/*
 * Checks the vertices that BuildScene computes for the torus and the backdrop, and the vertex
 * buffers it fills from them. The fixture creates a window, a display on it and an empty scene,
 * but leaves the display without a device. Tests of pure geometry work in that state, while tests
 * of buffers call Init on the display first and BuildScene after it. KeepSceneOnDevice is then
 * checked against an unchanged device and a replaced one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "app/window.h"
#include "display/display.h"
#include "scene/scene.h"
#include "testing.h"

namespace {

// A bare position, for expectations that leave the colour out.
struct Point {
    float x, y, z;
};

// A display whose window and (optionally) device are real stand-in objects.
class SceneTest : public ::testing::Test {
  protected:
    // The headless screen has to be in place before the window is created, and the display keeps
    // to the window passed to it, so the order matters. Init is left to the tests that need a
    // device.
    void SetUp() override {
        standin::testing::useHeadlessScreen({});
        window = std::make_unique<CWindow>("scene", 640, 400);
        display = std::make_unique<CDisplay>(window.get(), 320, 200);
        scene = std::make_unique<Scene>();
    }
    // Reverse order of creation: the scene's buffers belong to the display's device and go first,
    // then the display, then its window.
    void TearDown() override {
        ReleaseScene(*scene);
        display.reset();
        window.reset();
    }

    std::unique_ptr<CWindow> window;
    std::unique_ptr<CDisplay> display;
    std::unique_ptr<Scene> scene;
};

// Exact float comparison without a tolerance; negative zero still equals zero.
void ExpectAt(const Vertex& v, Point p) {
    EXPECT_EQ(v.x, p.x);
    EXPECT_EQ(v.y, p.y);
    EXPECT_EQ(v.z, p.z);
}

void ExpectSamePosition(const Vertex& a, const Vertex& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

} // namespace

// The first index goes round the ring in 32 steps, the second round the tube in 16. The outermost
// point is at 64 + 24 = 88 and the innermost at 64 - 24 = 40; index 4 of 16 is a quarter turn of
// the tube, index 8 of 32 a quarter turn of the ring.
TEST_F(SceneTest, RingPointsLieOnTheTorus) {
    BuildScene(*scene, *display);
    const auto& p = scene->ringPoints;
    ExpectAt(p[0][0], {88, 0, 0});
    ExpectAt(p[0][4], {64, 24, 0});
    ExpectAt(p[0][8], {40, -0x1.199bc6p-19f, 0}); // sin of the float nearest to pi, times 24
    ExpectAt(p[0][12], {64, -24, 0});
    // The cosine of the float nearest to half pi is about -4.37e-8, and times 88 that leaves
    // -3.85e-6 instead of zero.
    ExpectAt(p[8][0], {-0x1.02242p-18f, 0, 88});
    ExpectAt(p[16][0], {-88, 0, -0x1.02242p-17f});
}

// Quad (i, j) is split into (i, j), (i, j+1), (i+1, j+1) and (i, j), (i+1, j+1), (i+1, j). For the
// last quad, (31, 15), both i+1 and j+1 wrap to 0, which closes the torus.
TEST_F(SceneTest, TorusTrianglesWalkTheQuadsAndWrapAround) {
    BuildScene(*scene, *display);
    const auto& p = scene->ringPoints;
    const Vertex* v = scene->torusVertices;
    const Vertex* first[6] = {&p[0][0], &p[0][1], &p[1][1], &p[0][0], &p[1][1], &p[1][0]};
    const Vertex* last[6] = {&p[31][15], &p[31][0], &p[0][0], &p[31][15], &p[0][0], &p[0][15]};
    const D3DCOLOR colors[6] = {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00,
                                0xFFFF00FF, 0xFFF00FFF, 0xFFFF00FF};
    for (int k = 0; k < 6; ++k) {
        ExpectSamePosition(v[k], *first[k]);
        ExpectSamePosition(v[kTorusVertexCount - 6 + k], *last[k]);
        EXPECT_EQ(v[k].diffuse, colors[k]);
        EXPECT_EQ(v[kTorusVertexCount - 6 + k].diffuse, colors[k]);
    }
}

// A point is a corner of four quads. As (i, j) and as (i+1, j+1) it is used by both triangles, as
// the other two corners by one, giving 2 + 2 + 1 + 1 = 6 uses.
TEST_F(SceneTest, EveryRingPointIsUsedSixTimesInTheThreeColours) {
    BuildScene(*scene, *display);
    std::map<std::tuple<float, float, float>, std::map<D3DCOLOR, int>> uses;
    for (const Vertex& v : scene->torusVertices) {
        // Keyed by exact coordinates: a seam point computed afresh at a full turn, rather than
        // reused, could differ in its last bits and show up as an extra key beyond the 32 * 16 =
        // 512.
        ++uses[{v.x, v.y, v.z}][v.diffuse];
    }
    ASSERT_EQ(uses.size(), size_t(kRingSteps * kTubeSteps)); // no point repeated or missing
    for (const auto& [position, byColor] : uses) {
        EXPECT_EQ(byColor.at(0xFFFFFF00), 3);
        EXPECT_EQ(byColor.at(0xFFFF00FF), 2);
        EXPECT_EQ(byColor.at(0xFFF00FFF), 1);
    }
}

TEST_F(SceneTest, BackdropIsAGradientQuadBehindTheTorus) {
    BuildScene(*scene, *display);
    // Both triangles share the diagonal from (360, 220) to (-360, -220) but wind in opposite
    // directions, so back-face culling would drop one of them.
    const Vertex expected[6] = {
        {360, 220, 200, 0xFF000000}, {-360, 220, 200, 0xFF000040}, {-360, -220, 200, 0xFF00FF00},
        {360, 220, 200, 0xFF000000}, {360, -220, 200, 0xFF00FF80}, {-360, -220, 200, 0xFF00FF00},
    };
    for (int k = 0; k < 6; ++k) {
        ExpectAt(scene->backdropVertices[k], {expected[k].x, expected[k].y, expected[k].z});
        EXPECT_EQ(scene->backdropVertices[k].diffuse, expected[k].diffuse);
    }
}

TEST_F(SceneTest, WithoutADeviceNoBufferIsMade) {
    ASSERT_EQ(display->device, nullptr);
    BuildScene(*scene, *display);
    EXPECT_EQ(scene->torusBuffer, nullptr);
    EXPECT_EQ(scene->backdropBuffer, nullptr);
}

TEST_F(SceneTest, BuffersHoldTheVertexArraysOnTheDisplaysDevice) {
    display->Init();
    ASSERT_NE(display->device, nullptr);
    BuildScene(*scene, *display);

    struct Expected {
        IDirect3DVertexBuffer8* buffer;
        const Vertex* vertices;
        UINT size;
    } buffers[] = {{scene->torusBuffer, scene->torusVertices, 49152},
                   {scene->backdropBuffer, scene->backdropVertices, 96}};
    for (const Expected& expected : buffers) {
        ASSERT_NE(expected.buffer, nullptr);
        D3DVERTEXBUFFER_DESC desc;
        ASSERT_EQ(expected.buffer->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Size, expected.size);
        EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(desc.Usage, 0u);
        IDirect3DDevice8* owner = nullptr;
        ASSERT_EQ(expected.buffer->GetDevice(&owner), D3D_OK);
        EXPECT_EQ(owner, display->device);
        // GetDevice adds a reference, which has to be given back or the device would outlive the
        // display.
        owner->Release();
        BYTE* data = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        ASSERT_EQ(expected.buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(std::memcmp(data, expected.vertices, expected.size), 0);
        expected.buffer->Unlock();
    }
}

TEST_F(SceneTest, KeepSceneOnDeviceRebuildsOnlyForANewDevice) {
    display->Init();
    BuildScene(*scene, *display);
    // Held here as well, so that a buffer made again could not take the old one's address.
    IDirect3DVertexBuffer8* torus = scene->torusBuffer;
    ASSERT_NE(torus, nullptr);
    torus->AddRef();
    KeepSceneOnDevice(*scene, *display);
    EXPECT_EQ(scene->torusBuffer, torus);
    torus->Release();

    display->Init(); // a new Direct3D object and device, as after a reset request
    KeepSceneOnDevice(*scene, *display);
    IDirect3DDevice8* owner = nullptr;
    ASSERT_NE(scene->torusBuffer, nullptr);
    ASSERT_EQ(scene->torusBuffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, display->device);
    owner->Release();
}
