#pragma once
// Everything the skin editor asks the user, behind one seam: the messages,
// the questions, the file and colour choices and the links it opens. The
// program uses the platform's dialogs (its own ones run through the modal
// seam, qt_support/modal.h); tests put answers in their place so nothing
// ever waits for a person.

#include <QColor>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace zlt::editor {

enum class Answer { kYes, kNo, kCancel };

struct Prompts {
  // A plain message box.
  std::function<void(QWidget* parent, const QString& text)> message;
  // Yes / No, or Yes / No / Cancel when `cancel`.
  std::function<Answer(QWidget* parent, const QString& text, bool cancel)> ask;
  // A file to open (or, with `save`, to save to) by `filter`; empty: none.
  std::function<QString(QWidget* parent, bool save, const QString& filter)> file;
  // A custom colour starting from `start`; invalid: none.
  std::function<QColor(QWidget* parent, const QColor& start)> colour;
  // A web page or a mail link for the browser or the mail program.
  std::function<void(const QUrl& url)> open_url;
};

// The platform's dialogs.
Prompts PlatformPrompts();

}  // namespace zlt::editor
