// The device's state: render-state and transform defaults, the scene brackets, the cooperative
// level, and Clear.
#include "device_fixture.h"

namespace {

using d3d8_test::DeviceTest;

TEST_F(DeviceTest, RenderStatesStartAsDirect3DsDefaults) {
    IDirect3DDevice8* device = createDevice();
    struct Default {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    for (const Default& d :
         {Default{D3DRS_ZENABLE, D3DZB_TRUE}, Default{D3DRS_ZWRITEENABLE, TRUE},
          Default{D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, Default{D3DRS_CULLMODE, D3DCULL_CCW},
          Default{D3DRS_LIGHTING, TRUE}, Default{D3DRS_FILLMODE, 3}, Default{D3DRS_SHADEMODE, 2},
          Default{D3DRS_ALPHABLENDENABLE, FALSE}}) {
        // None of the expected defaults has this value, so a call that reports success without
        // writing a result fails the comparison.
        DWORD value = 0xDEAD;
        ASSERT_EQ(device->GetRenderState(d.state, &value), D3D_OK);
        EXPECT_EQ(value, d.value) << "state " << d.state;
    }
    // A changed state must be read back as set, which a getter that answers from a fixed table of
    // defaults would not manage.
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    DWORD value = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DCULL_NONE));
    EXPECT_EQ(device->GetRenderState(D3DRS_CULLMODE, nullptr), D3DERR_INVALIDCALL);
}

// The starting value of D3DRS_ZENABLE follows EnableAutoDepthStencil: on with an automatic depth
// buffer, off without one.
TEST_F(DeviceTest, WithoutADepthBufferTheDepthTestStartsOff) {
    D3DPRESENT_PARAMETERS parameters = d3d8_test::windowedParameters(nullptr);
    parameters.EnableAutoDepthStencil = FALSE;
    IDirect3DDevice8* device = createDevice(parameters);
    ASSERT_NE(device, nullptr);
    DWORD value = 0xDEAD;
    ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DZB_FALSE));
}

TEST_F(DeviceTest, TransformsStartAsIdentityAndKeepWhatIsSet) {
    IDirect3DDevice8* device = createDevice();
    for (D3DTRANSFORMSTATETYPE state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        D3DMATRIX matrix{};
        ASSERT_EQ(device->GetTransform(state, &matrix), D3D_OK);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                EXPECT_EQ(matrix.m[row][column], row == column ? 1.0f : 0.0f);
            }
        }
    }
    D3DMATRIX set{};
    for (int i = 0; i < 16; ++i) {
        // Numbers the elements 1 to 16 row by row, so a transposed copy would be noticed: m[2][3]
        // holds 2 * 4 + 3 + 1 = 12, while m[3][2] holds 15.
        set.m[i / 4][i % 4] = float(i + 1);
    }
    ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &set), D3D_OK);
    D3DMATRIX view{}, world{};
    ASSERT_EQ(device->GetTransform(D3DTS_VIEW, &view), D3D_OK);
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &world), D3D_OK);
    EXPECT_EQ(view.m[2][3], 12.0f);
    // Setting the view leaves the world matrix at identity, so the two are stored apart.
    EXPECT_EQ(world.m[2][3], 0.0f);
    EXPECT_EQ(device->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
}

// The calls build on each other. A refused BeginScene leaves the first scene open, so exactly one
// EndScene succeeds after it, and Present is accepted only once the scene is closed.
TEST_F(DeviceTest, SceneBracketsAreEnforced) {
    IDirect3DDevice8* device = createDevice();
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

class CooperativeLevel : public DeviceTest {
  protected:
    void configure(standin::testing::HeadlessConfig& config) override {
        // One answer for each of the first three calls; the test's fourth call, past the end of
        // this list, gets D3D_OK.
        config.cooperativeLevels = {D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    }
};

TEST_F(CooperativeLevel, ReportsTheScreensDeviceStateOncePerCall) {
    IDirect3DDevice8* device = createDevice();
    // The test checks the increase over this count, so calls made before this point do not matter.
    const int before = standin::testing::record().cooperativeLevelTests;
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(standin::testing::record().cooperativeLevelTests, before + 4);
}

TEST_F(DeviceTest, ClearWritesColourWithoutAlphaAndRoundedDepth) {
    IDirect3DDevice8* device = createDevice();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80123456, 1.0f, 0),
              D3D_OK);
    // The target has no alpha channel, so the 0x80 in the top byte of the clear colour reads back
    // as 0.
    EXPECT_EQ(readBack(device)[0], 0x123456u);
    // The last pixel, index 63999 of 64000, shows that the clear reached the far corner.
    EXPECT_EQ(readBack(device)[319 + 199 * 320], 0x123456u);

    // Depth 0.5 is 32768 after rounding: a triangle at z = 0.5 passes LESSEQUAL, at 0.5001 not.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    // With lighting on, the vertex colours would not reach the screen unchanged. Culling is turned
    // off so that the winding of the triangles plays no part.
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // The transforms are still identity, so these are clip coordinates. A triangle with corners at
    // -1 and 3 covers the whole view from -1 to 1, centre pixel included.
    IDirect3DVertexBuffer8* buffer = createBuffer(device, {{-1, -1, 0.5f, 0xFF00FF00},
                                                           {3, -1, 0.5f, 0xFF00FF00},
                                                           {-1, 3, 0.5f, 0xFF00FF00},
                                                           {-1, -1, 0.5001f, 0xFFFF0000},
                                                           {3, -1, 0.5001f, 0xFFFF0000},
                                                           {-1, 3, 0.5001f, 0xFFFF0000}});
    ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(d3d8_test::Vertex)), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(d3d8_test::kVertexFormat), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Starts at vertex 3, the farther red triangle. It is drawn first, while the depth buffer
    // holds nothing but the cleared value, so its rejection can only come from that value.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
    EXPECT_EQ(readBack(device)[100 * 320 + 160], 0x123456u); // farther than the cleared depth
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(readBack(device)[100 * 320 + 160], 0x00FF00u); // equal depth passes
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(DeviceTest, ClearFillsOnlyItsRectangles) {
    IDirect3DDevice8* device = createDevice();
    // Left, top, right, bottom, with right and bottom excluded: the first rectangle paints x 10 to
    // 29 and y 20 to 39. The second reaches past the 320 by 200 target and is cut off at its
    // edges.
    const D3DRECT rects[] = {{10, 20, 30, 40}, {300, 190, 400, 300}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    const std::vector<std::uint32_t> pixels = readBack(device);
    EXPECT_EQ(pixels[20 * 320 + 10], 0xFFFFFFu);
    EXPECT_EQ(pixels[39 * 320 + 29], 0xFFFFFFu);
    // One row below the first rectangle, then one column to its right: both keep the 0 that the
    // new back buffer started with.
    EXPECT_EQ(pixels[40 * 320 + 29], 0u);
    EXPECT_EQ(pixels[39 * 320 + 30], 0u);
    EXPECT_EQ(pixels[199 * 320 + 319], 0xFFFFFFu);
    EXPECT_EQ(pixels[189 * 320 + 319], 0u);
}

TEST_F(DeviceTest, ClearRejectsWhatTheDeviceLacks) {
    IDirect3DDevice8* device = createDevice();
    // The fixture's default depth format is D16, which has no stencil bits to clear.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // A count of 1 promises a rectangle, so the null pointer is refused; the whole target is
    // cleared with a count of 0.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS parameters = d3d8_test::windowedParameters(nullptr);
    parameters.EnableAutoDepthStencil = FALSE;
    IDirect3DDevice8* noDepth = createDevice(parameters);
    ASSERT_NE(noDepth, nullptr);
    // The same device still clears its colour target in the next call, so the refusal concerns the
    // missing depth buffer alone.
    EXPECT_EQ(noDepth->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(noDepth->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);

    // The block is used again with what CreateDevice wrote into it; only the depth settings
    // change. D24S8 has stencil bits, so both flags are accepted together.
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* withStencil = createDevice(parameters);
    ASSERT_NE(withStencil, nullptr);
    EXPECT_EQ(withStencil->Clear(0, nullptr, D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
              D3D_OK);
}

} // namespace

namespace {

using d3d8_test::DeviceTest;

TEST_F(DeviceTest, ResetRebuildsTheBackBufferAndTheDefaults) {
    IDirect3DDevice8* device = createDevice();
    // Moves one state away from its default, so that the check after Reset can tell a restored
    // value from an untouched one.
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    D3DPRESENT_PARAMETERS parameters = d3d8_test::windowedParameters(nullptr);
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 48;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Reset is refused inside a scene and leaves that scene open, which is why EndScene still
    // succeeds on the next line.
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Reset(&parameters), D3D_OK);

    DWORD lighting = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_LIGHTING, &lighting), D3D_OK);
    // Lighting is back at its default of TRUE, so a caller has to set its render states again
    // after each successful Reset.
    EXPECT_EQ(lighting, DWORD(TRUE));
    // Read from the surface itself: the back buffer was 320 by 200 before and now has the size
    // given to Reset.
    const D3DSURFACE_DESC desc = backBufferDesc(device);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
}

} // namespace
