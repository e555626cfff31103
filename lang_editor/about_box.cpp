/*
 * Builds and runs the editor's about dialog: an information icon, the program's name in a larger
 * bold font, its version, two clickable links and an OK button. The links open nothing themselves;
 * each hands its URL to the caller's `opener`, so a test or the window's own handler decides what
 * happens. The dialog lives on the stack and is shown through RunModal, so the modal seam can
 * answer or capture it by its objectName.
 */
#include "lang_editor/about_box.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "lang_editor/editor_modal.h"

namespace zlt::lang_editor {
namespace {

// Makes a rich-text label whose only content is one link. Both the URL and the shown text are
// HTML-escaped, so characters such as & or < in a build setting cannot break the markup.
// Activating the link by mouse or keyboard calls `opener` with the href parsed back into a QUrl;
// the connection's context is `parent`, so it ends with the dialog.
QLabel* Link(QWidget* parent, const QString& name, const QString& text, const QUrl& url,
             const std::function<void(const QUrl&)>& opener) {
  auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped()),
                           parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  QObject::connect(label, &QLabel::linkActivated, parent, [opener](const QString& link) { opener(QUrl(link)); });
  return label;
}

}  // namespace

void ShowAboutBox(QWidget* parent, const std::function<void(const QUrl&)>& opener) {
  QDialog box(parent);
  box.setObjectName(QStringLiteral("TAboutBox"));
  box.setWindowTitle(QStringLiteral("О программе..."));

  auto* icon = new QLabel(&box);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  auto* name = new QLabel(QStringLiteral("Zezerevo Zovovez для Zeltravia VURE"), &box);
  QFont bold = name->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  name->setFont(bold);
  auto* version = new QLabel(QStringLiteral("версия 0.1"), &box);
  version->setObjectName(QStringLiteral("LVersion"));

  const QString site = QStringLiteral(ZLT_SITE_ADDRESS);
  const QString mailbox = QStringLiteral(ZLT_SUPPORT_MAILBOX);
  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(version);
  text->addSpacing(10);
  text->addWidget(Link(&box, QStringLiteral("LSite"), site, QUrl(site), opener));
  // The support link's visible text is the bare mailbox, while its target is a mailto: URL built
  // from it.
  text->addWidget(Link(&box, QStringLiteral("LSupport"), mailbox, QUrl(QStringLiteral("mailto:") + mailbox), opener));
  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  top->addWidget(icon);
  top->addLayout(text, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  auto* layout = new QVBoxLayout(&box);
  layout->setContentsMargins(18, 18, 18, 12);
  layout->addLayout(top);
  layout->addSpacing(12);
  layout->addWidget(buttons);
  // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  RunModal(box);
}

}  // namespace zlt::lang_editor
