// The program's entry point and main loop.
#pragma once

#include <windows.h>

class CDisplay;
class CWindow;
struct Scene;

extern const char* g_title;
extern int g_backBufferWidth;
extern int g_backBufferHeight;
extern CWindow* g_window;
extern CDisplay* g_display;
extern Scene* g_scene;

// Chooses the client height for a screen: 480 on a tall screen, 400 otherwise.
int ClientHeightForScreen(int screenHeight, int screenWidth);

// The animation clock of the next frame: 15000 on, wrapping in two's-complement arithmetic.
int NextClock(int clock);

// Pumps, checks, draws and presents until the quit message, a lost device or Escape.
void RunDemo(Scene& scene, CWindow& window, CDisplay& display);
