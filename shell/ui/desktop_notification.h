#pragma once
// A reminder as a desktop notification as well (org.freedesktop.Notifications
// on the session bus), when the desktop offers that service. Without a
// session bus or the service nothing happens and nothing is reported.

#include <QString>

namespace zlt::ui {

// True when the notification service is there to take one.
bool DesktopNotificationsAvailable();
// Sends one notification without waiting for the answer; false when it
// could not be sent.
bool NotifyDesktop(const QString& summary, const QString& body);

}  // namespace zlt::ui
