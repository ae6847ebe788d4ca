// Repainting the log pane with 100 and with 100 000 lines, side by side:
// the paint as built (the longest line kept as lines are added) and, as the
// reference, the same paint that measures every line to find the longest.
// The canvas only sums what it is given, so the figures are the pane's own
// cost per paint, without the drawing calls of a window system (those are
// the same for both log sizes: only the visible lines are drawn).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ui/log_kind.h"
#include "ui/pane_paint.h"
#include "ui/pane_view.h"

namespace {

class CCountingCanvas : public IPaneCanvas {
 public:
  void SetVerticalBar(const ScrollBarSetting& bar) override { sum += bar.maximum; }
  void SetHorizontalBar(const ScrollBarSetting& bar) override { sum += bar.maximum; }
  void GetClientSize(int32_t*, int32_t*) override {}
  void Fill(bool white, int32_t, int32_t) override { sum += white; }
  uint32_t SetTextColour(uint32_t colour) override { return colour; }
  void DrawText(int32_t x, int32_t y, const char* bytes, int32_t length) override {
    sum += x + y + length + bytes[0];
  }
  int64_t sum = 0;
};

// A log of `count` result lines of 40 to 70 bytes, as a run prints them.
const CPaneView& Log(int count) {
  static std::map<int, CPaneView> logs;
  auto found = logs.find(count);
  if (found != logs.end()) return found->second;
  CPaneView& view = logs[count];
  for (int i = 0; i < count; ++i) {
    char text[128];
    std::snprintf(text, sizeof(text), "se\\ogg\\se_%06d.ogg [%d] 44100Hz 16bit %dch %.*s", i, i + 1,
                  1 + i % 2, i % 31, "............................................");
    view.AddLine(text, kResultColour.red, kResultColour.green, kResultColour.blue);
  }
  return view;
}

// Scrolled to the middle of the log, 37 lines in view (400 x 600).
void Paint(benchmark::State& state, bool measure_every_line) {
  CPaneView view = Log(static_cast<int>(state.range(0)));
  view.Layout(400, 600);
  ScrollBarReading bar;
  bar.maximum = view.line_count();
  bar.track = view.line_count() / 2;
  view.ScrollVertical(ScrollRequest::kThumbTrack, bar);
  CCountingCanvas canvas;
  for (auto _ : state) {
    PaintPane(view, 400, 600, canvas);
    if (measure_every_line) {
      int32_t longest = 0;
      for (const LogLine& line : view.lines()) longest = std::max(longest, line.text.GetLength());
      canvas.sum += longest;
    }
    benchmark::DoNotOptimize(canvas.sum);
  }
}

void BM_PaintKeptLongest(benchmark::State& state) { Paint(state, false); }
void BM_PaintMeasuringEveryLine(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintKeptLongest)->Arg(100)->Arg(100000);
BENCHMARK(BM_PaintMeasuringEveryLine)->Arg(100)->Arg(100000);

// Keeps the time per paint of every run; the table at the end shows the
// median of the repetitions.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        nanoseconds[run.run_name.str()].push_back(run.GetAdjustedRealTime());
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }
  // The median of the repetitions of `name`, 0 when it did not run.
  double Median(const std::string& name) {
    if (medians.count(name) != 0) return medians[name];
    std::vector<double>& times = nanoseconds[name];
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
  std::map<std::string, double> medians;
  std::map<std::string, std::vector<double>> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %14s %14s %10s\n", "paint", "100 lines", "100000 lines", "ratio");
  for (const char* name : {"BM_PaintKeptLongest", "BM_PaintMeasuringEveryLine"}) {
    const double small = reporter.Median(std::string(name) + "/100");
    const double large = reporter.Median(std::string(name) + "/100000");
    if (small <= 0 || large <= 0) continue;
    std::printf("%-22s %11.0f ns %11.0f ns %10.2f\n", name + 8, small, large, large / small);
  }
  benchmark::Shutdown();
  return 0;
}
