#pragma once
// One guide per user (and per data folder given with --folder): the first
// guide listens on a local socket; a second start connects, sends its first
// argument (UTF-8, one line), waits until the running guide has read it
// and ends without showing anything.
//
// Wire format: the argument's bytes and "\n" from the second start; "ok\n"
// back once the running guide has taken it. An argument longer than
// kMaxArgument bytes is cut there.

#include <QObject>
#include <QString>

class QLocalServer;

namespace zlt::ui {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxArgument = 4096;

  // The socket name for this user (and folder, when one is given).
  static QString ServerName(const QString& folder);

  // The second start's side: hands `argument` to a running guide. True when
  // one took it (this process then ends).
  static bool HandOver(const QString& name, const QString& argument, int timeout_ms = 2000);

  explicit SingleInstance(QObject* parent = nullptr);
  // Starts listening (a socket left by a guide that crashed is replaced).
  bool Listen(const QString& name);

 signals:
  // A second start handed over its argument (empty when it had none).
  void argumentReceived(const QString& argument);

 private:
  void Accept();

  QLocalServer* server_;
};

}  // namespace zlt::ui
