// Values from outside in the program's one line: nothing a terminal acts on, nothing that starts
// a line of its own, nothing longer than a line should be.
#include "platform/sdl/Printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::MostShownCharacters;
using platform::Printable;

// Characters as a terminal counts them: UTF-8 sequences, not bytes.
size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

struct PrintableCase {
  const char* Name;
  std::string Value;
  std::string Shown;
};

class Printables : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printables, EscapeWhatATerminalActsOn) {
  EXPECT_EQ(Printable(GetParam().Value), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Printables,
    ::testing::Values(
        PrintableCase{"Plain", ":1.0", ":1.0"}, PrintableCase{"Empty", "", ""},
        PrintableCase{"Newline", ":1\nmasked-sprite: forged", ":1\\nmasked-sprite: forged"},
        PrintableCase{"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
        PrintableCase{"ClearScreen", "\x1b[2J", "\\x1b[2J"},
        PrintableCase{"TitleWithBel", "\x1b]0;title\a", "\\x1b]0;title\\x07"},
        PrintableCase{"OtherControls", std::string("\x01\x08\x0b\x0c\x1f\x7f"),
                      "\\x01\\x08\\x0b\\x0c\\x1f\\x7f"},
        // An 8-bit terminal takes 0x9b as the start of a control sequence, raw or in UTF-8.
        PrintableCase{"C1ControlRawAndInUtf8",
                      "\x9b"
                      "2J \xc2\x9b",
                      "\\x9b2J \\xc2\\x9b"},
        PrintableCase{"BinaryBytes", "\xff\xfe\xc0\x80\xed\xa0\x80\xf5",
                      "\\xff\\xfe\\xc0\\x80\\xed\\xa0\\x80\\xf5"},
        PrintableCase{"HalfASequenceAtTheEnd", "ab\xe2\x82", "ab\\xe2\\x82"},
        PrintableCase{"Utf8StaysAsItIs", "/run/user/1000/café-☕-𝄞", "/run/user/1000/café-☕-𝄞"},
        PrintableCase{"ReorderingMarks", "a\u202eb\u2066c\u2028d",
                      "a\\xe2\\x80\\xaeb\\xe2\\x81\\xa6c\\xe2\\x80\\xa8d"},
        PrintableCase{"Backslash", "a\\nb", "a\\\\nb"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Printable, CutsALongValueWithAnEllipsis) {
  const std::string shown = Printable(std::string(64 * 1024, 'a'));
  EXPECT_EQ(shown, std::string(MostShownCharacters - 1, 'a') + "…");
  EXPECT_EQ(Characters(shown), MostShownCharacters);
}

TEST(Printable, KeepsAValueOfExactlyTheMostWhole) {
  const std::string value(MostShownCharacters, 'b');
  EXPECT_EQ(Printable(value), value);
  EXPECT_EQ(Printable(value + "c"), std::string(MostShownCharacters - 1, 'b') + "…");
}

// A 64 KiB value of every non-NUL byte in turn: one line, within the most characters, and no
// byte a terminal acts on.
TEST(Printable, KeepsABinaryValueOnOneLineOfPrintableText) {
  std::string value;
  while (value.size() < 64 * 1024) value += static_cast<char>(value.size() % 255 + 1);
  const std::string shown = Printable(value);
  EXPECT_LE(Characters(shown), MostShownCharacters);
  EXPECT_TRUE(shown.ends_with("…"));
  for (const char c : shown) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 && b != 0x7f) << "byte 0x" << std::hex << int{b} << " in " << shown;
  }
}

// The cut never splits an escape or a UTF-8 character.
TEST(Printable, CutsBetweenWholeCharacters) {
  for (size_t before = MostShownCharacters - 6; before < MostShownCharacters; ++before) {
    const std::string escaped = Printable(std::string(before, 'x') + std::string(20, '\x1b'));
    EXPECT_LE(Characters(escaped), MostShownCharacters);
    const std::string tail = escaped.substr(0, escaped.size() - std::string("…").size());
    EXPECT_TRUE(tail.substr(before).find_first_not_of("\\x1b") == std::string::npos &&
                (tail.size() - before) % 4 == 0)
        << escaped;
    const std::string wide = Printable(std::string(before, 'x') + std::string(40, 'z') + "☕☕☕");
    EXPECT_EQ(Characters(wide), MostShownCharacters) << wide;
    const std::string cups = Printable(std::string(before, 'x') + "☕☕☕☕☕☕☕☕");
    EXPECT_LE(Characters(cups), MostShownCharacters) << cups;
    EXPECT_EQ(cups.find("\\x"), std::string::npos) << cups;
  }
}

}  // namespace
