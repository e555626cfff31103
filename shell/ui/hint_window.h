#pragma once
// ZLTHint, the guide's own hint window: a borderless tool-tip window.
//
// Size: the text measured word-wrapped (at most kHintTextWidth wide),
// without prefix handling; the window is 28 pixels wider than that and 4
// taller (at least tall enough for the picture).
// Painting: the client area filled with the base colour (the channel
// grid's) and framed; a 22-pixel strip on the left filled with the
// selection colour and framed; general picture 2 at (2, 2); the text from
// 26 pixels right and 2 down, word-wrapped, vertically centred.

#include <QColor>
#include <QWidget>

namespace zlt::ui {

inline constexpr int kHintTextWidth = 300;

struct HintColours {
  QColor base{255, 255, 255};       // the channel grid's colour
  QColor selection{166, 202, 240};  // SelectionColour
  QColor frame{128, 128, 128};
  QColor text{0, 0, 0};
};

class ZLTHint : public QWidget {
  Q_OBJECT
 public:
  // `parent`: the widget the hint is about (the hint goes with it); the
  // hint is a window of its own all the same.
  explicit ZLTHint(QWidget* parent);

  void SetColours(const HintColours& colours);
  // Sizes the window for `text` and shows it with its top-left corner at
  // `global`, moved to stay on that screen.
  void ActivateHint(const QPoint& global, const QString& text);
  const QString& text() const { return text_; }

  // The window size for `text` in `font`.
  static QSize HintSize(const QFont& font, const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  HintColours colours_;
};

}  // namespace zlt::ui
