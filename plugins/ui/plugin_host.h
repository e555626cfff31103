#pragma once
// What the guide's exported functions read from its main window: where it
// is, the font of its programme list and the colours it shows now. The
// guide sets the host while its main window lives; without one the
// functions answer with an empty rectangle, the standard look's colours and
// the application's font.
//
// Interface thread only.

#include <QColor>
#include <QFont>
#include <QRect>
#include <cstdint>
#include <functional>

namespace zlt::ui {

// The colours a plug-in may read, standard look by default.
struct PluginColours {
  QColor background{255, 255, 255};  // the programme area
  QColor panels{242, 246, 252};      // the channel panel's frames, fill
  QColor frame{173, 195, 222};       // their lines
  QColor selected{166, 202, 240};    // a selected programme
  QColor tv_now{0, 0, 255};          // a programme running now
  QColor tv{255, 255, 255};          // the programme list's background
  QColor tv_old{128, 128, 128};      // a programme that is over
};

struct PluginHost {
  std::function<QRect()> bounds;          // the main window's frame on the screen
  std::function<QFont()> list_font;       // the main programme list's font
  std::function<QColor()> list_text;      // and its text colour
  std::function<PluginColours()> colours;
};

// Installs `host` (a default-made host: none).
void SetPluginHost(PluginHost host);
const PluginHost& CurrentPluginHost();

// A colour as the interface carries it: 0x00BBGGRR.
uint32_t ColorRef(const QColor& colour);

}  // namespace zlt::ui
