// The floor photograph's random numbers: a small permuted congruential generator.
#pragma once

#include <cstdint>

namespace tools {

// A small permuted congruential generator. Its output is fixed by its definition here, unlike the
// standard distributions, whose results differ between library implementations.
class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed) : State_(0) {
    Next();
    State_ += seed;
    Next();
  }

  uint32_t Next() {
    const uint64_t old = State_;
    State_ = old * 6364136223846793005ULL + Increment;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<uint32_t>(old >> 59);
    return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
  }

  // A number in [0, 1).
  double Uniform() { return Next() / 4294967296.0; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }

 private:
  static constexpr uint64_t Increment = 1442695040888963407ULL;
  uint64_t State_;
};

}  // namespace tools
