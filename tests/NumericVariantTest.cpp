// The horizontal position's number type: widening instead of overflow, and its conversion.
#include "scene/NumericVariant.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace scene {
namespace {

// Names the stored type along with the number, because int16 100 and int32 100 would otherwise
// look the same in a failure message. The last branch takes whatever is neither integer type as
// double.
std::string Describe(const NumericVariant& v) {
  return std::visit(
      [](auto x) {
        using T = decltype(x);
        const char* type = std::is_same_v<T, int16_t>   ? "int16 "
                           : std::is_same_v<T, int32_t> ? "int32 "
                                                        : "double ";
        return type + std::to_string(x);
      },
      v.Get());
}

TEST(NumericVariant, WidensInsteadOfOverflowing) {
  struct Case {
    NumericVariant Start;
    int16_t Step;
    NumericVariant Expected;
  };
  const NumericVariant::Value maxLong{std::numeric_limits<int32_t>::max()};
  const NumericVariant::Value minLong{std::numeric_limits<int32_t>::min()};
  // Each step widens only when the result does not fit: 32760 + 7 = 32767 is still int16_t, 32760
  // + 10 = 32770 becomes int32_t, and 2147483647 + 1 becomes the double 2147483648.
  const Case cases[] = {
      {NumericVariant(int16_t{100}), 10, NumericVariant(int16_t{110})},
      {NumericVariant(int16_t{32760}), 7, NumericVariant(int16_t{32767})},
      {NumericVariant(int16_t{32760}), 10, NumericVariant(NumericVariant::Value{int32_t{32770}})},
      {NumericVariant(int16_t{-32760}), -10,
       NumericVariant(NumericVariant::Value{int32_t{-32770}})},
      // Once wide, a value stays wide even when it would fit the narrower type again.
      {NumericVariant(NumericVariant::Value{int32_t{32770}}), -10,
       NumericVariant(NumericVariant::Value{int32_t{32760}})},
      {NumericVariant(maxLong), 1, NumericVariant(NumericVariant::Value{2147483648.0})},
      {NumericVariant(minLong), -1, NumericVariant(NumericVariant::Value{-2147483649.0})},
      {NumericVariant(NumericVariant::Value{1.5}), 10, NumericVariant(NumericVariant::Value{11.5})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Start + c.Step, c.Expected)
        << Describe(c.Start) << " + " << c.Step << ": expected " << Describe(c.Expected) << ", got "
        << Describe(c.Start + c.Step);
  }
  // Subtraction widens too: -32760 - 10 = -32770 lies below the int16_t minimum of -32768.
  EXPECT_EQ(NumericVariant(int16_t{-32760}) - 10,
            NumericVariant(NumericVariant::Value{int32_t{-32770}}));
}

TEST(NumericVariant, ConvertsToInt32RoundingHalvesToEven) {
  struct Case {
    double Value;
    int32_t Expected;
  };
  // A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. 2147483647.4 lies above the
  // largest int32_t yet rounds to it, so it must be accepted.
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{2147483647.0, 2147483647},
                        Case{-2147483648.0, -2147483647 - 1}, Case{2147483647.4, 2147483647}}) {
    EXPECT_EQ(NumericVariant(NumericVariant::Value{c.Value}).ToInt32(), c.Expected) << c.Value;
  }
  EXPECT_EQ(NumericVariant(int16_t{-5}).ToInt32(), -5);
}

TEST(NumericVariant, ConversionOutsideInt32RangeFails) {
  // The first two values are one past each end of the range. NaN compares false with everything,
  // so a check that only looked for too small or too large would let it through.
  for (double v : {2147483648.0, -2147483649.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    const NumericVariant value(NumericVariant::Value{v});
    EXPECT_FALSE(value.FitsInt32()) << v;
    // FitsInt32 and ToInt32 must agree: a value that does not fit throws and is never cut down to
    // a limit.
    EXPECT_THROW(value.ToInt32(), OverflowError) << v;
  }
}

}  // namespace
}  // namespace scene
