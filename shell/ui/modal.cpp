#include "shell/ui/modal.h"

#include "shell/ui/hint_class.h"

namespace zlt::ui {
namespace {

int g_depth = 0;

}  // namespace

int RunModal(QDialog& dialog) {
  // Dialogs show the standard hints; the class before comes back after.
  struct Depth {
    Depth() : hints(SetHintClass(HintClass::kStandard)) { ++g_depth; }
    ~Depth() {
      --g_depth;
      SetHintClass(hints);
    }
    HintClass hints;
  } depth;
  return qt_support::RunModal(dialog);
}

int ModalDepth() { return g_depth; }

}  // namespace zlt::ui
