// A numeric value that starts as a 16-bit integer and widens, rather than overflows, when a
// step takes it out of its type's range: to 32 bits, then to a double.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <variant>

namespace scene {

class OverflowError : public std::overflow_error {
 public:
  using std::overflow_error::overflow_error;
};

class NumericVariant {
 public:
  using Value = std::variant<int16_t, int32_t, double>;

  NumericVariant(int16_t v = 0) : Value_(v) {}  // NOLINT: a variant is made from its numbers
  explicit NumericVariant(Value v) : Value_(v) {}

  const Value& Get() const { return Value_; }
  double AsDouble() const;

  // The sum, in the narrowest of this value's type and wider ones that holds it.
  NumericVariant operator+(int16_t step) const;
  NumericVariant operator-(int16_t step) const;

  bool FitsInt32() const;
  // The value rounded to the nearest 32-bit integer (halves to even); throws OverflowError
  // when it lies outside the 32-bit range.
  int32_t ToInt32() const;

  friend bool operator==(const NumericVariant&, const NumericVariant&) = default;

 private:
  Value Value_;
};

}  // namespace scene
