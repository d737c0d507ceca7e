// What the X and Wayland desktops' tests expect of the demo's window alike: its title, and how
// long any change they wait for may take.
#pragma once

#include <chrono>
#include <string>

namespace demo_test {

inline const std::string kTitle = "DirectX Demo (Alt+Enter=Fullscreen)";
// Generous, for a loaded machine and the sanitizers.
inline constexpr std::chrono::seconds kPatience{20};

} // namespace demo_test
