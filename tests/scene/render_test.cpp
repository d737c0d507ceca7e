/*
 * Checks how a frame is drawn and how the torus moves. RenderFrame is run against a fake device
 * that writes down its calls as text and keeps the matrices, so that a whole frame can be compared
 * with an expected list. The animation tests need no device: they compare TorusMotionAt with exact
 * values, rebuild TorusWorld from its separate turns and move, and carry real torus points through
 * it over the whole range of the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "display/display.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "testing.h"

namespace {

// A device that records the calls of a frame.
class RecordingDevice : public IDirect3DDevice8 {
  public:
    // One line of text per recorded call, in order, with the arguments the tests care about.
    std::vector<std::string> calls;
    // Matrices are kept apart by kind, since the text in calls names only the kind.
    std::vector<D3DMATRIX> worlds, views, projections;

    // The fixture owns the device as a plain member, so counting references is pointless and
    // Release must not delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    // Methods that a frame has no use for fail and leave no entry in calls.
    HRESULT GetDirect3D(IDirect3D8**) override { return D3DERR_INVALIDCALL; }
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
    // Recorded although the expected frame has no Present: if RenderFrame presented by itself, the
    // list would no longer match.
    HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
        return record("Present");
    }
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*,
                      const POINT*) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT BeginScene() override { return record("BeginScene"); }
    HRESULT EndScene() override { return record("EndScene"); }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override {
        // A float turns into text with six decimals, hence the 1.000000 in the expected list. A
        // null rects pointer reads as all, meaning the whole target.
        return record("Clear " + std::to_string(count) + (rects ? " rects " : " all ") +
                      std::to_string(flags) + " " + std::to_string(color) + " " +
                      std::to_string(z) + " " + std::to_string(stencil));
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        if (state == D3DTS_WORLD) {
            // Copied at once, because the pointer may refer to a temporary of the caller.
            worlds.push_back(*matrix);
            return record("SetTransform world");
        }
        if (state == D3DTS_VIEW) {
            views.push_back(*matrix);
            return record("SetTransform view");
        }
        // Any state other than world and view lands here, so a texture transform would be listed
        // as a projection.
        projections.push_back(*matrix);
        return record("SetTransform projection");
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
    // Recorded without its arguments; the expected frame contains none, so setting a render state
    // inside RenderFrame fails the order test.
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return record("SetRenderState"); }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetVertexShader(DWORD fvf) override {
        return record("SetVertexShader " + std::to_string(fvf));
    }
    HRESULT GetVertexShader(DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        return record("SetStreamSource " + std::to_string(stream) + " " + bufferName(buffer) + " " +
                      std::to_string(stride));
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        return record("DrawPrimitive " + std::to_string(type) + " " + std::to_string(start) + " " +
                      std::to_string(count));
    }

    // Made-up addresses that serve as labels for bufferName. They are compared but not
    // dereferenced; a method call through one would crash.
    IDirect3DVertexBuffer8* torus = reinterpret_cast<IDirect3DVertexBuffer8*>(0x1000);
    IDirect3DVertexBuffer8* backdrop = reinterpret_cast<IDirect3DVertexBuffer8*>(0x2000);

  private:
    // Reports success, so that a caller checking results carries on with the frame.
    HRESULT record(const std::string& call) {
        calls.push_back(call);
        return D3D_OK;
    }
    std::string bufferName(IDirect3DVertexBuffer8* buffer) const {
        return buffer == torus ? "torus" : buffer == backdrop ? "backdrop" : "other";
    }
};

// Puts the recording device and the two labelled buffers where RenderFrame looks for them. The
// device is declared before the display and so is destroyed after it.
struct RenderFixture : ::testing::Test {
    RecordingDevice device;
    Scene scene{};
    std::unique_ptr<CWindow> window;
    std::unique_ptr<CDisplay> display;

    void SetUp() override {
        standin::testing::useHeadlessScreen({});
        window = std::make_unique<CWindow>("render", 640, 400);
        display = std::make_unique<CDisplay>(window.get(), 320, 200);
        // Set directly in place of calling Init, which would create a device of its own.
        display->device = &device;
        scene.torusBuffer = device.torus;
        scene.backdropBuffer = device.backdrop;
    }
    // The display must not keep a device it does not own when it is destroyed. ReleaseScene is
    // left out on purpose, as the scene's buffers are mere labels.
    void TearDown() override { display->device = nullptr; }
};

} // namespace

// In the list, 3 is target plus depth buffer, 4278190080 is 0xFF000000 or opaque black, and 66 is
// D3DFVF_XYZ | D3DFVF_DIFFUSE. Primitive type 4 is a triangle list, so the counts are vertices
// over three: 6 / 3 = 2 and 3072 / 3 = 1024.
TEST_F(RenderFixture, AFrameMakesItsDeviceCallsInOrder) {
    RenderFrame(scene, *display, 5000000);
    const std::vector<std::string> expected = {
        "Clear 0 all 3 4278190080 1.000000 0",
        "BeginScene",
        "SetTransform world",
        "SetStreamSource 0 backdrop 16",
        "SetVertexShader 66",
        "DrawPrimitive 4 0 2",
        "SetTransform world",
        "SetStreamSource 0 torus 16",
        "SetVertexShader 66",
        "DrawPrimitive 4 0 1024",
        "SetTransform view",
        "SetTransform projection",
        "EndScene",
    };
    EXPECT_EQ(device.calls, expected);
    // Guards the indexing below: the first world matrix belongs to the backdrop, the second to the
    // torus.
    ASSERT_EQ(device.worlds.size(), 2u);
    // A comparison of bytes is stricter than one of floats: here negative zero and zero differ.
    EXPECT_EQ(std::memcmp(&device.worlds[0], &static_cast<const D3DMATRIX&>(MatrixIdentity()),
                          sizeof(D3DMATRIX)),
              0);
    Matrix4 torusWorld = TorusWorld(5000000);
    EXPECT_EQ(std::memcmp(&device.worlds[1], &torusWorld, sizeof(D3DMATRIX)), 0);
    Matrix4 view = MatrixLookAt(Vector3Set(0, 0, -200), Vector3Set(0, 0, 0), Vector3Set(0, 1, 0));
    // The 1.6 is the shape of both the 640 by 400 window and the 320 by 200 display. The backdrop
    // at z = 200 is 400 units from the eye, within the 500 given here.
    Matrix4 projection = MatrixPerspective(1.0f, 1.6f, 1.0f, 500.0f);
    EXPECT_EQ(std::memcmp(&device.views[0], &view, sizeof view), 0);
    EXPECT_EQ(std::memcmp(&device.projections[0], &projection, sizeof projection), 0);
}

// RenderFrame has to notice the null device before its first call, or it would crash here.
TEST_F(RenderFixture, NoDeviceNoCalls) {
    display->device = nullptr;
    RenderFrame(scene, *display, 5000000);
    EXPECT_TRUE(device.calls.empty());
}

TEST(Animation, MotionOfTheFirstTwoFramesAndAfterTheWrap) {
    // Frame 1: angles about (2.50219, 2.66514, 1.80879), translation (-33.2135, -17.2554, 40.2386);
    // frame 2: (2.49900, 2.65933, 1.80158) and (-32.8007, -17.7260, 39.6951). Bits as a double
    // evaluation rounded once gives them.
    struct Case {
        // The clock starts at 5000000 and grows by 15000 a frame. After 142833 steps it would be
        // 2147495000, which is past the largest int and wraps to -2147472296, the third case.
        int clock;
        TorusMotion motion;
    } cases[] = {
        {5000000,
         {0x1.4047b4p+1f, 0x1.55234ep+1f, 0x1.cf0c8ap+0f, -0x1.09b534p+5f, -0x1.14161ep+4f,
          0x1.41e8cp+5f}},
        {5015000,
         {0x1.3fdf48p+1f, 0x1.5464cep+1f, 0x1.cd342p+0f, -0x1.0667d6p+5f, -0x1.1b9daap+4f,
          0x1.3d8f84p+5f}},
        {-2147472296,
         {-0x1.dca092p+10f, -0x1.8f4c22p+10f, -0x1.61befap+10f, 0x1.1ec9bp+5f, 0x1.016dfep+5f,
          0x1.3a74d2p+6f}},
    };
    for (const Case& c : cases) {
        TorusMotion m = TorusMotionAt(c.clock);
        // Compared without a tolerance, so evaluating in float or rounding twice can fail here
        // even where the motion looks the same.
        EXPECT_EQ(m.angleX, c.motion.angleX) << c.clock;
        EXPECT_EQ(m.angleY, c.motion.angleY) << c.clock;
        EXPECT_EQ(m.angleZ, c.motion.angleZ) << c.clock;
        EXPECT_EQ(m.moveX, c.motion.moveX) << c.clock;
        EXPECT_EQ(m.moveY, c.motion.moveY) << c.clock;
        EXPECT_EQ(m.moveZ, c.motion.moveZ) << c.clock;
    }
    // The spins start out turning backwards.
    TorusMotion first = TorusMotionAt(5000000), second = TorusMotionAt(5015000);
    // From the first frame to the second the angles fall by about 0.0032, 0.0058 and 0.0072.
    EXPECT_LT(second.angleX, first.angleX);
    EXPECT_LT(second.angleY, first.angleY);
    EXPECT_LT(second.angleZ, first.angleZ);
}

TEST(Animation, WorldTurnsAboutXThenYThenZAndThenMoves) {
    TorusMotion m = TorusMotionAt(5000000);
    // Points are row vectors, so the leftmost matrix acts first. The grouping matters as well as
    // the order: float products grouped differently may round differently, and the comparison is
    // by bytes.
    Matrix4 expected = MatrixMultiply(
        MatrixMultiply(MatrixMultiply(MatrixRotationX(m.angleX), MatrixRotationY(m.angleY)),
                       MatrixRotationZ(m.angleZ)),
        MatrixTranslation(m.moveX, m.moveY, m.moveZ));
    Matrix4 world = TorusWorld(5000000);
    EXPECT_EQ(std::memcmp(&world, &expected, sizeof world), 0);
}

TEST(Animation, TheTorusStaysRigidBetweenTheNearPlaneAndTheBackdrop) {
    // The torus's own points, as BuildScene makes them (no device needed).
    standin::testing::useHeadlessScreen({});
    CWindow window("animation", 640, 400);
    CDisplay display(&window, 320, 200);
    // On the heap, as the scene holds its vertex arrays inside itself, 49152 bytes for the torus
    // triangles alone.
    auto scene = std::make_unique<Scene>();
    BuildScene(*scene, display);

    // Sampled over more than every swing period, negative clocks included. The turns keep every
    // point at its distance from the torus's centre, so no point leaves |z| <= 88 + 80 = 168:
    // 32 units or more in front of the eye at z = -200, and in front of the backdrop at z = 200.
    // Moving before turning, or a turn that is not a rotation, breaks one of these.
    for (long long clock = -2147483648LL; clock <= 2147483647LL; clock += 15000LL * 97) {
        const int c = int(clock);
        const TorusMotion motion = TorusMotionAt(c);
        const Matrix4 world = TorusWorld(c);
        // With a fourth column of exactly 0, 0, 0, 1 the transformed w stays 1, which lets the sum
        // below leave it out.
        ASSERT_EQ(world._14, 0.0f) << c;
        ASSERT_EQ(world._24, 0.0f) << c;
        ASSERT_EQ(world._34, 0.0f) << c;
        ASSERT_EQ(world._44, 1.0f) << c;
        for (const auto& ring : scene->ringPoints) {
            for (const Vertex& p : ring) {
                // Doubles keep the test's own rounding far below the tolerance of 1e-3.
                double out[3];
                for (int column = 0; column < 3; ++column) {
                    // Row vector times matrix: the coordinates pick the rows, and row 3 adds the
                    // translation.
                    out[column] = double(p.x) * world.m[0][column] +
                                  double(p.y) * world.m[1][column] +
                                  double(p.z) * world.m[2][column] + world.m[3][column];
                }
                // Taking the move off again leaves the turned point, whose length has to equal
                // that of the original, for example 88 for the outermost points.
                const double fromCentre =
                    std::hypot(out[0] - motion.moveX, out[1] - motion.moveY, out[2] - motion.moveZ);
                ASSERT_NEAR(fromCentre, std::hypot(double(p.x), double(p.y), double(p.z)), 1e-3)
                    << c;
                ASSERT_GE(out[2], -168.001) << c;
                ASSERT_LE(out[2], 168.001) << c;
            }
        }
    }
    // Called while the display is still alive, the same order as in the fixture's teardown.
    ReleaseScene(*scene);
}
