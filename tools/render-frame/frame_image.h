// A frame read back from the device, and writing it as a PNG file.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, rows from the top
};

// Copies the device's back buffer into system memory through Direct3D 8 itself.
bool ReadBackBuffer(IDirect3DDevice8* device, FrameImage& image, std::string& error);

bool WritePng(const std::string& path, const FrameImage& image, std::string& error);
