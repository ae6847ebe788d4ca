#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One chart of the report page: the files of a row as marks along one axis
// (a strip), or, for many files, as a histogram with the files that have
// problems still marked one by one. Drawn as inline SVG by this code alone;
// readable without colour: a file with a problem is a triangle, a limit is
// a dashed line, and every line carries its label.

struct ChartMark {
  double value = 0;
  std::string name;      // the file's name, HTML text
  std::string target;    // its table row's id, for the mark's link
  bool problem = false;  // drawn as a triangle
};

struct ChartLine {
  double value = 0;
  std::string label;   // HTML text: "median -20.1", "max -20.0"
  bool limit = false;  // dashed: a limit; solid: the median
};

struct ChartPlan {
  std::string title;  // HTML text, above the chart
  std::string unit;   // HTML text after a value: "LUFS", "s"
  int decimals = 1;   // of the values in tooltips and axis labels
  std::vector<ChartMark> marks;
  std::vector<ChartLine> lines;
  bool has_band = false;  // a shaded range (the loudness spread about the median)
  double band_low = 0;
  double band_high = 0;
  std::string note;  // HTML text under the chart (files left out), or empty
};

// How the marks are drawn.
enum class ChartStyle {
  kStrip,      // every file a mark with its tooltip and link
  kHistogram,  // bins with counts; only the files with problems marked
};

// The chart as a <figure> with its SVG and legend, appended to `*out`.
void AppendChart(const ChartPlan& plan, ChartStyle style, std::string* out);
