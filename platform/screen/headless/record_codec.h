// A record and a failure reason as bytes, to carry them from an isolated run's child process to
// its parent.
#pragma once

#include <string>

#include "testing.h"

namespace standin::headless {

std::string encodeRecord(const std::string& failure, const testing::Record& record);
// False when the bytes are not a whole encoded record.
bool decodeRecord(const std::string& bytes, std::string& failure, testing::Record& record);

} // namespace standin::headless
