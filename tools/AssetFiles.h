// Writes the generator's output files, saying what it wrote, and makes their folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// Each throws std::runtime_error naming the path when it cannot be written.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, const std::string& text);
void EnsureDirectory(const std::filesystem::path& directory);

}  // namespace tools
