#include "tool_screen.h"

// Windows has its own screen.
void PrepareToolScreen() {}
