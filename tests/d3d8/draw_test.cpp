// DrawPrimitive: what it draws under the initial identity transforms, lighting and culling, and
// the checks of vertex format, stride and range.
#include "device_fixture.h"

namespace {

using d3d8_test::DeviceTest;
using d3d8_test::kVertexFormat;
using d3d8_test::Vertex;

// Draws single small triangles and judges each draw by its HRESULT and by single pixels read back
// from the 320-pixel-wide target. SetUp makes a fresh device for each test, so each starts from
// the initial render states and transforms. Most tests set the states they need, call draw() to
// run one whole scene, then look at pixels inside and just outside the triangle. The tests of
// argument checks and of the longer vertex layout run their scenes by hand, because draw() fixes
// the stride and format to those of Vertex.
class DrawTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device = createDevice();
        ASSERT_NE(device, nullptr);
    }

    // Puts the vertices in a new buffer, binds it with its format and wraps one DrawPrimitive in a
    // scene. The result is kept until after EndScene, so a refused draw still closes the scene and
    // the next call can begin one.
    HRESULT draw(const std::vector<Vertex>& vertices, UINT start, UINT triangles,
                 D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        IDirect3DVertexBuffer8* buffer = createBuffer(device, vertices);
        EXPECT_EQ(device->SetStreamSource(0, buffer, sizeof(Vertex)), D3D_OK);
        EXPECT_EQ(device->SetVertexShader(kVertexFormat), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        const HRESULT result = device->DrawPrimitive(type, start, triangles);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return result;
    }

    // The picture is one row after another, so (100, 60) is index 60 * 320 + 100 = 19300. Each
    // call reads the whole target back, so it shows the state after the latest draw.
    std::uint32_t pixel(int x, int y) { return readBack(device)[y * 320 + x]; }

    IDirect3DDevice8* device = nullptr;
};

// Clockwise on the screen: (-0.5, 0.5) top left, (0.5, 0.5) top right, (-0.5, -0.5) bottom left.
const std::vector<Vertex> kClockwise = {{-0.5f, 0.5f, 0.25f, 0xFFFF0000},
                                        {0.5f, 0.5f, 0.25f, 0xFFFF0000},
                                        {-0.5f, -0.5f, 0.25f, 0xFFFF0000}};
// Swapping the last two corners turns the winding round but covers the same area, so one test
// pixel serves both. It copies from kClockwise and so must stay below it: globals in one file are
// initialised in order.
const std::vector<Vertex> kCounterClockwise = {kClockwise[0], kClockwise[2], kClockwise[1]};

TEST_F(DrawTest, TheFirstDrawUsesIdentityTransformsAndIsLitBlack) {
    // Clearing to blue tells a triangle drawn in black from one not drawn at all. The blue reads
    // back as 0xFF, without its alpha.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(draw(kClockwise, 0, 1), D3D_OK);
    // Clip space is the screen: x -0.5..0.5 is columns 80..239, y 0.5..-0.5 rows 50..149.
    EXPECT_EQ(pixel(80, 50), 0u);    // lighting is on, with no lights: black
    EXPECT_EQ(pixel(79, 50), 0xFFu); // left of the triangle
    EXPECT_EQ(pixel(80, 49), 0xFFu); // above it
    // Inside the triangle's bounding box but beyond its long edge, which runs from (240, 50) to
    // (80, 150) and is at column 96 in row 140.
    EXPECT_EQ(pixel(200, 140), 0xFFu);
}

TEST_F(DrawTest, UnlitVerticesKeepTheirColour) {
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(draw(kClockwise, 0, 1), D3D_OK);
    EXPECT_EQ(pixel(100, 60), 0xFF0000u);
}

TEST_F(DrawTest, CullModesFollowTheScreenWinding) {
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    struct Case {
        DWORD mode;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    // A cull mode names the winding that is dropped, so D3DCULL_CCW leaves the clockwise triangle.
    for (const Case& c : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true},
                          Case{D3DCULL_NONE, true, true}}) {
        ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, c.mode), D3D_OK);
        for (bool clockwise : {true, false}) {
            // Without this clear, a pixel left by the previous draw would pass for one drawn now.
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
            ASSERT_EQ(draw(clockwise ? kClockwise : kCounterClockwise, 0, 1), D3D_OK);
            EXPECT_EQ(pixel(100, 60) != 0, clockwise ? c.clockwiseDrawn : c.counterClockwiseDrawn)
                << "cull mode " << c.mode << ", clockwise " << clockwise;
        }
    }
}

TEST_F(DrawTest, TransformsApplyAsWorldViewProjection) {
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    // World moves right by 0.5, view scales x by 0.5, projection moves down by 0.5: a point
    // (x, y) lands at ((x + 0.5) * 0.5, y - 0.5). Order matters: the other way round differs.
    D3DMATRIX world{}, view{}, projection{};
    // Direct3D multiplies row vectors by the matrix, so a move sits in the fourth row: _41 for x
    // and _42 for y. All three start as the identity and then differ in one element each.
    world._11 = world._22 = world._33 = world._44 = 1;
    view = projection = world;
    world._41 = 0.5f;
    view._11 = 0.5f;
    projection._42 = -0.5f;
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    // The clockwise triangle becomes (0, 0), (0.5, 0), (0, -1): on the screen (160, 100),
    // (240, 100), (160, 200). Taken the other way round its left edge would be at column 200.
    ASSERT_EQ(draw(kClockwise, 0, 1), D3D_OK);
    EXPECT_NE(pixel(161, 101), 0u);
    EXPECT_EQ(pixel(159, 101), 0u);
    EXPECT_EQ(pixel(161, 99), 0u);
    // The long edge runs from (240, 100) to (160, 200) and is at column 200 in row 150, so 170 is
    // inside and 205 outside. With the order reversed, column 170 would be left of the triangle
    // and stay empty.
    EXPECT_NE(pixel(170, 150), 0u);
    EXPECT_EQ(pixel(205, 150), 0u); // right of the long edge
}

TEST_F(DrawTest, ChecksFormatStrideRangeAndType) {
    IDirect3DVertexBuffer8* buffer = createBuffer(device, kClockwise);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // no stream
    ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // no shader

    // Four floats and a colour make 20 bytes, which does not match the stream's 16-byte stride.
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetVertexShader(kVertexFormat), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // The buffer holds three vertices. Starting at 1 needs vertices 1 to 3, one too many, and two
    // list triangles need six.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3DERR_INVALIDCALL);
    // A fan or strip of n triangles needs n + 2 vertices, so the three here are enough for one.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1), D3D_OK);

    // A stride that does not fit the format is accepted here and refused only when drawing. A
    // stream other than 0 is refused at once.
    ASSERT_EQ(device->SetStreamSource(0, buffer, 20), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->SetStreamSource(1, buffer, sizeof(Vertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(DrawTest, VerticesWithMorePartsDrawFromTheirOwnLayout) {
    // Position, normal, diffuse, one set of texture coordinates: 36 bytes.
    struct Rich {
        // The members must stand in the order the vertex format lays down, since the bytes are
        // copied to the buffer as they are.
        float x, y, z, nx, ny, nz;
        D3DCOLOR diffuse;
        float u, v;
    };
    // In this layout the colour is at byte 24, not at byte 12 as in Vertex. Reading byte 12 would
    // pick up nx, which is 0, and the triangle would come out black instead of 0x00FFFF.
    const DWORD format = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    const Rich vertices[] = {{-0.5f, 0.5f, 0.25f, 0, 0, 1, 0xFF00FFFF, 0, 0},
                             {0.5f, 0.5f, 0.25f, 0, 0, 1, 0xFF00FFFF, 0, 0},
                             {-0.5f, -0.5f, 0.25f, 0, 0, 1, 0xFF00FFFF, 0, 0}};
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, format, D3DPOOL_DEFAULT, &buffer),
              D3D_OK);
    keep(buffer);
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(Rich)), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(format), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(pixel(100, 60), 0x00FFFFu);
}

} // namespace
