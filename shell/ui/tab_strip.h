#pragma once
// PB, the tab strip of the programme area: the area's frame and the three
// page tabs at its top right ("НЕДЕЛЯ", "СЕЙЧАС", "ПОИСК"). Tab width T is
// the widest caption + 53; tab i spans x from width - (3T + 6) + iT, y 2..24.
// The inactive tabs are painted right to left, then the active one over
// them; a skin's tab pieces (standard_pictures.h) draw the tabs when it
// has them. A click in the top 25 pixels on a tab asks for its page.

#include <QStringList>
#include <QWidget>

#include "shell/ui/view_colours.h"

namespace zlt::ui {

class TabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent);

  void SetActive(int page);
  int active() const { return active_; }
  void SetCaptions(const QStringList& captions);
  void SetColours(const ViewColours& view, const ElementColours& elements);
  // Tab i's rectangle in the strip's coordinates.
  QRect TabRect(int i) const;
  int TabWidth() const;

 signals:
  void pageClicked(int page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PaintTab(QPainter& painter, int i);
  // Without a skin's pieces: rectangles in the frame colours.
  void PaintPlainTab(QPainter& painter, QRect r, bool active);

  QStringList captions_;
  int active_ = 0;
  ViewColours view_;
  ElementColours elements_;
};

}  // namespace zlt::ui
