/*
 * Writes one chart as an HTML figure with inline SVG, appended to the caller's string. AppendChart
 * first works out a Domain, the range of values on the axis, from the plan's marks, lines and
 * band. The same Domain then places the band, lines, ticks and marks, which keeps them aligned.
 * The marks become either a strip with one shape per file or a histogram with the problem files
 * marked above the bars. SVG paints in document order, so the order of the calls decides what lies
 * on top.
 */
#include "app/report_html_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The drawing's size and where the marks go in it (SVG user units).
constexpr double kWidth = 480;
constexpr double kHeight = 150;
constexpr double kLeft = 14;
constexpr double kRight = 466;
// Labels of lines stand above the marks at heights 12 and 23, tick numbers below the axis at 130,
// and the unit at 148. Moving one of these limits means checking the others, as y grows downwards
// and nothing is laid out automatically.
constexpr double kMarksTop = 34;
constexpr double kMarksBottom = 108;
constexpr double kAxis = 116;
constexpr int kBins = 40;
// In a histogram, at most this many files with problems are marked one by
// one; the table's "problems only" finds the rest.
constexpr size_t kMostProblemMarks = 300;

// Serves both coordinates and the numbers people read. A small negative value can round to zero:
// -0.04 with one decimal prints as "-0.0", has no character besides minus, zero and point, and is
// returned as "0.0".
std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  if (std::string(text).find_first_not_of("-0.") == std::string::npos && text[0] == '-') {
    return text + 1;  // "-0.0" is 0
  }
  return text;
}

std::string Coordinate(double value) { return Fixed(value, 1); }

// The range the axis shows: the marks and the lines, a little beyond.
struct Domain {
  // X() divides by high - low, so the two must differ. DomainOf ensures this, and these defaults
  // keep it true when there is no finite value.
  double low = 0;
  double high = 1;
  double X(double value) const { return kLeft + (value - low) / (high - low) * (kRight - kLeft); }
};

Domain DomainOf(const ChartPlan& plan) {
  bool any = false;
  double low = 0;
  double high = 0;
  auto take = [&](double v) {
    // One infinite value, such as the loudness of a silent file, would make the whole range
    // infinite and leave no usable scale.
    if (!std::isfinite(v)) return;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  };
  for (const ChartMark& mark : plan.marks) take(mark.value);
  for (const ChartLine& line : plan.lines) take(line.value);
  if (plan.has_band) {
    take(plan.band_low);
    take(plan.band_high);
  }
  Domain domain;
  if (!any) return domain;
  // Equal values need a width made up for them. A single value of -16 gets half = 0.8, so the
  // range is -16.8 to -15.2, and the padding below makes it -16.864 to -15.136. Near zero the 0.5
  // takes over.
  if (high - low < 1e-9) {
    const double half = std::max(std::fabs(low) * 0.05, 0.5);
    low -= half;
    high += half;
  }
  const double pad = (high - low) * 0.04;
  domain.low = low - pad;
  domain.high = high + pad;
  return domain;
}

// A step of 1, 2 or 5 times a power of ten that gives about five ticks.
double TickStep(const Domain& domain) {
  // A range of 12 gives rough = 2.4 and power = 1, so the step is 5. A range of 30 gives rough =
  // 6, which no factor reaches, so the step is 10.
  const double rough = (domain.high - domain.low) / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

void AppendAxis(const Domain& domain, std::string* out) {
  *out += "<path class=ax d=\"M" + Coordinate(kLeft) + " " + Coordinate(kAxis) + "H" +
          Coordinate(kRight) + "\"/>";
  // In the count of decimals, the 1e-9 absorbs rounding in the logarithm, so that a step of 0.1
  // gets one decimal and not two.
  const double step = TickStep(domain);
  // As many decimals as the step needs (0.05: two), so no two ticks read alike.
  const int tick_decimals =
      step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  // Starts at the first multiple of the step inside the range. The small allowance at the end
  // keeps a last tick that repeated addition has pushed just past high.
  for (double tick = std::ceil(domain.low / step) * step; tick <= domain.high + step * 1e-6;
       tick += step) {
    const std::string x = Coordinate(domain.X(tick));
    *out += "<path class=ax d=\"M" + x + " " + Coordinate(kAxis) + "v4\"/><text x=\"" + x +
            "\" y=\"" + Coordinate(kAxis + 14) + "\">" + Fixed(tick, tick_decimals) + "</text>";
  }
}

void AppendLines(const ChartPlan& plan, const Domain& domain, std::string* out) {
  if (plan.has_band) {
    // DomainOf took in both ends of the band, so it lies inside the drawing. band_low must not
    // exceed band_high, or the width turns negative.
    const double left = domain.X(plan.band_low);
    *out += "<rect class=band x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(kMarksTop - 6) +
            "\" width=\"" + Coordinate(domain.X(plan.band_high) - left) + "\" height=\"" +
            Coordinate(kMarksBottom - kMarksTop + 12) + "\"/>";
  }
  // Labels alternate between two heights, so that near lines stay legible.
  std::vector<ChartLine> lines = plan.lines;
  // Sorting a copy makes neighbours in the list neighbours on the axis: lines at -23, -16 and -14
  // get label heights 12, 23 and 12.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const ChartLine& a, const ChartLine& b) { return a.value < b.value; });
  for (size_t i = 0; i < lines.size(); ++i) {
    const ChartLine& line = lines[i];
    const double x = domain.X(line.value);
    const std::string xs = Coordinate(x);
    *out += std::string("<path class=") + (line.limit ? "lim" : "med") + " d=\"M" + xs + " " +
            Coordinate(kMarksTop - 8) + "V" + Coordinate(kAxis) + "\"/>";
    const char* anchor = x < kLeft + 40 ? "start" : x > kRight - 40 ? "end" : "middle";
    *out += "<text class=lbl x=\"" + xs + "\" y=\"" + Coordinate(i % 2 == 0 ? 12 : 23) +
            "\" text-anchor=\"" + anchor + "\">" + line.label + "</text>";
  }
}

// A triangle around (x, y): the shape of a file with a problem.
std::string Triangle(double x, double y) {
  // The path starts at the tip, 4.5 above y, and its base of 9 units lies 3.5 below.
  return "M" + Coordinate(x) + " " + Coordinate(y - 4.5) + "l4.5 8h-9z";
}

void AppendMark(const ChartPlan& plan, const ChartMark& mark, double x, double y,
                std::string* out) {
  *out += "<a href=\"#" + mark.target + "\">";
  if (mark.problem) {
    *out += "<path class=bad d=\"" + Triangle(x, y) + "\">";
  } else {
    *out += "<circle cx=\"" + Coordinate(x) + "\" cy=\"" + Coordinate(y) + "\" r=\"3\">";
  }
  *out += "<title>" + mark.name + ": " + Fixed(mark.value, plan.decimals) + " " + plan.unit +
          "</title>";
  *out += mark.problem ? "</path></a>" : "</circle></a>";
}

// A height for the i-th mark: spread over the band so that marks of like
// value stay apart, the same on every run.
double JitterOf(size_t i) { return kMarksTop + 4 + static_cast<double>((i * 37) % 67); }

void AppendStrip(const ChartPlan& plan, const Domain& domain, std::string* out) {
  // The files with problems last, on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < plan.marks.size(); ++i) {
      const ChartMark& mark = plan.marks[i];
      if (mark.problem != (pass == 1)) continue;
      // The height depends on the mark's index in the plan, not on the pass. It runs from 38 to
      // 104, and as 37 and 67 share no factor, any 67 marks in a row get different heights.
      AppendMark(plan, mark, domain.X(mark.value), JitterOf(i), out);
    }
  }
}

void AppendHistogram(const ChartPlan& plan, const Domain& domain, std::string* out) {
  int all[kBins] = {};
  int bad[kBins] = {};
  const double width = (domain.high - domain.low) / kBins;
  for (const ChartMark& mark : plan.marks) {
    int bin = static_cast<int>((mark.value - domain.low) / width);
    // A value on the upper edge would give bin 40, one past the arrays, so the index is held
    // within 0 to 39.
    bin = std::max(0, std::min(kBins - 1, bin));
    ++all[bin];
    if (mark.problem) ++bad[bin];
  }
  const int most = *std::max_element(all, all + kBins);
  // The fullest bin is 74 units high and stands on the axis at 116, so its top is at 42, under the
  // problem marks drawn at 32.
  const double unit = most > 0 ? (kMarksBottom - kMarksTop) / most : 0;
  for (int bin = 0; bin < kBins; ++bin) {
    if (all[bin] == 0) continue;
    const double low = domain.low + width * bin;
    const double x = domain.X(low);
    const double w = domain.X(low + width) - x - 1;
    // A small bin beside a huge one must stay visible: with 2000 files in the fullest, 3 files
    // would be 0.1 units high and are drawn as 1.
    const double h = std::max(1.0, all[bin] * unit);
    *out += "<rect class=bin x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(kAxis - h) +
            "\" width=\"" + Coordinate(w) + "\" height=\"" + Coordinate(h) + "\"><title>" +
            Fixed(low, plan.decimals) + " to " + Fixed(low + width, plan.decimals) + " " +
            plan.unit + ": " + std::to_string(all[bin]) + " files" +
            (bad[bin] > 0 ? ", " + std::to_string(bad[bin]) + " with problems" : "") +
            "</title></rect>";
    if (bad[bin] > 0) {
      const double hb = std::max(1.0, bad[bin] * unit);
      *out += "<rect class=binbad x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(kAxis - hb) +
              "\" width=\"" + Coordinate(w) + "\" height=\"" + Coordinate(hb) + "\"/>";
    }
  }
  size_t marked = 0;
  for (size_t i = 0; i < plan.marks.size() && marked < kMostProblemMarks; ++i) {
    if (!plan.marks[i].problem) continue;
    AppendMark(plan, plan.marks[i], domain.X(plan.marks[i].value), kMarksTop - 2, out);
    ++marked;
  }
}

}  // namespace

// Title, names, labels, unit and note go into the markup unchanged, so the plan must hold them
// already escaped for HTML.
void AppendChart(const ChartPlan& plan, ChartStyle style, std::string* out) {
  *out += "<figure class=chart><figcaption>" + plan.title + "</figcaption>";
  if (plan.marks.empty()) {
    *out += "<p class=note>No values to draw.</p>";
  } else {
    const Domain domain = DomainOf(plan);
    *out += "<svg viewBox=\"0 0 " + Coordinate(kWidth) + " " + Coordinate(kHeight) +
            "\" role=\"img\"><title>" + plan.title + "</title>";
    // Drawn before the marks, so that band and lines lie behind them.
    AppendLines(plan, domain, out);
    AppendAxis(domain, out);
    if (style == ChartStyle::kStrip) {
      AppendStrip(plan, domain, out);
    } else {
      AppendHistogram(plan, domain, out);
    }
    *out += "<text class=unit x=\"" + Coordinate(kRight) + "\" y=\"" + Coordinate(kHeight - 2) +
            "\" text-anchor=\"end\">" + plan.unit + "</text></svg>";
  }
  if (!plan.note.empty()) *out += "<p class=note>" + plan.note + "</p>";
  *out += "</figure>";
}
