#pragma once
// The preview: a still replica of the guide's main window (689 x 385) with
// sample content, painted in the skin's colours and pictures as the guide
// would paint them.

#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

namespace zlt::editor {

struct PreviewLook {
  std::array<QColor, 16> colours;    // colour n at index n - 1
  std::vector<QPixmap> menu_icons;   // 19
  std::vector<QPixmap> type_icons;   // 38 or more
  std::vector<QPixmap> tab_pieces;   // 8
};

class Preview : public QWidget {
  Q_OBJECT
 public:
  explicit Preview(QWidget* parent);
  void SetLook(PreviewLook look);
  const PreviewLook& look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PreviewLook look_;
};

}  // namespace zlt::editor
