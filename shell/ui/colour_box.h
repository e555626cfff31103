#pragma once
// A small framed box that shows a colour kept in the settings file as a
// Windows colour integer: 0x00BBGGRR, red in the low byte (as the skins'
// colours, appearance/skin.h); the top byte is ignored. Enabled, it is
// filled with that colour inside a dark frame; disabled, it is drawn as
// the platform draws other disabled controls: the colour washed out toward
// the disabled background inside the disabled frame line, so a bright
// colour does not stand out of a greyed group. Interface thread only.

#include <QColor>
#include <QFrame>
#include <cstdint>

namespace zlt::ui {

// The colour a stored 0x00BBGGRR integer means.
QColor StoredColour(uint32_t stored);

class ColourBox : public QFrame {
  Q_OBJECT
 public:
  explicit ColourBox(QWidget* parent = nullptr);

  void SetStoredColour(uint32_t stored);
  QColor colour() const { return colour_; }
  // What the fill looks like now (the colour itself while enabled).
  QColor ShownFill() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_{Qt::black};
};

}  // namespace zlt::ui
