// Encodes a two-colour picture as an XPM, the icon format that C code can include.
#include "tools/encoders/XpmEncoder.h"

namespace tools {

namespace {

// A colour as XPM writes it, "#RRGGBB".
std::string HexColour(Rgb colour) {
  constexpr char Digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const uint8_t channel : {colour.Red, colour.Green, colour.Blue}) {
    text += Digits[channel >> 4];
    text += Digits[channel & 0xF];
  }
  return text;
}

}  // namespace

std::string EncodeXpm(const RgbImage& image, Rgb opaque, std::string_view name) {
  constexpr char TransparentKey = '.';
  constexpr char OpaqueKey = 'X';
  std::string out = "/* XPM */\nstatic const char *" + std::string(name) + "[] = {\n";
  out += "\"" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + " 2 1\",\n";
  out += std::string("\"") + TransparentKey + " c None\",\n";
  out += std::string("\"") + OpaqueKey + " c " + HexColour(opaque) + "\",\n";
  for (int y = 0; y < image.Height(); ++y) {
    out += '"';
    for (int x = 0; x < image.Width(); ++x)
      out += image.At(x, y) == opaque ? OpaqueKey : TransparentKey;
    out += y + 1 < image.Height() ? "\",\n" : "\"\n";
  }
  out += "};\n";
  return out;
}

}  // namespace tools
