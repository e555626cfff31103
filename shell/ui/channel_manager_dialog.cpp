/*
 * Presents a ChannelManager as three lists — all channels, groups, and the entries of the current
 * group — with buttons, context menus and drag-and-drop. The views hold no data: ManagerRowsModel
 * reports counts and names taken from the manager, and two delegates paint each row straight from
 * ManagerList or ChannelManager. Every command goes through Run. Run first copies the views'
 * selection and current rows into the manager (Pull), then runs the command and turns any
 * exception into a warning box. Finally it resets the models and pushes the manager's selection
 * back into the views (Refresh). The syncing_ flag keeps Refresh's own change of the current group
 * from calling back into GroupActivated.
 */
#include "shell/ui/channel_manager_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragMoveEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <algorithm>
#include <exception>

#include "shell/logic/zone_list.h"
#include "shell/ui/link_label.h"
#include "shell/ui/message_box.h"
#include "shell/ui/modal.h"
#include "shell/ui/ui_language.h"
#include "shell/ui/name_dialog.h"
#include "shell/ui/text.h"
#include "shell/ui/yes_no_dialog.h"
#include "shell/ui/zone_dialog.h"
#include "tvdata/pictures.h"
#include "tvdata/zones.h"

namespace zlt::ui {

namespace {

constexpr int kIconSize = 16;
// That is 18 pixels: the 16-pixel logo plus the 1-pixel gap it is drawn with above and below.
constexpr int kRowHeight = kIconSize + 2;
// The name starts after the logo column, which is 1 pixel, then 16, then 1 pixel wide.
constexpr int kNameLeft = 18;
constexpr int kGroupIndent = 4;
constexpr int kZoneRightMargin = 2;
constexpr int kScrollEdge = 12;  // a drag this close to the top or bottom scrolls
const QColor kRowLine(224, 224, 224);
// A drag carries only the source list's object name. The rows it moves come from the manager's own
// selection, which Run's Pull updates just before the drop command.
const char kRowsMime[] = "application/x-zeltravia-manager-rows";

}  // namespace

// The rows of one list: only counted here (the delegates draw them); the
// display text is there for tests and accessibility.
class ManagerRowsModel : public QAbstractListModel {
 public:
  // The callbacks are read live on every query. Views learn of a change only when Reset is called.
  ManagerRowsModel(std::function<int()> count, std::function<QString(int)> text, QObject* parent)
      : QAbstractListModel(parent), count_(std::move(count)), text_(std::move(text)) {}

  // This is a flat list: only the invisible root has rows.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : count_(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return text_(index.row());
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // The root, which is the empty space below the rows, is drop-enabled so drops there reach the
    // view; such drops arrive with row -1.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
  }
  // An empty reset tells the views that everything changed, which drops their selection and
  // current index. Refresh restores both right after calling it.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  std::function<int()> count_;
  std::function<QString(int)> text_;
};

namespace {

void PaintFocus(QPainter& painter, const QStyleOptionViewItem& option) {
  // The delegates fill the whole row themselves instead of using the base paint, so they draw the
  // style's focus frame here, and only for the focused item.
  if (!(option.state & QStyle::State_HasFocus)) return;
  QStyleOptionFocusRect focus;
  // Copying the QStyleOption base part carries the rect, state and palette over into the focus
  // option.
  focus.QStyleOption::operator=(option);
  focus.backgroundColor = option.palette.color(QPalette::Base);
  const QWidget* widget = option.widget;
  (widget != nullptr ? widget->style() : QApplication::style())
      ->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, widget);
}

// A channel or entry row: the logo at 16 x 16, the name cut with an
// ellipsis before the zone, the zone right-aligned in the width of
// "GMT+000000", a light line along the bottom.
class ChannelRowDelegate : public QStyledItemDelegate {
 public:
  ChannelRowDelegate(const ManagerList& list, TTVBase& db, const ViewColours& colours, QObject* parent)
      : QStyledItemDelegate(parent), list_(list), db_(db), colours_(colours) {}

  void ForgetLogos() { logos_.clear(); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The row index must fit the same ManagerList whose Count the model reports, which holds
    // between Refresh resets.
    const ManagerRow row = list_.Row(index.row());
    const QRect r = option.rect;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // Selected rows use colours_.selection, not the palette's highlight colour.
    painter->fillRect(r, selected ? colours_.selection : option.palette.color(QPalette::Base));
    painter->setPen(kRowLine);
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    const QPixmap& logo = Logo(row.logo);
    // The logo is drawn at its own size, which Logo has already scaled to 16 x 16.
    if (!logo.isNull()) painter->drawPixmap(r.left() + 1, r.top() + 1, logo);

    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QFontMetrics metrics(option.font);
    // The zone column is measured on a fixed sample string, so every row reserves the same width
    // and the zones line up.
    const int zone_width = metrics.horizontalAdvance(QStringLiteral("GMT+000000"));
    const QRect zone(r.right() - kZoneRightMargin - zone_width, r.top(), zone_width, r.height());
    painter->drawText(zone, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, FromCp(ZoneLabel(row.zone)));
    // The name runs from x 18 to the zone's left edge, and the width is clamped to zero in very
    // narrow rows.
    const QRect name(r.left() + kNameLeft, r.top(), std::max(0, zone.left() - r.left() - kNameLeft), r.height());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(FromCp(row.name), Qt::ElideRight, name.width()));
    PaintFocus(*painter, option);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // Rows are at least 18 pixels tall, and taller if the font needs it.
    return QSize(option.rect.width(), std::max(kRowHeight, QFontMetrics(option.font).height() + 2));
  }

 private:
  // The logo scaled to 16 x 16, read once per showing; a null pixmap for
  // none or one that cannot be read.
  const QPixmap& Logo(Oid oid) const {
    // The cache keeps results by oid, including null ones, so an unreadable logo is not fetched
    // again on every paint; ForgetLogos empties it.
    auto it = logos_.find(oid);
    if (it != logos_.end()) return *it;
    QPixmap logo;
    // The null oid never reaches the database.
    const std::string bytes = oid != kNullOid ? PictureBytes(db_, oid) : std::string();
    if (!bytes.empty() && logo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size())))
      logo = logo.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
      logo = QPixmap();
    // The returned reference points into the hash and lasts only until the next insert or
    // ForgetLogos; paint uses it at once.
    return *logos_.insert(oid, logo);
  }

  // These are references, so the list, the database and the dialog's colours must outlive the
  // delegate. This holds because the delegate belongs to a view inside the dialog.
  const ManagerList& list_;
  TTVBase& db_;
  const ViewColours& colours_;
  mutable QHash<Oid, QPixmap> logos_;
};

// A group row: its name in bold.
class GroupRowDelegate : public QStyledItemDelegate {
 public:
  GroupRowDelegate(const ChannelManager& manager, const ViewColours& colours, QObject* parent)
      : QStyledItemDelegate(parent), manager_(manager), colours_(colours) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? colours_.selection : option.palette.color(QPalette::Base));
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    // The group name gets a 4-pixel inset on both sides.
    const QRect text = r.adjusted(kGroupIndent, 0, -kGroupIndent, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(bold).elidedText(FromCp(manager_.GroupName(index.row())), Qt::ElideRight,
                                                    text.width()));
    PaintFocus(*painter, option);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), std::max(kRowHeight, QFontMetrics(option.font).height() + 2));
  }

 private:
  const ChannelManager& manager_;
  const ViewColours& colours_;
};

// A list of the manager: drags carry the list's name, and whether a drop
// is taken (and what it does) is the window's to say.
class ManagerListView : public QListView {
 public:
  using Accepts = std::function<bool(const QString& source, int row)>;
  using Drops = std::function<void(const QString& source, int row)>;

  ManagerListView(QWidget* parent, Accepts accepts, Drops drops)
      : QListView(parent), accepts_(std::move(accepts)), drops_(std::move(drops)) {
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Drops are enabled on both the view and its viewport. The drag and drop overrides below
    // replace the list's own item-moving behaviour.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Uniform sizes match the delegates, which give every row the same height for a given font.
    setUniformItemSizes(true);
  }

 protected:
  void startDrag(Qt::DropActions) override {
    auto* data = new QMimeData;
    // The payload is this list's object name, which AcceptsDrop and Drop compare against the
    // lists' names.
    data->setData(QString::fromLatin1(kRowsMime), objectName().toLatin1());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec blocks until the drop ends. Move is the default action, but the real change is made by
    // the target's drops_ callback.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Only the manager's own MIME type is taken at entry; foreign drags are ignored.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kRowsMime))) event->acceptProposedAction();
    else event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    const QPoint at = event->position().toPoint();
    // Within 12 pixels of the top or bottom, each move event scrolls the list by one step.
    if (at.y() < kScrollEdge) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (at.y() > viewport()->height() - kScrollEdge)
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The window is asked on every move, so the cursor shows whether a drop is allowed over the
    // current row.
    if (accepts_(Source(*event), RowAt(at))) event->acceptProposedAction();
    else event->ignore();
  }
  void dropEvent(QDropEvent* event) override {
    const QString source = Source(*event);
    const int row = RowAt(event->position().toPoint());
    // The check is repeated at the drop, so drops_ runs only for a position that accepts_ allows.
    if (!accepts_(source, row)) {
      event->ignore();
      return;
    }
    event->acceptProposedAction();
    drops_(source, row);
  }

 private:
  static QString Source(const QDropEvent& event) {
    return QString::fromLatin1(event.mimeData()->data(QString::fromLatin1(kRowsMime)));
  }
  int RowAt(const QPoint& at) const {
    const QModelIndex index = indexAt(at);
    // The result is -1 for points below the last row or in empty space.
    return index.isValid() ? index.row() : -1;
  }

  Accepts accepts_;
  Drops drops_;
};

QToolButton* ArrowButton(Qt::ArrowType arrow, const char* name, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setArrowType(arrow);
  button->setToolTip(hint);
  button->setFixedSize(26, 26);
  return button;
}

QPushButton* TextButton(const QString& caption, const char* name, const QString& hint, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  // Without auto-default these buttons do not grab Enter when focused, which leaves Enter to the
  // default OK button.
  button->setAutoDefault(false);
  return button;
}

// The preset is converted to the dialog's text and the answer back to the code page. A nullopt
// from AskName is passed on unchanged.
std::optional<std::string> AskNameCp(QWidget* parent, NamePrompt prompt, const std::string& preset) {
  const std::optional<QString> name = AskName(parent, prompt, FromCp(preset));
  if (!name) return std::nullopt;
  return ToCp(*name);
}

}  // namespace

ChannelManagerDialog::ChannelManagerDialog(QWidget* parent, TTVBase& db, const ViewColours& colours,
                                           std::function<void()> help)
    : QDialog(parent), manager_(db), colours_(colours), help_(std::move(help)) {
  setObjectName(QStringLiteral("TManageForm"));
  setWindowTitle(Tr(lang::kManagerCaption));

  auto* boxes = new QHBoxLayout;
  // The three boxes share the width in the ratio 5 : 4 : 5.
  boxes->addWidget(BuildChannelsBox(), 5);
  boxes->addWidget(BuildGroupsBox(), 4);
  boxes->addWidget(BuildEntriesBox(), 5);
  for (int i = 0; i < 3; ++i) {
    // views_ is indexed by View: the index that is neither kAll nor kEntries is treated as the
    // groups list.
    const ManagerList* list = i == kAll ? &manager_.channels() : i == kEntries ? &manager_.entries() : nullptr;
    if (list != nullptr) {
      // The delegate is parented to its view, so it is deleted along with the view.
      views_[i]->setItemDelegate(new ChannelRowDelegate(*list, db, colours_, views_[i]));
      // The lambdas keep a pointer to a list owned by manager_, which lives as long as the dialog.
      models_[i] = new ManagerRowsModel([list] { return list->Count(); },
                                        [list](int row) { return FromCp(list->Row(row).name); }, this);
    } else {
      views_[i]->setItemDelegate(new GroupRowDelegate(manager_, colours_, views_[i]));
      models_[i] = new ManagerRowsModel([this] { return manager_.GroupCount(); },
                                        [this](int row) { return FromCp(manager_.GroupName(row)); }, this);
    }
    views_[i]->setModel(models_[i]);
  }
  connect(views_[kGroups]->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // A user change of the current group runs ShowGroup. syncing_ stops Refresh's own
            // setCurrentIndex from starting a nested Run.
            if (!syncing_ && current.isValid()) GroupActivated(current.row());
          });
  BuildMenus();

  auto* help_label = new LinkLabel(Tr(lang::kManagerHelp), false, this);
  help_label->setObjectName(QStringLiteral("LHelp"));
  help_label->setToolTip(Tr(lang::kManagerHelpHint));
  // help_ may be empty; the click handler checks it again anyway.
  help_label->setEnabled(bool(help_));  // greyed when there is no topic to open
  connect(help_label, &LinkLabel::clicked, this, [this] {
    if (help_) help_();
  });
  auto* ok = new QPushButton(Tr(lang::kManagerOk), this);
  ok->setObjectName(QStringLiteral("BtnOk"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(Tr(lang::kManagerCancel), this);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(help_label);
  bottom->addStretch(1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes, 1);
  layout->addLayout(bottom);
  setFixedSize(860, 470);
}

ChannelManagerDialog::~ChannelManagerDialog() = default;

QListView* ChannelManagerDialog::MakeList(View view, const char* name, QWidget* parent) {
  // Each list's callbacks capture its own View, so AcceptsDrop and Drop know which list is the
  // target.
  auto* list = new ManagerListView(
      parent, [this, view](const QString& source, int row) { return AcceptsDrop(view, source, row); },
      [this, view](const QString& source, int row) { Drop(view, source, row); });
  list->setObjectName(QString::fromLatin1(name));
  // The group list allows one selection because the manager has a single current group; the two
  // channel lists allow extended selection.
  list->setSelectionMode(view == kGroups ? QAbstractItemView::SingleSelection
                                         : QAbstractItemView::ExtendedSelection);
  connect(list, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) { MenuRequested(view, at); });
  views_[view] = list;
  return list;
}

namespace {

// A box of the window: the list with its arrow buttons on the right, the
// text buttons below in two rows (`wide` takes the whole second row).
QWidget* LayOutBox(QGroupBox* box, QListView* list, const std::vector<QToolButton*>& arrows,
                   const std::vector<QPushButton*>& first_row, QPushButton* wide) {
  auto* side = new QVBoxLayout;
  for (size_t i = 0; i < arrows.size(); ++i) {
    // The third arrow (the copy into the group) stands apart.
    if (i == 2) side->addSpacing(24);
    side->addWidget(arrows[i]);
  }
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(list, 1);
  top->addLayout(side);
  auto* buttons = new QGridLayout;
  for (size_t i = 0; i < first_row.size(); ++i) buttons->addWidget(first_row[i], 0, int(i));
  // The wide button spans every column of the second row; with two buttons in the first row it
  // spans two.
  buttons->addWidget(wide, 1, 0, 1, int(first_row.size()));
  auto* layout = new QVBoxLayout(box);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  return box;
}

}  // namespace

QWidget* ChannelManagerDialog::BuildChannelsBox() {
  auto* box = new QGroupBox(Tr(lang::kManagerAllChannels), this);
  QListView* list = MakeList(kAll, "LBAll", box);
  auto* up = ArrowButton(Qt::UpArrow, "BtnAllUp", Tr(lang::kManagerChannelUpHint), box);
  auto* down = ArrowButton(Qt::DownArrow, "BtnAllDown", Tr(lang::kManagerChannelDownHint), box);
  auto* add = ArrowButton(Qt::RightArrow, "BtnChAdd", Tr(lang::kManagerCopyToGroupHint), box);
  auto* remove = TextButton(Tr(lang::kManagerDelete), "BtnAllDelete", Tr(lang::kManagerDeleteChannelHint), box);
  auto* hours = TextButton(Tr(lang::kManagerChangeZone), "BtnAllHours",
                           Tr(lang::kManagerChangeZoneHint), box);
  auto* rename = TextButton(Tr(lang::kManagerRename), "BtnAllRename",
                            Tr(lang::kManagerRenameChannelHint), box);
  // Arrow buttons go through Run, so the move acts on the selection the user has just made.
  connect(up, &QToolButton::clicked, this, [this] { Run([this] { manager_.MoveUp(ManagerListId::kChannels); }); });
  connect(down, &QToolButton::clicked, this, [this] { Run([this] { manager_.MoveDown(ManagerListId::kChannels); }); });
  connect(add, &QToolButton::clicked, this, [this] { Run([this] { manager_.AddToGroup(); }); });
  connect(remove, &QPushButton::clicked, this, &ChannelManagerDialog::DeleteChannels);
  connect(hours, &QPushButton::clicked, this, [this] { Hours(ManagerListId::kChannels); });
  connect(rename, &QPushButton::clicked, this, &ChannelManagerDialog::RenameChannels);
  // This box is the only one with three arrows, so only here does the copy arrow get the gap above
  // it.
  return LayOutBox(box, list, {up, down, add}, {remove, rename}, hours);
}

QWidget* ChannelManagerDialog::BuildGroupsBox() {
  auto* box = new QGroupBox(Tr(lang::kManagerGroups), this);
  QListView* list = MakeList(kGroups, "LBGr", box);
  auto* up = ArrowButton(Qt::UpArrow, "BtnGrUp", Tr(lang::kManagerGroupUpHint), box);
  auto* down = ArrowButton(Qt::DownArrow, "BtnGrDown", Tr(lang::kManagerGroupDownHint), box);
  auto* create = TextButton(Tr(lang::kManagerCreate), "BtnGrCreate", Tr(lang::kManagerCreateHint), box);
  auto* rename = TextButton(Tr(lang::kManagerRename), "BtnGrRename",
                            Tr(lang::kManagerRenameHint), box);
  auto* remove = TextButton(Tr(lang::kManagerDelete), "BtnGrDel", Tr(lang::kManagerDeleteGroupHint), box);
  connect(up, &QToolButton::clicked, this, [this] { Run([this] { manager_.MoveGroupUp(); }); });
  connect(down, &QToolButton::clicked, this, [this] { Run([this] { manager_.MoveGroupDown(); }); });
  connect(create, &QPushButton::clicked, this, &ChannelManagerDialog::CreateGroup);
  connect(rename, &QPushButton::clicked, this, &ChannelManagerDialog::RenameGroup);
  connect(remove, &QPushButton::clicked, this, &ChannelManagerDialog::DeleteGroup);
  // The groups box puts Rename on the wide row, while the channel boxes put the zone change there.
  return LayOutBox(box, list, {up, down}, {create, remove}, rename);
}

QWidget* ChannelManagerDialog::BuildEntriesBox() {
  auto* box = new QGroupBox(Tr(lang::kManagerGroupChannels), this);
  QListView* list = MakeList(kEntries, "LBCh", box);
  auto* up = ArrowButton(Qt::UpArrow, "BtnChUp", Tr(lang::kManagerChannelUpHint), box);
  auto* down = ArrowButton(Qt::DownArrow, "BtnChDown", Tr(lang::kManagerChannelDownHint), box);
  auto* remove = TextButton(Tr(lang::kManagerDelete), "BtnChDelete",
                            Tr(lang::kManagerRemoveFromGroupHint), box);
  auto* hours = TextButton(Tr(lang::kManagerChangeZone), "BtnChHours",
                           Tr(lang::kManagerChangeZoneHint), box);
  auto* rename = TextButton(Tr(lang::kManagerRename), "BtnChRename",
                            Tr(lang::kManagerRenameChannelHint), box);
  connect(up, &QToolButton::clicked, this, [this] { Run([this] { manager_.MoveUp(ManagerListId::kEntries); }); });
  connect(down, &QToolButton::clicked, this, [this] { Run([this] { manager_.MoveDown(ManagerListId::kEntries); }); });
  connect(remove, &QPushButton::clicked, this, &ChannelManagerDialog::DeleteEntries);
  connect(hours, &QPushButton::clicked, this, [this] { Hours(ManagerListId::kEntries); });
  connect(rename, &QPushButton::clicked, this, &ChannelManagerDialog::RenameEntries);
  // The entries box has no copy arrow; channels are added to a group by the copy arrow or by
  // dragging from the all-channels list.
  return LayOutBox(box, list, {up, down}, {remove, rename}, hours);
}

void ChannelManagerDialog::BuildMenus() {
  struct Item {
    std::optional<lang::TextId> caption;  // none: a separator
    const char* name;
    std::function<void()> command;
  };
  // Each menu is stored in menus_ by view for MenuRequested. An item without a caption becomes a
  // separator, and its name and command are unused.
  auto make = [this](View view, const char* name, const std::vector<Item>& items) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    for (const Item& item : items) {
      if (!item.caption) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(Tr(*item.caption));
      action->setObjectName(QString::fromLatin1(item.name));
      // With the dialog as the context object, a triggered action cannot run a command after the
      // dialog is gone.
      connect(action, &QAction::triggered, this, item.command);
    }
    menus_[view] = menu;
  };
  make(kAll, "PopupAll",
       {{lang::kManagerMoveUp, "ActAllUp", [this] { Run([this] { manager_.MoveUp(ManagerListId::kChannels); }); }},
        {lang::kManagerMoveDown, "ActAllDown", [this] { Run([this] { manager_.MoveDown(ManagerListId::kChannels); }); }},
        {std::nullopt, nullptr, {}},
        {lang::kManagerChangeZone, "ActAllHours", [this] { Hours(ManagerListId::kChannels); }},
        {lang::kManagerDeleteChannel, "ActAllDelete", [this] { DeleteChannels(); }}});
  make(kGroups, "PopupGr",
       {{lang::kManagerMoveUp, "ActGrUp", [this] { Run([this] { manager_.MoveGroupUp(); }); }},
        {lang::kManagerMoveDown, "ActGrDown", [this] { Run([this] { manager_.MoveGroupDown(); }); }},
        {std::nullopt, nullptr, {}},
        {lang::kManagerCreateGroup, "ActGrCreate", [this] { CreateGroup(); }},
        {lang::kManagerRenameGroup, "ActGrRename", [this] { RenameGroup(); }},
        {lang::kManagerDeleteGroup, "ActGrDelete", [this] { DeleteGroup(); }}});
  make(kEntries, "PopupCh",
       {{lang::kManagerMoveUp, "ActChUp", [this] { Run([this] { manager_.MoveUp(ManagerListId::kEntries); }); }},
        {lang::kManagerMoveDown, "ActChDown", [this] { Run([this] { manager_.MoveDown(ManagerListId::kEntries); }); }},
        {std::nullopt, nullptr, {}},
        {lang::kManagerChangeZone, "ActChHours", [this] { Hours(ManagerListId::kEntries); }},
        {lang::kManagerRenameChannel, "ActChRename", [this] { RenameEntries(); }},
        {lang::kManagerDeleteChannel, "ActChDelete", [this] { DeleteEntries(); }}});
}

void ChannelManagerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events, which come from the window system, are skipped. The reload happens
  // only when the program shows the dialog.
  if (event->spontaneous()) return;
  // The cast relies on the constructor having given both channel views a ChannelRowDelegate.
  // Clearing the logo cache lets changed pictures show.
  for (int i : {kAll, kEntries}) static_cast<ChannelRowDelegate*>(views_[i]->itemDelegate())->ForgetLogos();
  try {
    manager_.Show();
  } catch (const std::exception& e) {
    // A failed Show is reported but not fatal; Refresh still runs on whatever state the manager
    // has.
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
  }
  Refresh();
  views_[kAll]->setFocus();
}

// ---------------------------------------------------------------------------
// The lists and the manager

void ChannelManagerDialog::Pull() {
  // Only the two channel lists are pulled. The group choice reaches the manager through
  // GroupActivated instead.
  for (int i : {kAll, kEntries}) {
    ManagerList& list = manager_.list(i == kAll ? ManagerListId::kChannels : ManagerListId::kEntries);
    QItemSelectionModel* selection = views_[i]->selectionModel();
    // Every row is written, so rows the user has deselected are cleared in the manager too.
    for (int row = 0; row < list.Count(); ++row) list.SetSelected(row, selection->isRowSelected(row, QModelIndex()));
    const QModelIndex current = selection->currentIndex();
    // The current row is stored as -1 when the view has none.
    list.SetCurrent(current.isValid() ? current.row() : -1);
  }
}

void ChannelManagerDialog::Refresh() {
  syncing_ = true;
  for (int i : {kAll, kEntries}) {
    const ManagerList& list = manager_.list(i == kAll ? ManagerListId::kChannels : ManagerListId::kEntries);
    models_[i]->Reset();
    QItemSelection selection;
    // The selection is rebuilt from the manager's list after the reset has wiped the view's.
    for (int row : list.SelectedRows()) selection.select(models_[i]->index(row), models_[i]->index(row));
    QItemSelectionModel* model = views_[i]->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (list.InRange(list.current())) {
      const QModelIndex current = models_[i]->index(list.current());
      // NoUpdate sets the current row without disturbing the selection just restored.
      model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
      views_[i]->scrollTo(current);
    }
  }
  models_[kGroups]->Reset();
  // A current group of -1 leaves the group list without selection after the reset.
  if (manager_.current_group() >= 0) {
    const QModelIndex current = models_[kGroups]->index(manager_.current_group());
    views_[kGroups]->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    views_[kGroups]->scrollTo(current);
  }
  syncing_ = false;
}

void ChannelManagerDialog::Run(const std::function<void()>& command) {
  // Pull comes first so the command sees the user's latest selection. Refresh runs even after an
  // exception, so the views match whatever the manager did before it failed.
  Pull();
  try {
    command();
  } catch (const std::exception& e) {
    ShowMessage(this, FromCp(e.what()), QMessageBox::Warning);
  }
  Refresh();
}

void ChannelManagerDialog::GroupActivated(int row) {
  // Going through Run pulls the channel selections before the group switch changes the entries.
  Run([this, row] { manager_.ShowGroup(row); });
}

void ChannelManagerDialog::MenuRequested(View view, const QPoint& at) {
  // The row under the pointer becomes the current one first.
  QListView* list = views_[view];
  const QModelIndex index = list->indexAt(at);
  if (index.isValid()) {
    // A right-click on a group also selects it. In the channel lists it only moves the current row
    // and keeps the selection, so the menu acts on that selection.
    list->selectionModel()->setCurrentIndex(
        index, view == kGroups ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
  }
  // The position arrives in viewport coordinates, which is why the viewport maps it to the screen.
  menus_[view]->popup(list->viewport()->mapToGlobal(at));
}

bool ChannelManagerDialog::AcceptsDrop(View target, const QString& source, int row) const {
  // The drag payload is the source list's object name, so comparing names tells whether a drag
  // comes from this same list.
  const QString own = views_[target]->objectName();
  switch (target) {
    case kAll:
      // The all-channels list only takes reordering from itself, at a row the manager allows.
      return source == own && manager_.AcceptsMoveDrop(ManagerListId::kChannels, row);
    case kGroups:
      return source == own && manager_.AcceptsGroupDrop(row);
    case kEntries:
      // The entries list takes channels dragged from the all-channels list wherever they are
      // dropped; from itself it takes reordering at an allowed row.
      if (source == views_[kAll]->objectName()) return manager_.AcceptsChannelDrop();
      return source == own && manager_.AcceptsMoveDrop(ManagerListId::kEntries, row);
  }
  // This is reached only for values outside the three views.
  return false;
}

void ChannelManagerDialog::Drop(View target, const QString& source, int row) {
  // Capturing by reference works here because Run calls the command before it returns.
  Run([&] {
    switch (target) {
      case kAll:
        manager_.MoveDrop(ManagerListId::kChannels, row);
        break;
      case kGroups:
        manager_.GroupDrop(row);
        break;
      case kEntries:
        if (source == views_[kAll]->objectName()) manager_.DropChannels(row);
        else manager_.MoveDrop(ManagerListId::kEntries, row);
        break;
    }
  });
}

// ---------------------------------------------------------------------------
// Commands that ask

void ChannelManagerDialog::Hours(ManagerListId id) {
  Run([this, id] {
    const std::optional<int> zone = manager_.ZoneToOffer(id);
    // When the manager offers no zone, nothing is asked and nothing changes.
    if (!zone) return;
    ZoneDialog dialog(this);
    // The offset turns the zone into a list index, and the clamp makes an out-of-range zone select
    // the nearest end of the list.
    dialog.list()->setCurrentIndex(std::clamp(*zone + kZoneItemOffset, 0, kZoneItems - 1));
    // Cancelling the zone dialog leaves the zone unchanged.
    if (RunModal(dialog) != QDialog::Accepted) return;
    manager_.SetZone(id, dialog.zone());
  });
}

void ChannelManagerDialog::RenameChannels() {
  Run([this] {
    // The manager does the asking: it calls the callback with a preset name and gets the new name
    // back, or nullopt when the prompt is cancelled.
    manager_.RenameChannels([this](const std::string& preset) { return AskNameCp(this, NamePrompt::kChannel, preset); });
  });
}

void ChannelManagerDialog::RenameEntries() {
  Run([this] {
    manager_.RenameEntries([this](const std::string& preset) { return AskNameCp(this, NamePrompt::kChannel, preset); });
  });
}

void ChannelManagerDialog::DeleteChannels() {
  // The manager supplies the question in the code page; the yes-or-no answer decides whether it
  // deletes.
  Run([this] { manager_.DeleteChannels([this](const std::string& question) { return AskYesNo(this, FromCp(question)); }); });
}

void ChannelManagerDialog::DeleteEntries() {
  Run([this] { manager_.DeleteEntries([this](const std::string& question) { return AskYesNo(this, FromCp(question)); }); });
}

void ChannelManagerDialog::CreateGroup() {
  // Group prompts use the group wording of the name dialog. Cancelling gives nullopt, which the
  // manager receives.
  Run([this] { manager_.CreateGroup([this](const std::string& preset) { return AskNameCp(this, NamePrompt::kGroup, preset); }); });
}

void ChannelManagerDialog::RenameGroup() {
  Run([this] { manager_.RenameGroup([this](const std::string& preset) { return AskNameCp(this, NamePrompt::kGroup, preset); }); });
}

void ChannelManagerDialog::DeleteGroup() {
  Run([this] { manager_.DeleteGroup([this](const std::string& question) { return AskYesNo(this, FromCp(question)); }); });
}

}  // namespace zlt::ui
