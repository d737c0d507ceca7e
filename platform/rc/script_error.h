// An error in a resource script, with the line it was found on.
#pragma once

#include <stdexcept>
#include <string>

namespace standin::rc {

class ScriptError : public std::runtime_error {
  public:
    ScriptError(int line, const std::string& message) : std::runtime_error(message), line(line) {}
    int line;
};

} // namespace standin::rc
