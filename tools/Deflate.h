// Compresses bytes as a zlib stream (deflate with fixed Huffman codes), for the PNG encoder.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// The zlib stream of `data`: one deflate block with the fixed Huffman codes and LZ77 matches
// found in a 32 KB window. The same bytes give the same stream every time.
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data);

}  // namespace tools
