#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The module's saved state as a file: the bytes SaveState handed to the host, as they came.
inline constexpr size_t kStateBytes = 10;

// False and a one-line reason in *error when the file cannot be read or is not a saved state.
bool readStateFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
