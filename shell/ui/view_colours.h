#pragma once
// The six view colours every list shares (a skin replaces them, plug-ins
// read them) and the colours of the main window's elements in the
// standard look.

#include <QColor>

namespace zlt::ui {

struct ViewColours {
  QColor selection{166, 202, 240};      // SelectionColour
  QColor current{0, 0, 255};            // CurrentColour
  QColor past{128, 128, 128};           // PastColour
  QColor header_top{184, 212, 254};     // HeaderTopColour
  QColor header_bottom{232, 242, 253};  // HeaderBottomColour
  QColor header_shadow{192, 192, 192};  // HeaderShadowColour
};

// The element colours of the main window, as in the standard look
// (ApplyStandardColours); a skin or the system look replaces them.
struct ElementColours {
  QColor content{255, 255, 255};      // tool bar, channel panel, programme area, plug-in panel
  QColor lists{255, 255, 255};        // week combo, channel grid, the lists, group combo, search field
  QColor chrome{246, 246, 244};       // status bar, header panel, splitter
  QColor frame_fill{242, 246, 252};   // large frames, type bar, page panels, day strip
  QColor caption_tab{218, 230, 248};  // the two small caption tabs
  QColor frame_line{173, 195, 222};   // every frame line
  QColor text{0, 0, 0};
  // The menus' look; `styled` false leaves the menus to the platform.
  bool styled = true;
  QColor menu_background{249, 249, 249};
  QColor menu_icons{209, 209, 209};       // the icon column
  QColor menu_separators{209, 209, 209};
};

}  // namespace zlt::ui
