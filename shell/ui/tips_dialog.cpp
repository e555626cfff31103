/*
 * Builds the tips window in code and shows one Windows-1251 HTML tip at a time, stepping through
 * them with a TipCycle. The constructor falls back to BuiltInTips when given an empty list, lays
 * out the panel and buttons, then clicks Next itself so the window opens on the tip after
 * state.current. ShowTip reads the cycle's 1-based position for both the counter text and the
 * index into tips_. ShowTips chains loading, the modal run and reading back the state.
 */
#include "shell/ui/tips_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "shell/logic/html_page.h"
#include "shell/ui/modal.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/text.h"

namespace zlt::ui {
namespace {

constexpr int kPictureSize = 48;

// The tips' picture: a lit bulb.
QPixmap BulbPicture() {
  // A fresh QPixmap holds undefined pixels, so it is cleared to transparent before painting and
  // only the bulb shows.
  QPixmap pixmap(kPictureSize, kPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(24, 19);
  // The focal point sits up and left of the centre, which puts the brightest spot off-centre on
  // the globe.
  QRadialGradient glow(centre, 15, QPointF(20, 14));
  glow.setColorAt(0, QColor(255, 255, 230));
  glow.setColorAt(0.6, QColor(255, 226, 90));
  glow.setColorAt(1, QColor(240, 180, 20));
  QPainterPath bulb;
  bulb.addEllipse(centre, 14, 14);
  QPainterPath neck;
  neck.addRoundedRect(QRectF(17, 26, 14, 8), 2, 2);
  p.setPen(QPen(QColor(170, 120, 0), 1.2));
  p.setBrush(glow);
  // Globe and neck are merged into one path, so a single outline is drawn with no seam where they
  // meet.
  p.drawPath(bulb.united(neck));
  p.setPen(QPen(QColor(200, 140, 0), 1.2));
  // These two strokes form the V of the filament inside the globe.
  p.drawLine(QPointF(21, 24), QPointF(24, 18));
  p.drawLine(QPointF(24, 18), QPointF(27, 24));
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.setBrush(QColor(170, 170, 170));
  // Screw base under the neck with two grooves; the dark cap below it ends at y 46, inside the
  // 48-pixel picture.
  p.drawRoundedRect(QRectF(17.5, 34, 13, 9), 2, 2);
  p.drawLine(QPointF(18, 37), QPointF(30, 37));
  p.drawLine(QPointF(18, 40), QPointF(30, 40));
  p.setBrush(QColor(90, 90, 90));
  p.drawEllipse(QRectF(21, 43, 6, 3));
  return pixmap;
}

}  // namespace

TipsDialog::TipsDialog(QWidget* parent, std::vector<std::string> tips, TipsState state)
    : QDialog(parent),
      tips_(tips.empty() ? BuiltInTips() : std::move(tips)),
      cycle_(static_cast<int>(tips_.size()), state.current) {
  setObjectName(QStringLiteral("TTipsForm"));
  setWindowTitle(Tr(lang::kTipsCaption));

  // The white panel: picture on the left, heading and counter, a line, the tip.
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("PanelTip"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setAutoFillBackground(true);
  QPalette panel_palette = panel->palette();
  panel_palette.setColor(QPalette::Window, Qt::white);
  panel->setPalette(panel_palette);

  auto* picture = new QLabel(panel);
  picture->setPixmap(BulbPicture());
  picture->setFixedSize(kPictureSize, kPictureSize);
  auto* heading = new QLabel(Tr(lang::kTipsDidYouKnow), panel);
  heading->setObjectName(QStringLiteral("LHeading"));
  QFont heading_font = heading->font();
  heading_font.setBold(true);
  heading_font.setPointSizeF(heading_font.pointSizeF() * 1.3);
  heading->setFont(heading_font);
  counter_ = new QLabel(panel);
  counter_->setObjectName(QStringLiteral("LCount"));
  counter_->setToolTip(Tr(lang::kTipsTip));
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* line = new QFrame(panel);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  browser_ = new QTextBrowser(panel);
  browser_->setObjectName(QStringLiteral("WBTip"));
  browser_->setFrameShape(QFrame::NoFrame);
  browser_->setOpenLinks(false);
  browser_->document()->setDocumentMargin(0);  // the tip lines up with the heading

  auto* title_row = new QHBoxLayout;
  title_row->addWidget(heading, 1);
  title_row->addWidget(counter_);
  auto* text_column = new QVBoxLayout;
  text_column->addLayout(title_row);
  text_column->addWidget(line);
  text_column->addWidget(browser_, 1);
  auto* panel_layout = new QHBoxLayout(panel);
  panel_layout->setContentsMargins(10, 10, 10, 10);
  panel_layout->setSpacing(12);
  panel_layout->addWidget(picture, 0, Qt::AlignTop);
  panel_layout->addLayout(text_column, 1);

  check_ = new QCheckBox(Tr(lang::kTipsShowAtStart), this);
  check_->setObjectName(QStringLiteral("CBShow"));
  check_->setChecked(state.enabled);

  next_ = new QPushButton(Tr(lang::kTipsNext), this);
  next_->setObjectName(QStringLiteral("BtnNext"));
  previous_ = new QPushButton(Tr(lang::kTipsPrevious), this);
  previous_->setObjectName(QStringLiteral("BtnPrev"));
  close_ = new QPushButton(Tr(lang::kTipsClose), this);
  close_->setObjectName(QStringLiteral("BtnClose"));
  // Enter closes the window instead of stepping to the next tip.
  close_->setDefault(true);
  connect(next_, &QPushButton::clicked, this, [this] {
    cycle_.Next();
    ShowTip();
  });
  connect(previous_, &QPushButton::clicked, this, [this] {
    cycle_.Previous();
    ShowTip();
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(previous_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addWidget(check_);
  layout->addLayout(buttons);
  setFixedSize(520, 320);

  // Runs the Next handler (cycle_.Next, then ShowTip); until this line the counter and the browser
  // are empty.
  next_->click();
}

// The caller stores this position, so the next opening starts one tip further on.
TipsState TipsDialog::state() const { return {cycle_.current(), check_->isChecked()}; }

void TipsDialog::ShowTip() {
  // The counter's word comes from its translated hint: with the hint "Совет", tip 3 of 10 reads
  // "Совет 3/10".
  counter_->setText(QStringLiteral("%1 %2/%3").arg(counter_->toolTip()).arg(cycle_.current()).arg(cycle_.count()));
  // The cycle counts from 1, so tip 1 is tips_[0].
  const int index = cycle_.current() - 1;
  // HtmlPage wraps the fragment into a page in Windows-1251, and FromCp converts it for the
  // browser.
  browser_->setHtml(FromCp(HtmlPage(tips_[size_t(index)])));
}

TipsState ShowTips(QWidget* parent, const std::string& folder, int language, TipsState state) {
  // An empty result from LoadTips makes the constructor use the built-in tips; the dialog stays on
  // the stack until its state has been read.
  TipsDialog dialog(parent, LoadTips(folder, language), state);
  RunModal(dialog);
  return dialog.state();
}

}  // namespace zlt::ui
