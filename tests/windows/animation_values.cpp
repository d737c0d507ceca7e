// animation-values: the animation's floating-point values, bit for bit, as the program computes
// them once its Direct3D device exists: the torus's vertices, the camera, and the torus's turn,
// shift and world matrix for every clock asked for.
//
//   animation-values FIRST STEP COUNT [FIRST STEP COUNT]...
//
// Each triple asks for COUNT clocks from FIRST on, STEP apart, wrapping as the program's clock
// does. On Windows it first reports the x87 unit's precision, which creating the device lowers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <float.h>
#endif

#include "app/demo.h"
#include "app/window.h"
#include "display/display.h"
#include "math/matrix4.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "tool_screen.h"

namespace {

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void PrintMatrix(const Matrix4& m) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            std::printf(" %08x", unsigned(Bits(m.m[row][column])));
        }
    }
}

void PrintX87Precision() {
#ifdef _WIN32
    unsigned precision = _control87(0, 0) & _MCW_PC;
    int bits = precision == _PC_24 ? 24 : precision == _PC_53 ? 53 : 64;
    std::printf("x87 precision %d\n", bits);
#endif
}

void PrintClock(int clock) {
    TorusMotion motion = TorusMotionAt(clock);
    std::printf("clock %d %08x %08x %08x %08x %08x %08x", clock, unsigned(Bits(motion.angleX)),
                unsigned(Bits(motion.angleY)), unsigned(Bits(motion.angleZ)),
                unsigned(Bits(motion.moveX)), unsigned(Bits(motion.moveY)),
                unsigned(Bits(motion.moveZ)));
    PrintMatrix(TorusWorld(clock));
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (argc - 1) % 3 != 0) {
        std::fputs("usage: animation-values FIRST STEP COUNT [FIRST STEP COUNT]...\n", stderr);
        return 2;
    }

    PrepareToolScreen();
    CWindow window(g_title, 640, 400);
    CDisplay display(&window, g_backBufferWidth, g_backBufferHeight);
    display.Init();
    if (!display.device) {
        std::fputs("animation-values: no Direct3D device\n", stderr);
        return 1;
    }
    PrintX87Precision();

    std::unique_ptr<Scene> scene(new Scene);
    BuildScene(*scene, display);
    for (int i = 0; i < kTorusVertexCount; ++i) {
        const Vertex& vertex = scene->torusVertices[i];
        std::printf("vertex %d %08x %08x %08x\n", i, unsigned(Bits(vertex.x)),
                    unsigned(Bits(vertex.y)), unsigned(Bits(vertex.z)));
    }

    // The camera that RenderFrame sets.
    std::printf("view");
    PrintMatrix(MatrixLookAt(Vector3Set(0.0f, 0.0f, -200.0f), Vector3Set(0.0f, 0.0f, 0.0f),
                             Vector3Set(0.0f, 1.0f, 0.0f)));
    std::printf("\nprojection");
    PrintMatrix(MatrixPerspective(1.0f, 1.6f, 1.0f, 500.0f));
    std::printf("\n");

    for (int i = 1; i + 2 < argc; i += 3) {
        std::uint32_t clock = std::uint32_t(std::strtoll(argv[i], nullptr, 10));
        std::uint32_t step = std::uint32_t(std::strtoll(argv[i + 1], nullptr, 10));
        long count = std::strtol(argv[i + 2], nullptr, 10);
        for (long n = 0; n < count; ++n, clock += step) {
            PrintClock(int(clock));
        }
    }
    ReleaseScene(*scene);
    return 0;
}
