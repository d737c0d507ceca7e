#pragma once

// Gives the tool a screen to draw on where the platform does not provide one.
void PrepareToolScreen();
