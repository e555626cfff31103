#pragma once
// The time-zone dialog (TZoneForm) of the first start: the 121 zones in a
// drop-down list, "OK" and "Отмена" both taking the item shown.

#include <QDialog>

class QComboBox;

namespace zlt::ui {

class ZoneDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ZoneDialog(QWidget* parent);
  // The zone of the item chosen: item index - 60.
  int zone() const;
  QComboBox* list() const { return list_; }

 private:
  QComboBox* list_;
};

}  // namespace zlt::ui
