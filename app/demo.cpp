#include "app/demo.h"

#include <cstdint>
#include <new>

#include "app/window.h"
#include "display/display.h"
#include "display/tall_screen.h"
#include "scene/render.h"
#include "scene/scene.h"

const char* g_title = "DirectX Demo (Alt+Enter=Fullscreen)";
int g_backBufferWidth = 320;
int g_backBufferHeight = 200;
CWindow* g_window;
CDisplay* g_display;
Scene* g_scene;

namespace {

const int kClientWidth = 640;
const int kFirstClock = 5000000;
const int kClockStep = 15000;

} // namespace

// The clock wraps after some 24 minutes at full speed.
int NextClock(int clock) {
    return static_cast<int>(static_cast<std::uint32_t>(clock) + kClockStep);
}

int ClientHeightForScreen(int screenHeight, int screenWidth) {
    return IsTallScreen(screenHeight, screenWidth) ? 480 : 400;
}

void RunDemo(Scene& scene, CWindow& window, CDisplay& display) {
    int clock = kFirstClock;
    while (window.HandleMessages() && display.CheckDevice() && !g_keys[VK_ESCAPE]) {
        KeepSceneOnDevice(scene, display);
        RenderFrame(scene, display, clock);
        display.Flip(true);
        clock = NextClock(clock);
    }
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int clientHeight = ClientHeightForScreen(screenHeight, screenWidth);

    g_window = new CWindow(g_title, kClientWidth, clientHeight);
    g_display = new CDisplay(g_window, g_backBufferWidth, g_backBufferHeight);
    g_display->Init();

    // A plain record, filled by BuildScene; too large for the stack.
    g_scene = new (std::nothrow) Scene;
    if (g_scene) {
        BuildScene(*g_scene, *g_display);
        RunDemo(*g_scene, *g_window, *g_display);
    }

    // The scene holds the last reference to the device, which goes before its windows.
    if (g_scene) {
        ReleaseScene(*g_scene);
        delete g_scene;
    }
    delete g_display;
    delete g_window;
    return 0;
}
