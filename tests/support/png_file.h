// Reading PNG files in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace demo_test {

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB
};

// Reads an 8-bit RGB or RGBA file; a failure names the file and libpng's reason.
::testing::AssertionResult ReadPng(const std::string& path, PngImage& image);

} // namespace demo_test
