// Appends an integer to a file's bytes lowest byte first, as the Windows formats (BMP, ICO) store
// their fields.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace tools
