#pragma once
// The main window's geometry rules, in screen pixels: where a saved
// position comes back on screen, how wide the channel panel may be, and
// the sticky edges.

namespace zlt {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }    // one past the last column
  int bottom() const { return top + height; }   // one past the last row
  bool operator==(const Rect&) const = default;
};

// The programme area's minimum width and the splitter's width.
inline constexpr int kProgrammeAreaMinWidth = 470;
inline constexpr int kSplitterWidth = 4;
inline constexpr int kStickyDistance = 10;

// `size` centred in `work` (the default position of a first start).
Rect CentredIn(int width, int height, const Rect& work);

// A saved window brought back into the work area, in this order: a window
// whose right edge is at or left of the work area's left edge gets left =
// work.left; one whose left is at or right of the work area's right edge is
// moved so that its right edge meets it; a top above the work area becomes
// its top; a top at or below its bottom moves the window so that its bottom
// edge meets it. Sizes are not changed.
Rect PullIntoWorkArea(const Rect& window, const Rect& work);

// "PWidth" as given when PWidth + 4 + 470 < window_width, else
// window_width - 470 - 4; the result is never below 0 (a negative saved
// width, as a damaged settings file may hold, gives 0).
int PanelWidthFor(int saved_width, int window_width);

// Sticky windows: each edge of `window` within kStickyDistance pixels
// (inclusive) of the work area's edge snaps to it, by moving the window:
// left, then right (measured from the position so far), then top, then
// bottom.
Rect SnapToWorkArea(const Rect& window, const Rect& work);

// Where a reminder popup of `width` x `height` opens in the work area, by
// the setting "Position": 0 bottom right, 1 bottom centre, 2 bottom left,
// 3 left centre, 4 top left, 5 top centre, 6 top right, 7 right centre,
// 8 centre; another value reads as 0. Centred means (work size - popup
// size) / 2 from the work area's edge.
Rect PopupPlacement(int position, int width, int height, const Rect& work);

}  // namespace zlt
