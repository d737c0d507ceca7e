// The per-draw choices of the pixel pipeline: face culling and the depth test.
#pragma once

namespace standin::raster {

enum class CullMode {
    None,
    Clockwise,        // removes triangles that run clockwise on the screen
    CounterClockwise, // removes triangles that run counter-clockwise on the screen
};

enum class CompareFunction {
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};

struct DrawState {
    bool depthTest = false; // without it, depth is neither read nor written
    bool depthWrite = true; // with the test on: passing pixels store their depth
    CompareFunction depthFunction = CompareFunction::LessEqual;
    CullMode cullMode = CullMode::CounterClockwise;
};

} // namespace standin::raster
