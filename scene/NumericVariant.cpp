// A numeric value that starts as a 16-bit integer and widens, rather than overflows, when a
// step takes it out of its type's range: to 32 bits, then to a double.
#include "scene/NumericVariant.h"

#include <cmath>
#include <limits>
#include <string>

namespace scene {

namespace {

template <typename T>
bool Holds(int64_t v) {
  return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

NumericVariant Sum(const NumericVariant::Value& value, int64_t step) {
  if (const auto* d = std::get_if<double>(&value)) {
    return NumericVariant(NumericVariant::Value{*d + static_cast<double>(step)});
  }
  const int64_t sum = std::visit([](auto v) { return static_cast<int64_t>(v); }, value) + step;
  if (std::holds_alternative<int16_t>(value) && Holds<int16_t>(sum)) {
    return NumericVariant(static_cast<int16_t>(sum));
  }
  if (Holds<int32_t>(sum)) return NumericVariant(NumericVariant::Value{static_cast<int32_t>(sum)});
  return NumericVariant(NumericVariant::Value{static_cast<double>(sum)});
}

}  // namespace

double NumericVariant::AsDouble() const {
  return std::visit([](auto v) { return static_cast<double>(v); }, Value_);
}

NumericVariant NumericVariant::operator+(int16_t step) const {
  return Sum(Value_, step);
}

NumericVariant NumericVariant::operator-(int16_t step) const {
  return Sum(Value_, -int64_t{step});
}

bool NumericVariant::FitsInt32() const {
  const double rounded = std::nearbyint(AsDouble());
  return rounded >= std::numeric_limits<int32_t>::min() &&
         rounded <= std::numeric_limits<int32_t>::max();
}

int32_t NumericVariant::ToInt32() const {
  if (!FitsInt32()) {
    throw OverflowError("overflow: " + std::to_string(AsDouble()) +
                        " does not fit a 32-bit integer");
  }
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int32_t>(std::nearbyint(AsDouble()));
}

}  // namespace scene
