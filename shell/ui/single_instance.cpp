/*
 * Implements the one-guide handshake over a QLocalServer and QLocalSocket pair. The running
 * guide's SingleInstance listens under a name built from the user id and an optional folder hash.
 * Each connection it accepts gets one newline-ended line read, an "ok\n" answer, a disconnect and
 * then argumentReceived. A later start calls HandOver, which writes its argument as one line and
 * waits for that answer.
 */
#include "shell/ui/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace zlt::ui {

QString SingleInstance::ServerName(const QString& folder) {
  QString name = QStringLiteral("zeltravia-vure-%1").arg(getuid());
  if (!folder.isEmpty()) {
    // Without a folder the name is the user-id name alone; with one it gains a dash and the first
    // 12 hex digits of the SHA-1 of the folder's UTF-8 bytes.
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    name += QLatin1Char('-') + QString::fromLatin1(hash);
  }
  return name;
}

bool SingleInstance::HandOver(const QString& name, const QString& argument, int timeout_ms) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeout_ms)) return false;
  // The argument is cut to kMaxArgument bytes and its newlines become spaces, so it always travels
  // as a single line the reader can take whole.
  QByteArray line = argument.toUtf8().left(kMaxArgument);
  line.replace('\n', ' ');
  socket.write(line + '\n');
  if (!socket.waitForBytesWritten(timeout_ms)) return false;
  // The running guide answers once it has the argument; a guide that does
  // not answer still got the connection, so this start ends all the same.
  while (!socket.canReadLine() && socket.waitForReadyRead(timeout_ms)) {
  }
  return true;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // The socket is limited to the current user.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

bool SingleInstance::Listen(const QString& name) {
  if (server_->listen(name)) return true;
  // Only a name already in use is removed and retried, once; any other listen error gives false.
  if (server_->serverError() == QAbstractSocket::AddressInUseError) {
    QLocalServer::removeServer(name);
    return server_->listen(name);
  }
  return false;
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Each socket deletes itself later once it disconnects, including after the disconnect below.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        // A line still lacking its newline with more than kMaxArgument + 1 bytes waiting is longer
        // than HandOver ever sends, so the connection is dropped.
        if (socket->bytesAvailable() > kMaxArgument + 1) socket->disconnectFromServer();
        return;
      }
      QByteArray line = socket->readLine(kMaxArgument + 2);
      if (line.endsWith('\n')) line.chop(1);
      const QString argument = QString::fromUtf8(line);
      // The answer is sent and the socket closed before the signal, so the waiting start is
      // released whatever the receiver then does.
      socket->write("ok\n");
      socket->flush();
      socket->disconnectFromServer();
      emit argumentReceived(argument);
    });
  }
}

}  // namespace zlt::ui
