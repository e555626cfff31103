/*
 * Sends notifications through the freedesktop Notifications service on the D-Bus session bus.
 * DesktopNotificationsAvailable checks that the bus is connected and the service name is
 * registered. NotifyDesktop repeats that check before each call, then posts a Notify method call
 * without waiting for a reply.
 */
#include "shell/ui/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace zlt::ui {
namespace {
const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
}  // namespace

bool DesktopNotificationsAvailable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  return bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

bool NotifyDesktop(const QString& summary, const QString& body) {
  if (!DesktopNotificationsAvailable()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, timeout
  call << QStringLiteral("Zeltravia VURE") << 0u << QStringLiteral("zeltravia-vure") << summary << body
       << QStringList() << QVariantMap() << -1;
  // True once the message is queued; no reply is awaited, so a server that rejects the call still
  // gives true.
  return QDBusConnection::sessionBus().send(call);
}

}  // namespace zlt::ui
