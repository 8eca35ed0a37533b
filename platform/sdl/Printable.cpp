// Values from outside the program made fit to stand in its one line on stderr.
#include "platform/sdl/Printable.h"

#include <cstdint>

namespace platform {

namespace {

constexpr std::string_view Ellipsis = "…";

// The length of the well-formed UTF-8 sequence at the start of `text` (no overlong forms, no
// surrogates, nothing past U+10FFFF), 0 when there is none.
size_t SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const auto continues = [&](size_t i, uint8_t low, uint8_t high) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
    const uint8_t high = lead == 0xED ? 0x9F : 0xBF;
    return continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
    const uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

uint32_t CodePoint(std::string_view sequence) {
  const auto byte = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(sequence[i]));
  };
  switch (sequence.size()) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
             (byte(3) & 0x3F);
  }
}

// Characters a terminal acts on or that change how the rest of the line reads.
bool Acts(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200E && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  constexpr char Hex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    out += "\\x";
    out += Hex[b >> 4];
    out += Hex[b & 0xF];
  }
}

}  // namespace

std::string Printable(std::string_view value) {
  std::string shown;
  // Where the text stood when it last had room for the ellipsis after it.
  size_t cut = 0;
  size_t characters = 0;
  std::string piece;
  while (!value.empty()) {
    const size_t length = SequenceLength(value);
    const std::string_view sequence = value.substr(0, length == 0 ? 1 : length);
    value.remove_prefix(sequence.size());
    piece.clear();
    size_t pieceCharacters = 0;
    if (length == 0) {
      AppendEscaped(piece, sequence);
      pieceCharacters = piece.size();
    } else if (const uint32_t c = CodePoint(sequence); Acts(c)) {
      if (c == '\n') piece = "\\n";
      if (c == '\r') piece = "\\r";
      if (c == '\t') piece = "\\t";
      if (piece.empty()) AppendEscaped(piece, sequence);
      pieceCharacters = piece.size();
    } else {
      piece = c == '\\' ? "\\\\" : std::string(sequence);
      pieceCharacters = c == '\\' ? 2 : 1;
    }
    if (characters + pieceCharacters > MostShownCharacters) {
      shown.resize(cut);
      shown += Ellipsis;
      return shown;
    }
    shown += piece;
    characters += pieceCharacters;
    if (characters < MostShownCharacters) cut = shown.size();
  }
  return shown;
}

}  // namespace platform
