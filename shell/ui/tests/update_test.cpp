// Widget tests of the update wizard and the removal of old weeks, under the
// offscreen platform, on a guide over the template database in a temporary
// folder. The server path talks to a small HTTP server on 127.0.0.1 inside
// the test (cpp-httplib), which records what it is asked and answers with a
// channel list and a schedule reply made by the update-data writer; the
// wizard finds it through ZLT_UPDATE_SERVER. Dialogs are answered through
// the modal seam.

#include <httplib.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/app_core.h"
#include "base/clock.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "shell/logic/secret_store.h"
#include "shell/ui/delete_dialog.h"
#include "shell/ui/guide.h"
#include "shell/ui/main_window.h"
#include "shell/ui/modal.h"
#include "shell/ui/tests/guide_fixture.h"
#include "shell/ui/text.h"
#include "shell/ui/update_wizard.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/weeks.h"
#include "updates/blocks.h"
#include "updates/client/server_protocol.h"
#include "updates/update_session.h"

using namespace zlt;
using namespace zlt::ui;
using namespace zlt::ui::testing;

namespace {

TDateTime Date(int year, int month, int day) { return EncodeDate(year, month, day); }

// Update data for one week: per channel its description and `count`
// programmes spread over the week ("Передача 1", ...). With a header: an
// update file; without: a server reply.
std::string UpdateData(TDateTime monday, const std::vector<std::pair<std::string, int>>& channels, bool header) {
  std::string data = header ? EncodeUpdateHeader(monday, "update test") : std::string();
  for (const auto& [name, count] : channels) {
    AppendChannel(data, ChannelRecord{Utf8ToCp1251(name), "http://example.org/", Utf8ToCp1251("Канал"), "", ""});
    std::vector<ProgrammeRecord> programmes;
    const double step = 6.5 / count;
    for (int i = 0; i < count; ++i) {
      const TDateTime begin = monday + 0.25 + i * step;
      programmes.push_back({begin, begin + step, 14, Utf8ToCp1251("Передача ") + std::to_string(i + 1), ""});
    }
    AppendProgrammes(data, Utf8ToCp1251(name), programmes);
  }
  return data;
}

// Channel name -> programmes it holds.
std::map<QString, int> ProgrammeCounts(TTVBase& db) {
  std::map<QString, int> counts;
  for (Oid oid : db.lChanel().ElementOids()) {
    auto channel = LoadTvObject<tChanel>(db, oid);
    counts[QString::fromStdString(Cp1251ToUtf8(channel->name))] = int(channel->List->ElementOids().size());
  }
  return counts;
}

QStringList WeekTexts(TTVBase& db) {
  QStringList out;
  for (TDateTime monday : WeekMondays(db)) out << QString::fromStdString(FormatDateTime("dd.mm.yyyy", monday));
  return out;
}

QStringList ListTexts(QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
  return out;
}

// The schedule server: one script, "gettvp" answers `list_answer`,
// "savetvp" `schedule_answer`; every request is kept.
class TestServer {
 public:
  struct Seen {
    std::string method, func, login, pwd, lang, body;
  };

  TestServer() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      Seen seen{request.method,
                request.get_param_value("func"),
                request.get_param_value("login"),
                request.get_param_value("pwd"),
                request.get_param_value("lang"),
                request.body};
      seen_.push_back(seen);
      response.set_content(seen.func == "gettvp" ? list_answer : schedule_answer, "text/plain");
    };
    server_.Get("/cgi-bin/zeltravialite.cgi", handler);
    server_.Post("/cgi-bin/zeltravialite.cgi", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Bound and listening already: a request made before the thread
    // accepts waits in the queue.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~TestServer() {
    server_.stop();
    thread_.join();
  }
  QByteArray address() const { return "http://127.0.0.1:" + QByteArray::number(port_) + "/"; }
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  std::string list_answer;
  std::string schedule_answer;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// A channel-list answer (CP1251): version, account, an unused line, then
// the offers name=L%C with 11 characters after.
std::string ListAnswer(const std::vector<std::string>& offers) {
  std::string answer = "1\r\n1\r\n-\r\n";
  for (const std::string& offer : offers) answer += Utf8ToCp1251(offer) + "00000000000\r\n";
  return answer;
}

}  // namespace

class UpdateUiTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuideFolder> dir_;
  std::unique_ptr<Guide> guide_;

  // Runs `answer` on every dialog the seam shows; returns the dialog's
  // result after it.
  static void Answer(std::function<void(QDialog&)> answer) {
    SetModalAnswerer([answer](QDialog& dialog) {
      answer(dialog);
      return dialog.result();
    });
  }
  static bool WaitForPage(UpdateWizard& wizard, int page, int ms = 30000) {
    return QTest::qWaitFor([&] { return wizard.page() == page; }, ms);
  }
  // Imports an update file's data straight into the guide's database,
  // every channel chosen.
  void Import(const std::string& data) {
    UpdateSession session(guide_->tv());
    session.ScanData(data);
    for (size_t i = 0; i < session.channels().size(); ++i) session.SetChecked(i, true);
    session.RunImport(6);
    QVERIFY(session.import_error().empty());
  }
  QString WriteFile(const QString& name, const std::string& bytes) {
    QFile file(dir_->filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes.data(), qint64(bytes.size()));
    return file.fileName();
  }

 private slots:
  void initTestCase() {
    UseTemporaryXdgHomes(QStringLiteral("zlt-update-test"));
  }

  void init() {
    dir_ = std::make_unique<GuideFolder>();
    QVERIFY(dir_->isValid());
    QVERIFY(dir_->WriteSettings("[Setup]\nZone=6\n"));
    dir_->WriteDatabase();
    QVERIFY(StartGuideUnattended(guide_, dir_->Folder(), "16.12.2026 20:15"));  // a Wednesday
  }

  void cleanup() {
    SetModalAnswerer({});
    qunsetenv("ZLT_UPDATE_SERVER");
    guide_.reset();
    dir_.reset();
  }

  // EFile and BtnFile only with RBFile; BtnNext with RBInternet, or with
  // RBFile and a file that exists.
  void sourceRules() {
    const QString existing = WriteFile("week.zlt_l", UpdateData(Date(2026, 12, 14), {{"Альфа", 3}}, true));
    UpdateWizard& wizard = guide_->window().update_wizard();
    wizard.Prepare();
    struct Case {
      const char* radio;
      QString file;
      bool file_enabled;
      bool next_enabled;
    };
    const std::vector<Case> cases = {
        {"RBInternet", QString(), false, true},
        {"RBFile", QString(), true, false},
        {"RBFile", dir_->filePath("missing.zlt_l"), true, false},
        {"RBFile", dir_->path(), true, false},  // a folder is no file
        {"RBFile", existing, true, true},
        {"RBInternet", dir_->filePath("missing.zlt_l"), false, true},
    };
    for (const Case& c : cases) {
      Child<QRadioButton>(wizard, c.radio)->setChecked(true);
      Child<QLineEdit>(wizard, "EFile")->setText(c.file);
      QCOMPARE(Child<QLineEdit>(wizard, "EFile")->isEnabled(), c.file_enabled);
      QCOMPARE(Child<QPushButton>(wizard, "BtnFile")->isEnabled(), c.file_enabled);
      QCOMPARE(Child<QPushButton>(wizard, "BtnNext")->isEnabled(), c.next_enabled);
    }
  }

  // An update file handed to the guide: the wizard opens with it, scans it,
  // lists the week and its channels, imports the chosen ones and ends on
  // the last page. The template holds "Северный" for that week already: it
  // is listed checked and disabled and not imported again.
  void fileImportEndToEnd() {
    const std::map<QString, int> before = ProgrammeCounts(*guide_->tv());
    const std::string data = UpdateData(Date(2026, 12, 14), {{"Альфа", 12}, {"Северный", 5}, {"Бета", 7}}, true);
    const QString path = WriteFile("week.zlt_l", data);
    QStringList listed, after_check;
    bool file_chosen = false, reached_end = false, ok_shown = false;
    QString message;
    Answer([&](QDialog& dialog) {
      if (dialog.objectName() != "TUpdateForm") return;
      auto& wizard = static_cast<UpdateWizard&>(dialog);
      file_chosen =
          Child<QRadioButton>(dialog, "RBFile")->isChecked() && Child<QLineEdit>(dialog, "EFile")->text() == path;
      Child<QPushButton>(dialog, "BtnNext")->click();
      if (!WaitForPage(wizard, UpdateWizard::kChanels)) return;
      auto* list = Child<QListWidget>(dialog, "LBChanel");
      listed = ListStates(*list);
      // "Бета" left out: unchecked again after "Пометить все".
      Child<QAction>(dialog, "ActCheckAll")->trigger();
      list->item(3)->setCheckState(Qt::Unchecked);
      after_check = ListStates(*list);
      Child<QPushButton>(dialog, "BtnNext")->click();
      reached_end = WaitForPage(wizard, UpdateWizard::kWeeks);
      ok_shown = Child<QPushButton>(dialog, "BtnOK")->isVisible();
      message = Child<QLabel>(dialog, "LMessage")->text();
      Child<QPushButton>(dialog, "BtnOK")->click();
    });
    guide_->OpenUpdateFile(path);
    SetModalAnswerer({});
    QVERIFY(file_chosen);
    // The week heading, then the channels in file order.
    QCOMPARE(listed, (QStringList{"14.12.2026 - 20.12.2026 d-", "Альфа e-", "Северный d+", "Бета e-"}));
    QCOMPARE(after_check, (QStringList{"14.12.2026 - 20.12.2026 d-", "Альфа e+", "Северный d+", "Бета e-"}));
    QVERIFY(reached_end);
    QVERIFY(ok_shown);
    QVERIFY(!message.isEmpty() && message != QStringLiteral("Добавляется..."));
    TTVBase& db = *guide_->tv();
    const std::map<QString, int> counts = ProgrammeCounts(db);
    QCOMPARE(counts.at("Альфа"), 12);
    QCOMPARE(counts.at("Северный"), before.at("Северный"));
    QVERIFY(counts.find("Бета") == counts.end());
    QCOMPARE(WeekTexts(db), QStringList{"14.12.2026"});
    QVERIFY(!db.IsModified());  // the last page wrote the changes
    QCOMPARE(guide_->window().findChild<QComboBox*>("CBWeeks")->count(), 1);
  }

  // The server path: login and the password's digest in the requests, two
  // weeks with their headings (the older unchecked), the chosen channels in
  // the request body, the reply imported. The password is stored protected.
  void serverEndToEnd() {
    TestServer server;
    qputenv("ZLT_UPDATE_SERVER", server.address());
    server.list_answer = ListAnswer({"бета=2026-12-07_b%ch_b", "Северный=2026-12-14_s%ch_s", "Альфа=2026-12-14_a%ch_a",
                                     "бета=2026-12-14_b%ch_b", "Гамма=2026-12-14_g%ch_g", "no offer line"});
    server.schedule_answer = UpdateData(Date(2026, 12, 14), {{"Альфа", 4}, {"Гамма", 6}}, false);
    QStringList listed;
    bool reached_end = false;
    Answer([&](QDialog& dialog) {
      if (dialog.objectName() != "TUpdateForm") return;
      auto& wizard = static_cast<UpdateWizard&>(dialog);
      Child<QRadioButton>(dialog, "RBInternet")->setChecked(true);
      Child<QLineEdit>(dialog, "ELogin")->setText(QStringLiteral("зритель"));
      Child<QLineEdit>(dialog, "EPass")->setText(QStringLiteral("секрет-1"));
      Child<QCheckBox>(dialog, "CBPass")->setChecked(true);
      Child<QPushButton>(dialog, "BtnNext")->click();
      if (!WaitForPage(wizard, UpdateWizard::kChanels)) return;
      auto* list = Child<QListWidget>(dialog, "LBChanel");
      listed = ListStates(*list);
      list->item(3)->setCheckState(Qt::Checked);  // Альфа
      list->item(5)->setCheckState(Qt::Checked);  // Гамма
      Child<QPushButton>(dialog, "BtnNext")->click();
      reached_end = WaitForPage(wizard, UpdateWizard::kWeeks);
      Child<QPushButton>(dialog, "BtnOK")->click();
    });
    guide_->window().findChild<QAction*>(QStringLiteral("ActUpdate"))->trigger();
    SetModalAnswerer({});
    // Two headings, each week's channels in case-insensitive order;
    // "Северный", loaded for 14.12 by the template, checked and disabled
    // (and so not in the request).
    QCOMPARE(listed, (QStringList{"07.12.2026 - 13.12.2026 d-", "бета e-", "14.12.2026 - 20.12.2026 d-", "Альфа e-",
                                  "бета e-", "Гамма e-", "Северный d+"}));
    QVERIFY(reached_end);
    const std::vector<TestServer::Seen> seen = server.seen();
    QCOMPARE(seen.size(), size_t(2));
    const std::string digest = PasswordDigest(Utf8ToCp1251("секрет-1"));
    for (const TestServer::Seen& s : seen) {
      QCOMPARE(QString::fromStdString(s.login), QString::fromStdString(Utf8ToCp1251("зритель")));
      QCOMPARE(s.pwd, digest);
      QCOMPARE(s.lang, std::string());
    }
    QCOMPARE(seen[0].method, std::string("GET"));
    QCOMPARE(seen[0].func, std::string("gettvp"));
    QCOMPARE(seen[1].method, std::string("POST"));
    QCOMPARE(seen[1].func, std::string("savetvp"));
    QCOMPARE(seen[1].body, std::string("&chl=ch_g.zlt_c&chl=ch_a.zlt_c&chl=2026-12-14_a.zlt_l&chl=2026-12-14_g.zlt_l"));
    TTVBase& db = *guide_->tv();
    const std::map<QString, int> counts = ProgrammeCounts(db);
    QCOMPARE(counts.at("Альфа"), 4);
    QCOMPARE(counts.at("Гамма"), 6);
    QCOMPARE(WeekTexts(db), QStringList{"14.12.2026"});
    QCOMPARE(db.SysInfo().login, Utf8ToCp1251("зритель"));
    QVERIFY(SecretStore::IsProtected(db.SysInfo().password));
    QCOMPARE(guide_->secrets().Unprotect(db.SysInfo().password), Utf8ToCp1251("секрет-1"));
  }

  // Leaving page 0 stores the login, and the password only when CBPass is
  // on, protected; CBPass goes into the settings. This run keeps the
  // password either way: the next opening (with CBPass) and "Личный
  // кабинет" use it.
  void passwordKeptOnlyWhenRemembered() {
    const QString file = WriteFile("week.zlt_l", UpdateData(Date(2026, 12, 21), {{"Альфа", 3}}, true));
    QUrl opened;
    Guide::SetUrlOpenerForTesting([&](const QUrl& url) { opened = url; });
    struct Case {
      bool remember;
      QString password;
      bool stored;  // tSysInfo.password holds it (protected)
    };
    const std::vector<Case> cases = {
        {true, QStringLiteral("пароль-7"), true},
        {false, QStringLiteral("пароль-8"), false},
        {true, QString(40, QChar('x')), false},  // too long to fit protected
    };
    UpdateWizard& wizard = guide_->window().update_wizard();
    for (const Case& c : cases) {
      wizard.Prepare(file);
      Child<QLineEdit>(wizard, "ELogin")->setText(QStringLiteral("зритель"));
      Child<QLineEdit>(wizard, "EPass")->setText(c.password);
      Child<QCheckBox>(wizard, "CBPass")->setChecked(c.remember);
      Child<QPushButton>(wizard, "BtnNext")->click();
      QVERIFY(WaitForPage(wizard, UpdateWizard::kChanels));
      const std::string field = guide_->tv()->SysInfo().password;
      QCOMPARE(guide_->tv()->SysInfo().login, Utf8ToCp1251("зритель"));
      QCOMPARE(SecretStore::IsProtected(field), c.stored);
      QCOMPARE(guide_->secrets().Unprotect(field), c.stored ? ToCp(c.password) : std::string());
      QCOMPARE(guide_->settings().save_pass, c.remember);
      wizard.Prepare();
      QCOMPARE(Child<QLineEdit>(wizard, "EPass")->text(), c.remember ? c.password : QString());
      guide_->window().findChild<QAction*>(QStringLiteral("ActAccount"))->trigger();
      QVERIFY2(opened.toString(QUrl::FullyEncoded)
                   .endsWith("&pwd=" + QByteArray::fromStdString(ToCp(c.password)).toPercentEncoding()),
               qPrintable(opened.toString(QUrl::FullyEncoded)));
    }
    Guide::SetUrlOpenerForTesting({});
  }

  // LReg and LMemory open the server's pages through the URL opener.
  void linksOpenTheSitePages() {
    qputenv("ZLT_UPDATE_SERVER", "http://127.0.0.1:9/");
    QStringList opened;
    Guide::SetUrlOpenerForTesting([&](const QUrl& url) { opened << url.toString(); });
    UpdateWizard& wizard = guide_->window().update_wizard();
    wizard.Prepare();
    for (const char* link : {"LReg", "LMemory"}) QTest::mouseClick(Child<QLabel>(wizard, link), Qt::LeftButton);
    Guide::SetUrlOpenerForTesting({});
    QCOMPARE(opened, (QStringList{"http://127.0.0.1:9/cgi-bin/zeltravia.cgi?func=user_reg_form",
                                  "http://127.0.0.1:9/cgi-bin/zeltravia.cgi?func=user_reg_send"}));
  }

  // An "ERROR:" answer: its second line on the error page; Next starts over
  // at page 0.
  void errorAnswerShowsItsLine() {
    TestServer server;
    qputenv("ZLT_UPDATE_SERVER", server.address());
    server.list_answer = Utf8ToCp1251("error:\r\nНеверный логин или пароль\r\n");
    QString error;
    int page_after_next = -1;
    bool next_enabled = false;
    Answer([&](QDialog& dialog) {
      auto& wizard = static_cast<UpdateWizard&>(dialog);
      Child<QRadioButton>(dialog, "RBInternet")->setChecked(true);
      Child<QPushButton>(dialog, "BtnNext")->click();
      if (!WaitForPage(wizard, UpdateWizard::kError)) return;
      error = Child<QLabel>(dialog, "SError")->text();
      Child<QPushButton>(dialog, "BtnNext")->click();
      page_after_next = wizard.page();
      next_enabled = Child<QPushButton>(dialog, "BtnNext")->isEnabled();
      Child<QPushButton>(dialog, "BtnCancel")->click();
    });
    guide_->window().OpenUpdateWizard();
    SetModalAnswerer({});
    QCOMPARE(error, QStringLiteral("Неверный логин или пароль"));
    QCOMPARE(page_after_next, int(UpdateWizard::kMain));
    QVERIFY(next_enabled);
  }

  // Closing during the import asks; No keeps the wizard, Yes stops the
  // import and closes with cancel.
  void cancelQuestionStopsTheImport() {
    std::vector<std::pair<std::string, int>> channels;
    for (int i = 0; i < 40; ++i) channels.push_back({"Канал " + std::to_string(i + 1), 400});
    const QString path = WriteFile("big.zlt_l", UpdateData(Date(2026, 12, 14), channels, true));
    QStringList questions;
    int page_after_no = -1;
    int result = -1;
    Answer([&](QDialog& dialog) {
      if (dialog.objectName() == "TYesNoForm") {
        questions << Child<QLabel>(dialog, "LQuestion")->text();
        Child<QPushButton>(dialog, questions.size() == 1 ? "BtnNo" : "BtnYes")->click();
        return;
      }
      auto& wizard = static_cast<UpdateWizard&>(dialog);
      Child<QPushButton>(dialog, "BtnNext")->click();
      if (!WaitForPage(wizard, UpdateWizard::kChanels)) return;
      Child<QAction>(dialog, "ActCheckAll")->trigger();
      Child<QPushButton>(dialog, "BtnNext")->click();
      Child<QPushButton>(dialog, "BtnCancel")->click();
      page_after_no = wizard.page();
      Child<QPushButton>(dialog, "BtnCancel")->click();
      result = dialog.result();
    });
    guide_->OpenUpdateFile(path);
    SetModalAnswerer({});
    QCOMPARE(questions, (QStringList{QStringLiteral("Вы действительно хотите отменить обновление передач?"),
                                     QStringLiteral("Вы действительно хотите отменить обновление передач?")}));
    QCOMPARE(page_after_no, int(UpdateWizard::kUpdate));
    QCOMPARE(result, int(QDialog::Rejected));
    auto imported = [this] {
      int sum = 0;
      for (const auto& [name, count] : ProgrammeCounts(*guide_->tv()))
        if (name.startsWith(QStringLiteral("Канал"))) sum += count;
      return sum;
    };
    const int at_close = imported();
    QVERIFY2(at_close < 40 * 400, qPrintable(QString::number(at_close)));
    QTest::qWait(300);  // an import still running would go on now
    QCOMPARE(imported(), at_close);
  }

  // The removal dialog's list: the last week never, a week from seven days
  // back offered, from nine days back pre-checked; BtnDel only with a
  // checked week. The template holds the week of 14.12.2026.
  void removalListByToday() {
    for (TDateTime monday : {Date(2026, 12, 21), Date(2026, 12, 28)}) FindOrCreateWeekRecord(*guide_->tv(), monday);
    struct Case {
      TDateTime today;
      QStringList states;  // per entry: e/d enabled, +/- checked
      bool delete_enabled;
    };
    const std::vector<Case> cases = {
        {Date(2026, 12, 23) + 0.5, {"e+", "d-", "d-"}, true},   // 14.12 nine days back
        {Date(2026, 12, 28) + 0.5, {"e+", "e-", "d-"}, true},   // 21.12 seven days back
        {Date(2026, 12, 20) + 0.5, {"d-", "d-", "d-"}, false},  // 14.12 six days back: not yet
    };
    for (const Case& c : cases) {
      ScopedFixedNow now(c.today);
      QStringList states, texts;
      bool delete_enabled = false;
      Answer([&](QDialog& dialog) {
        auto* list = Child<QListWidget>(dialog, "LBWeeks");
        texts = ListTexts(*list);
        for (int i = 0; i < list->count(); ++i)
          states << QString((list->item(i)->flags() & Qt::ItemIsEnabled) ? "e" : "d") +
                        (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
        delete_enabled = Child<QPushButton>(dialog, "BtnDel")->isEnabled();
        Child<QPushButton>(dialog, "BtnCancel")->click();
      });
      guide_->window().findChild<QAction*>(QStringLiteral("ActDelete"))->trigger();
      QCOMPARE(texts, (QStringList{"Неделя с 14.12.2026 по 20.12.2026 ", "Неделя с 21.12.2026 по 27.12.2026 ",
                                   "Неделя с 28.12.2026 по 03.01.2027 "}));
      QCOMPARE(states, c.states);
      QCOMPARE(delete_enabled, c.delete_enabled);
    }
  }

  // The template's single week (14.12.2026), long past: still not offered.
  void removalOfTheOnlyWeekIsRefused() {
    ScopedFixedNow later(Date(2027, 2, 1));
    bool delete_enabled = true;
    int entries = 0;
    Answer([&](QDialog& dialog) {
      entries = Child<QListWidget>(dialog, "LBWeeks")->count();
      delete_enabled = Child<QPushButton>(dialog, "BtnDel")->isEnabled();
      Child<QPushButton>(dialog, "BtnCancel")->click();
    });
    guide_->window().OpenDeleteDialog();
    QCOMPARE(entries, 1);
    QVERIFY(!delete_enabled);
  }

  // Deleting an old week and compacting; a cancel while deleting rolls the
  // deletion back, a cancel while compacting keeps it and still reopens.
  void removalDeletesCompactsAndReopens() {
    struct Case {
      int cancel_in_state;  // 0: no cancel
      bool week_gone;
      QString status;
      bool ok_shown;
    };
    const std::vector<Case> cases = {
        {0, true, QStringLiteral("Сжатие успешно завершено"), true},
        {1, false, QString(), false},
        {2, true, QStringLiteral("Сжатие прервано"), true},
    };
    for (const Case& c : cases) {
      cleanup();
      init();
      Import(UpdateData(Date(2026, 11, 30), {{"Альфа", 20}, {"Бета", 30}}, true));
      Import(UpdateData(Date(2026, 12, 14), {{"Альфа", 10}}, true));
      if (guide_->tv()->IsModified()) guide_->tv()->Save();
      guide_->window().LoadingClick();
      const std::map<QString, int> before = ProgrammeCounts(*guide_->tv());
      QString status;
      bool ok_shown = false;
      int result = -1;
      Answer([&](QDialog& dialog) {
        auto& removal = static_cast<DeleteDialog&>(dialog);
        QTimer watch;
        if (c.cancel_in_state != 0) {
          QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
            if (removal.state() == c.cancel_in_state) {
              Child<QPushButton>(dialog, "BtnCancel")->click();
              watch.stop();
            }
          });
          watch.start(0);
        }
        Child<QPushButton>(dialog, "BtnDel")->click();
        status = Child<QLabel>(dialog, "LStatus")->text();
        ok_shown = Child<QPushButton>(dialog, "BtnOk")->isVisible();
        if (ok_shown) Child<QPushButton>(dialog, "BtnOk")->click();
        result = dialog.result();
      });
      guide_->window().findChild<QAction*>(QStringLiteral("ActDelete"))->trigger();
      SetModalAnswerer({});
      QCOMPARE(status, c.status);
      QCOMPARE(ok_shown, c.ok_shown);
      QCOMPARE(result, int(c.ok_shown ? QDialog::Accepted : QDialog::Rejected));
      TTVBase* db = guide_->tv();
      QVERIFY(db != nullptr);  // open again (or never closed)
      const std::map<QString, int> counts = ProgrammeCounts(*db);
      if (c.week_gone) {
        QCOMPARE(WeekTexts(*db), QStringList{"14.12.2026"});
        QCOMPARE(counts.at("Альфа"), 10);
        QCOMPARE(counts.at("Бета"), 0);
        QCOMPARE(counts.at("Северный"), before.at("Северный"));
      } else {
        QCOMPARE(WeekTexts(*db), (QStringList{"30.11.2026", "14.12.2026"}));
        QCOMPARE(counts, before);
      }
      QCOMPARE(guide_->window().findChild<QComboBox*>("CBWeeks")->count(), c.week_gone ? 1 : 2);
    }
  }
};

QTEST_MAIN(UpdateUiTest)
#include "update_test.moc"
