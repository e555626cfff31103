// The main window's geometry: the default position, a saved position
// brought back on screen, the channel panel's width and the sticky edges.
#include "shell/logic/window_geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zlt {

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "{" << r.left << ", " << r.top << ", " << r.width << "x" << r.height << "}";
}

namespace {

Rect Moved(const Rect& r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.width, r.height}; }

// Work areas of one size in three places: a primary monitor, one left of
// it and one right of it below a panel. The cases are written relative to
// the work area's corner and checked in each place.
const Rect kWorkAreas[] = {{0, 0, 1000, 700}, {-1280, 200, 1000, 700}, {1920, 24, 1000, 700}};

TEST(WindowGeometryTest, CentredIn) {
  struct Case {
    int width, height;
    Rect work, expected;
  } cases[] = {
      {800, 600, {0, 0, 1920, 1040}, {560, 220, 800, 600}},
      {800, 600, {1920, 24, 1280, 1001}, {2160, 224, 800, 600}},  // odd space: the extra pixel below
      {1000, 500, {0, 0, 800, 600}, {-100, 50, 1000, 500}},       // larger than the work area
  };
  for (const Case& c : cases) EXPECT_EQ(CentredIn(c.width, c.height, c.work), c.expected) << c.work;
}

TEST(WindowGeometryTest, PullIntoWorkAreaBringsEachDirectionBack) {
  struct Case {
    const char* what;
    Rect window, expected;  // relative to the work area's corner
  } cases[] = {
      {"inside", {100, 100, 300, 200}, {100, 100, 300, 200}},
      {"far left", {-5000, 100, 300, 200}, {0, 100, 300, 200}},
      {"right edge on the left edge", {-300, 100, 300, 200}, {0, 100, 300, 200}},
      {"one column still inside on the left", {-299, 100, 300, 200}, {-299, 100, 300, 200}},
      {"left edge on the right edge", {1000, 100, 300, 200}, {700, 100, 300, 200}},
      {"far right", {9000, 100, 300, 200}, {700, 100, 300, 200}},
      {"one column still inside on the right", {999, 100, 300, 200}, {999, 100, 300, 200}},
      {"top above", {100, -1, 300, 200}, {100, 0, 300, 200}},
      {"far above", {100, -4000, 300, 200}, {100, 0, 300, 200}},
      {"top on the bottom edge", {100, 700, 300, 200}, {100, 500, 300, 200}},
      {"far below", {100, 7000, 300, 200}, {100, 500, 300, 200}},
      {"top on the last row", {100, 699, 300, 200}, {100, 699, 300, 200}},
      {"off both ways", {5000, 5000, 300, 200}, {700, 500, 300, 200}},
      {"larger than the work area, far left", {-9000, 0, 1200, 900}, {0, 0, 1200, 900}},
  };
  for (const Rect& work : kWorkAreas)
    for (const Case& c : cases)
      EXPECT_EQ(PullIntoWorkArea(Moved(c.window, work.left, work.top), work),
                Moved(c.expected, work.left, work.top))
          << c.what << " in " << work;
}

TEST(WindowGeometryTest, PanelWidthFor) {
  struct Case {
    int saved, window_width, expected;
  } cases[] = {
      {200, 1000, 200},
      {525, 1000, 525},  // 525 + 4 + 470 = 999: room left
      {526, 1000, 526},  // = 1000: shrinks, to the same width
      {527, 1000, 526},
      {900, 1000, 526},
      {200, 474, 0},
      {200, 300, 0},  // never below 0
      {-50, 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PanelWidthFor(c.saved, c.window_width), c.expected) << c.saved << " in " << c.window_width;
}

TEST(WindowGeometryTest, SnapToWorkAreaAtTenPixelsNotEleven) {
  struct Case {
    const char* what;
    Rect window, expected;  // relative to the work area's corner
  } cases[] = {
      {"left, 10 inside", {10, 250, 300, 200}, {0, 250, 300, 200}},
      {"left, 10 outside", {-10, 250, 300, 200}, {0, 250, 300, 200}},
      {"left, 11 inside", {11, 250, 300, 200}, {11, 250, 300, 200}},
      {"left, 11 outside", {-11, 250, 300, 200}, {-11, 250, 300, 200}},
      {"right, 10 inside", {690, 250, 300, 200}, {700, 250, 300, 200}},
      {"right, 10 outside", {710, 250, 300, 200}, {700, 250, 300, 200}},
      {"right, 11 inside", {689, 250, 300, 200}, {689, 250, 300, 200}},
      {"right, 11 outside", {711, 250, 300, 200}, {711, 250, 300, 200}},
      {"top, 10 inside", {350, 10, 300, 200}, {350, 0, 300, 200}},
      {"top, 10 outside", {350, -10, 300, 200}, {350, 0, 300, 200}},
      {"top, 11 inside", {350, 11, 300, 200}, {350, 11, 300, 200}},
      {"top, 11 outside", {350, -11, 300, 200}, {350, -11, 300, 200}},
      {"bottom, 10 inside", {350, 490, 300, 200}, {350, 500, 300, 200}},
      {"bottom, 10 outside", {350, 510, 300, 200}, {350, 500, 300, 200}},
      {"bottom, 11 inside", {350, 489, 300, 200}, {350, 489, 300, 200}},
      {"bottom, 11 outside", {350, 511, 300, 200}, {350, 511, 300, 200}},
      {"a corner", {-4, 506, 300, 200}, {0, 500, 300, 200}},
      // Both edges near: left snaps first, then the right edge, measured
      // from there, wins; the same for top and bottom.
      {"nearly as wide", {8, 250, 995, 200}, {5, 250, 995, 200}},
      {"nearly as high", {350, 8, 300, 695}, {350, 5, 300, 695}},
      {"the work area itself", {0, 0, 1000, 700}, {0, 0, 1000, 700}},
  };
  for (const Rect& work : kWorkAreas)
    for (const Case& c : cases)
      EXPECT_EQ(SnapToWorkArea(Moved(c.window, work.left, work.top), work),
                Moved(c.expected, work.left, work.top))
          << c.what << " in " << work;
}

TEST(PopupPlacementTest, EachPositionInTheWorkArea) {
  const Rect work{100, 50, 1000, 700};  // right 1100, bottom 750
  const struct {
    int position;
    int left, top;
  } cases[] = {
      {0, 864, 661}, {1, 482, 661}, {2, 100, 661}, {3, 100, 355}, {4, 100, 50},
      {5, 482, 50},  {6, 864, 50},  {7, 864, 355}, {8, 482, 355}, {9, 864, 661}, {-1, 864, 661},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PopupPlacement(c.position, 236, 89, work), (Rect{c.left, c.top, 236, 89})) << c.position;
  }
}

}  // namespace

}  // namespace zlt
