// The baseline of the start benchmark: a bare Qt Widgets window, started
// and reported the way the guide is (--first-paint-report).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "shell/ui/first_paint.h"

namespace {

class BareWindow : public QMainWindow {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QMainWindow::paintEvent(event);
    if (!reported_) {
      reported_ = true;
      QTimer::singleShot(0, this, [] {
        zlt::ui::ReportFirstPaint(stdout);
        QApplication::exit(0);
      });
    }
  }

 private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.setCentralWidget(new QLabel(QStringLiteral("Zeltravia VURE")));
  window.resize(737, 432);
  window.show();
  return QApplication::exec();
}
