// Drawing time of RIPscrip scenes: a scene of thousands of mixed commands, like art from a
// RIP paint program, and scenes of one command family each.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "rip_draw.h"

namespace quorvane::preview {
namespace {

// The fonts are loaded on the first call and kept, so later drawings do not pay for loading.
// Problems found while loading are dropped.
const RipFonts& Fonts() {
  static const RipFonts fonts = [] {
    std::vector<std::string> problems;
    return RipFonts::Load(problems);
  }();
  return fonts;
}

// Two base-36 digits, high digit first: 639 is 17 * 36 + 27, so "HR". Values must not be negative,
// and from 1296 on they wrap round.
std::string Mega(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {kDigits[(value / 36) % 36], kDigits[value % 36]};
}

// `count` commands of the kinds in `kinds` (letters as below), with random coordinates and
// sizes in the range of hand-drawn art; a command line holds a few of them.
std::string Scene(int count, std::string_view kinds, unsigned seed) {
  // A fixed seed gives the same sequence of numbers on every run, so timings can be compared.
  // `below` must be above 0, as it is the divisor.
  std::mt19937 random(seed);
  const auto n = [&random](int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
  };
  const auto x = [&] { return Mega(n(640)); };
  const auto y = [&] { return Mega(n(350)); };
  std::string scene = "!|*";
  for (int i = 0; i < count; ++i) {
    // A new command line starts before commands 3, 7, 11 and so on: the first line holds three
    // commands, the later ones four.
    if (i % 4 == 3) scene += "\r\n!";
    // The letters are taken in turn, so `kinds` must not be empty; with "cL" a change of style
    // comes before each line. A letter without a case adds nothing.
    switch (kinds[static_cast<size_t>(i) % kinds.size()]) {
      case 'c':
        // One step sets colour, fill and line style together; the last number is a thickness of 1
        // or 3.
        scene += "|c" + Mega(n(16)) + "|S" + Mega(n(12)) + Mega(n(16)) + "|=" + Mega(n(5)) +
                 "0000" + Mega(n(2) * 2 + 1);
        break;
      case 'X':
        scene += "|X" + x() + y();
        break;
      case 'L':
        scene += "|L" + x() + y() + x() + y();
        break;
      case 'p': {
        // Between 3 and 10 points; the count must match the pairs that follow.
        const int points = 3 + n(8);
        scene += "|p" + Mega(points);
        for (int k = 0; k < points; ++k) scene += x() + y();
        break;
      }
      case 'B':
        scene += "|B" + x() + y() + x() + y();
        break;
      case 'o':
        scene += "|o" + x() + y() + Mega(n(60)) + Mega(n(40));
        break;
      case 'A':
        scene += "|A" + x() + y() + Mega(n(360)) + Mega(n(360)) + Mega(n(60));
        break;
      case 'I':
        scene += "|I" + x() + y() + Mega(n(360)) + Mega(n(360)) + Mega(n(60));
        break;
      case 'Z':
        scene += "|Z" + x() + y() + x() + y() + x() + y() + x() + y() + Mega(10 + n(30));
        break;
      case 'T':
        scene += "|Y" + Mega(n(5)) + "00" + Mega(1 + n(4)) + "00|@" + x() + y() + "Hello, RIP";
        break;
      case 'F':
        // The rectangle comes first, then a fill from a random point, which may lie inside or
        // outside it.
        scene += "|R" + x() + y() + x() + y() + "|F" + x() + y() + Mega(n(16));
        break;
      case 'U':
        scene += "|1B00000000LC01000009080100000001000000|1U" + x() + y() + x() + y() + "0000";
        break;
      case 'C':
        // The copy comes before the paste, so the clipboard has been given a region by then.
        scene += "|1C" + x() + y() + x() + y() + "0|1P" + x() + y() + Mega(n(5)) + "0";
        break;
      default:
        break;
    }
  }
  return scene + "\r\n!|#|#|#\r\n";
}

void DrawScene(benchmark::State& state, const std::string& scene) {
  std::vector<std::string> problems;
  for (auto _ : state) {
    // Clearing keeps the list from growing with the iterations.
    problems.clear();
    RipPicture picture = DrawRip(scene, Fonts(), "BENCH.RIP", problems);
    // Keeps the compiler from dropping a drawing whose result nobody reads.
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  // The rate counts bytes of scene text, not pixels.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(scene.size()));
}

// Mostly the commands RIP art uses most (pixels, lines, filled polygons), with the rest mixed in.
void BM_MixedScene(benchmark::State& state) {
  // The cycle has 18 letters, four of them lines. The scene is built before the timed loop starts.
  DrawScene(state, Scene(static_cast<int>(state.range(0)), "cXXLLLpBoAZTLpIFUC", 1));
}
BENCHMARK(BM_MixedScene)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Family(benchmark::State& state, const char* kinds) {
  // With a two-letter `kinds` the 2000 commands are 1000 style changes and 1000 shapes; "U" alone
  // gives 2000 buttons, as that case sets its own style.
  DrawScene(state, Scene(2000, kinds, 2));
}
BENCHMARK_CAPTURE(BM_Family, lines, "cL")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, filled_polygons, "cp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, bars, "cB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, filled_ovals, "co")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, pie_slices, "cI")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, text, "cT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, flood_fills, "cF")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, buttons, "U")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Family, clipboard, "cC")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvane::preview

BENCHMARK_MAIN();
