/*
 * Integer geometry for the main window and reminder popups, all measured against a screen work
 * area; every function is pure and returns a new Rect.
 */
#include "shell/logic/window_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace zlt {

Rect CentredIn(int width, int height, const Rect& work) {
  // Integer division truncates: a 400-wide window in a 1024-wide work area at left 0 gets left
  // 312, and one wider than the work area gets a negative offset.
  return Rect{work.left + (work.width - width) / 2, work.top + (work.height - height) / 2, width,
              height};
}

Rect PullIntoWorkArea(const Rect& window, const Rect& work) {
  Rect r = window;
  // The four checks run in order on the partly moved rect, and the width and height are never
  // changed, so a window larger than the work area can still stick out.
  if (r.right() <= work.left) r.left = work.left;
  if (r.left >= work.right()) r.left = work.right() - r.width;
  if (r.top < work.top) r.top = work.top;
  if (r.top >= work.bottom()) r.top = work.bottom() - r.height;
  return r;
}

int PanelWidthFor(int saved_width, int window_width) {
  // Example: saved 200 in an 800 window gives 200, since 674 < 800; in a 600 window it gives 600 -
  // 474 = 126; in a 400 window it gives -74, clamped to 0.
  const int width = saved_width + kSplitterWidth + kProgrammeAreaMinWidth < window_width
                        ? saved_width
                        : window_width - kProgrammeAreaMinWidth - kSplitterWidth;
  return std::max(width, 0);
}

Rect SnapToWorkArea(const Rect& window, const Rect& work) {
  auto near = [](int a, int b) { return std::abs(a - b) <= kStickyDistance; };
  Rect r = window;
  if (near(r.left, work.left)) r.left = work.left;
  // Measured after the left snap, so a window just narrower than the work area can snap to both
  // edges, and the right edge wins.
  if (near(r.right(), work.right())) r.left = work.right() - r.width;
  if (near(r.top, work.top)) r.top = work.top;
  if (near(r.bottom(), work.bottom())) r.top = work.bottom() - r.height;
  return r;
}

Rect PopupPlacement(int position, int width, int height, const Rect& work) {
  const int left = work.left;
  const int right = work.right() - width;
  const int hcentre = (work.width - width) / 2 + work.left;
  const int top = work.top;
  const int bottom = work.bottom() - height;
  const int vcentre = (work.height - height) / 2 + work.top;
  static constexpr struct {
    char x, y;  // 'l'eft, 'c'entre, 'r'ight / 't'op, 'c'entre, 'b'ottom
  } kPlaces[9] = {{'r', 'b'}, {'c', 'b'}, {'l', 'b'}, {'l', 'c'}, {'l', 't'},
                  {'c', 't'}, {'r', 't'}, {'r', 'c'}, {'c', 'c'}};
  // An out-of-range setting reads as entry 0, which is bottom right.
  const auto place = kPlaces[position >= 0 && position < 9 ? position : 0];
  return Rect{place.x == 'l' ? left : place.x == 'r' ? right : hcentre,
              place.y == 't' ? top : place.y == 'b' ? bottom : vcentre, width, height};
}

}  // namespace zlt
