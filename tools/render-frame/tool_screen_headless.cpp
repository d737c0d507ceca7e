#include "tool_screen.h"

#include "testing.h"

// The stand-in draws on the headless screen: no display is needed to render a frame.
void PrepareToolScreen() {
    standin::testing::useHeadlessScreen({});
}
