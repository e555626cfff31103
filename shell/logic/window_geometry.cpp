#include "shell/logic/window_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace zlt {

Rect CentredIn(int width, int height, const Rect& work) {
  return Rect{work.left + (work.width - width) / 2, work.top + (work.height - height) / 2, width,
              height};
}

Rect PullIntoWorkArea(const Rect& window, const Rect& work) {
  Rect r = window;
  if (r.right() <= work.left) r.left = work.left;
  if (r.left >= work.right()) r.left = work.right() - r.width;
  if (r.top < work.top) r.top = work.top;
  if (r.top >= work.bottom()) r.top = work.bottom() - r.height;
  return r;
}

int PanelWidthFor(int saved_width, int window_width) {
  const int width = saved_width + kSplitterWidth + kProgrammeAreaMinWidth < window_width
                        ? saved_width
                        : window_width - kProgrammeAreaMinWidth - kSplitterWidth;
  return std::max(width, 0);
}

Rect SnapToWorkArea(const Rect& window, const Rect& work) {
  auto near = [](int a, int b) { return std::abs(a - b) <= kStickyDistance; };
  Rect r = window;
  if (near(r.left, work.left)) r.left = work.left;
  if (near(r.right(), work.right())) r.left = work.right() - r.width;
  if (near(r.top, work.top)) r.top = work.top;
  if (near(r.bottom(), work.bottom())) r.top = work.bottom() - r.height;
  return r;
}

}  // namespace zlt
