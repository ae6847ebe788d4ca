#include "ui/window_place.h"

#include <gtest/gtest.h>

namespace {

PlaceRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  PlaceRect rect;
  rect.left = left;
  rect.top = top;
  rect.right = right;
  rect.bottom = bottom;
  return rect;
}

// Work area and DPI -> the window's rectangle and client size. The frames
// are those of an overlapped window with a raised edge and a sunken client
// edge: 14 pixels wide and 44 high at 200 %, 8 and 27 at 100 %.
TEST(WindowPlaceTest, KeepsItsPlaceWhereItFitsAndMovesOrNarrowsIntoTheWorkArea) {
  const PlaceRect frame100 = Rect(-4, -23, 4, 4);
  const PlaceRect frame150 = Rect(-6, -34, 6, 6);
  const PlaceRect frame200 = Rect(-7, -37, 7, 7);
  struct Case {
    const char* what;
    PlaceRect work;
    int dpi;
    PlaceRect frame;
    PlaceRect outer;
    int32_t client_width;
    int32_t client_height;
  } cases[] = {
      {"100 %, taskbar below", Rect(0, 0, 1920, 1040), 96, frame100, Rect(290, 0, 698, 1040), 400,
       1013},
      {"150 % fits at 290", Rect(0, 0, 1024, 728), 144, frame150, Rect(290, 0, 902, 728), 600, 688},
      // The screen of the report: at 290 it reached 1104, its close button
      // and bar off the screen.
      {"200 % on 1024 x 600: moved left", Rect(0, 0, 1024, 600), 192, frame200,
       Rect(210, 0, 1024, 600), 800, 556},
      {"200 % on 800 x 600: narrowed", Rect(0, 0, 800, 600), 192, frame200, Rect(0, 0, 800, 600),
       786, 556},
      {"taskbar at the top", Rect(0, 40, 1920, 1080), 96, frame100, Rect(290, 40, 698, 1080), 400,
       1013},
      {"taskbar on the left, wider than 290", Rect(300, 0, 1920, 1080), 96, frame100,
       Rect(300, 0, 708, 1080), 400, 1053},
      {"taskbar on the left of a small screen", Rect(100, 0, 1024, 600), 192, frame200,
       Rect(210, 0, 1024, 600), 800, 556},
      {"a monitor left of the main one", Rect(-1280, 0, 0, 1024), 96, frame100,
       Rect(-408, 0, 0, 1024), 400, 997},
      {"a monitor above the main one", Rect(0, -1080, 1920, -40), 96, frame100,
       Rect(290, -1080, 698, -40), 400, 1013},
      {"no DPI told: 100 %", Rect(0, 0, 1920, 1040), 0, frame100, Rect(290, 0, 698, 1040), 400,
       1013},
      {"125 % rounds as the system does", Rect(0, 0, 1920, 1040), 120, frame100,
       Rect(290, 0, 798, 1040), 500, 1013},
      {"a work area smaller than the frame", Rect(0, 0, 6, 20), 96, frame100, Rect(0, 0, 6, 20), 0,
       0},
  };
  for (const Case& c : cases) {
    const WindowPlace place = PlaceProgramWindow(c.work, c.dpi, c.frame);
    EXPECT_EQ(place.outer.left, c.outer.left) << c.what;
    EXPECT_EQ(place.outer.top, c.outer.top) << c.what;
    EXPECT_EQ(place.outer.right, c.outer.right) << c.what;
    EXPECT_EQ(place.outer.bottom, c.outer.bottom) << c.what;
    EXPECT_EQ(place.client_width, c.client_width) << c.what;
    EXPECT_EQ(place.client_height, c.client_height) << c.what;
    // Whatever the case, the window stays inside the work area.
    EXPECT_GE(place.outer.left, c.work.left) << c.what;
    EXPECT_LE(place.outer.right, c.work.right) << c.what;
    EXPECT_GE(place.outer.top, c.work.top) << c.what;
    EXPECT_LE(place.outer.bottom, c.work.bottom) << c.what;
  }
}

}  // namespace
