// The cost of one tick's redraw, against a full restore and the memory floor of one.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "platform/core/EventLoop.h"
#include "platform/headless/HeadlessBackend.h"
#include "scene/Form1.h"

namespace {

// A started window on the headless backend; every redraw reaches its virtual screen.
struct Scene {
  Scene() {
    if (!Loop.Start()) throw std::runtime_error(Backend.Errors().front());
  }
  platform::HeadlessBackend Backend;
  std::unique_ptr<scene::Form1> Form = std::make_unique<scene::Form1>();
  platform::EventLoop Loop{*Form, Backend};
};

// Steps the sprite 10 pixels back and forth across the floor, as a held key does.
void Step(scene::Form1& form, int& direction) {
  const double x = form.PosX.AsDouble();
  if (x >= 380) direction = -1;
  if (x <= 0) direction = 1;
  form.PosX = form.PosX + static_cast<int16_t>(direction * scene::StepPixels);
}

void BM_DrawSprite(benchmark::State& state) {
  Scene s;
  int direction = 1;
  for (auto _ : state) {
    Step(*s.Form, direction);
    s.Form->DrawSprite();
  }
  benchmark::DoNotOptimize(s.Backend.Screen().At(0, 0));
}
BENCHMARK(BM_DrawSprite);

void BM_DrawSpriteFullRestore(benchmark::State& state) {
  Scene s;
  int direction = 1;
  for (auto _ : state) {
    Step(*s.Form, direction);
    // Restoring the whole image first makes the redraw restore and repaint the whole floor.
    s.Form->PictureFloor.Hdc().ClearAll();
    s.Form->DrawSprite();
  }
  benchmark::DoNotOptimize(s.Backend.Screen().At(0, 0));
}
BENCHMARK(BM_DrawSpriteFullRestore);

void BM_FloorCopy(benchmark::State& state) {
  Scene s;
  const platform::Image& from = s.Form->PictureFloor.Hdc().Base();
  platform::Image to = from;
  const size_t bytes = static_cast<size_t>(from.Width()) * from.Height() * sizeof(platform::Color);
  for (auto _ : state) {
    std::memcpy(to.Row(0), from.Row(0), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_FloorCopy);

}  // namespace

BENCHMARK_MAIN();
