// SPDX-License-Identifier: MIT
// Taking the address from a running browser: the Gecko session reader on
// profiles the test builds itself (a tiny mozLz4 file, the "running" lock
// held by the test), and the capture's order and messages in the window.

#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "support/TempDir.h"
#include "ui/BrowserCapture.h"
#include "ui/ChromiumSession.h"
#include "ui/GeckoSession.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"

namespace tramo::ui {

namespace {

std::string MozLz4(const std::string& json) {
  std::string out = std::string("mozLz40\0", 8);
  const uint32_t size = static_cast<uint32_t>(json.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  std::string block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(json.size()))), '\0');
  const int n = LZ4_compress_default(json.data(), block.data(), static_cast<int>(json.size()),
                                     static_cast<int>(block.size()));
  return out + block.substr(0, static_cast<size_t>(n));
}

std::string Session(const std::string& windows, int selectedWindow = 1) {
  return "{\"windows\":[" + windows + "],\"selectedWindow\":" + std::to_string(selectedWindow) +
         "}";
}

std::string Window(const std::string& url, int zIndex = -1) {
  return "{\"tabs\":[{\"entries\":[{\"url\":\"http://old.test/\"},{\"url\":\"" + url +
         "\"}],\"index\":2}],\"selected\":1" +
         (zIndex >= 0 ? ",\"zIndex\":" + std::to_string(zIndex) : "") + "}";
}

// A session log of Chromium's kind, built command by command.
class SessionLog {
 public:
  explicit SessionLog(int32_t version = 3) : bytes_("SNSS") { Int(bytes_, version); }
  SessionLog& Command(uint8_t id, const std::string& payload) {
    const size_t size = payload.size() + 1;
    bytes_ += static_cast<char>(size & 0xFF);
    bytes_ += static_cast<char>(size >> 8);
    bytes_ += static_cast<char>(id);
    bytes_ += payload;
    return *this;
  }
  SessionLog& Pair(uint8_t id, int32_t a, int32_t b) {
    std::string payload;
    Int(payload, a);
    Int(payload, b);
    return Command(id, payload);
  }
  SessionLog& Navigation(int32_t tab, int32_t index, const std::string& url) {
    std::string payload;
    Int(payload, 0);  // the pickle's own size, not read
    Int(payload, tab);
    Int(payload, index);
    Int(payload, static_cast<int32_t>(url.size()));
    payload += url;
    while (payload.size() % 4 != 0) payload += '\0';
    payload += std::string(8, '\0');  // the title and the rest
    return Command(6, payload);
  }
  std::string bytes() const { return bytes_; }

 private:
  static void Int(std::string& out, int32_t value) {
    for (int i = 0; i < 4; ++i)
      out += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
  }
  std::string bytes_;
};

// Window 1 with tabs 10 and 11; the second is selected, on its second page.
SessionLog TwoTabs(int32_t version = 3) {
  SessionLog log(version);
  log.Pair(0, 1, 10).Pair(0, 1, 11).Pair(2, 10, 0).Pair(2, 11, 1);
  log.Navigation(10, 0, "http://other-tab.test/").Navigation(11, 0, "http://first.test/");
  log.Navigation(11, 1, "http://second.test/").Pair(7, 11, 1).Pair(7, 10, 0).Pair(8, 1, 1);
  log.Command(20, std::string("\x01\0\0\0", 4));
  return log;
}

std::string MachineName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// Sets a file's times `seconds` into the past (0: now).
void Age(const std::string& path, int seconds) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) qFatal("cannot age %s", path.c_str());
}

}  // namespace

class BrowserCaptureTest : public QObject {
  Q_OBJECT

  std::unique_ptr<testing::TempDir> home_;
  std::vector<int> locks_;

  // A Firefox profile under the test's home, running when `running`.
  std::string Profile(const std::string& session, bool running) {
    home_->Write(".mozilla/firefox/profiles.ini",
                 "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
                 "Path=abc.default\nDefault=1\n");
    const std::string profile = home_->path() + "/.mozilla/firefox/abc.default";
    home_->Write(".mozilla/firefox/abc.default/sessionstore-backups/recovery.jsonlz4", session);
    home_->Write(".mozilla/firefox/abc.default/.parentlock", "");
    if (running) {
      const int fd = ::open((profile + "/.parentlock").c_str(), O_RDWR | O_CLOEXEC);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) qFatal("cannot lock");
      locks_.push_back(fd);
    }
    return profile;
  }

 private slots:
  void init() {
    home_ = std::make_unique<testing::TempDir>();
    ::setenv("HOME", home_->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_->path() + "/.config").c_str(), 1);
    SetBrowserAnswererForTests({});
  }

  void cleanup() {
    for (const int fd : locks_) ::close(fd);
    locks_.clear();
    home_.reset();
  }

  void runningFirefoxGivesItsFrontPage() {
    Profile(MozLz4(Session(Window("http://front.test/page.html"))), true);
    QCOMPARE(RequestBrowserUrl(1), QStringLiteral("http://front.test/page.html"));
    QCOMPARE(RequestBrowserUrl(3), QString());  // not one of the other Gecko browsers
  }

  void browserNotRunningGivesNothing() {
    Profile(MozLz4(Session(Window("http://front.test/"))), false);
    QCOMPARE(RequestBrowserUrl(1), QString());
  }

  // A private window is left out of the session, so selectedWindow may
  // point at the wrong window: the lowest zIndex decides.
  void lowestZIndexIsTheFrontWindow() {
    Profile(
        MozLz4(Session(Window("http://back.test/", 2) + "," + Window("http://front.test/", 1), 1)),
        true);
    QCOMPARE(RequestBrowserUrl(1), QStringLiteral("http://front.test/"));
  }

  void newestSessionThatDecodesWins() {
    const std::string profile = Profile("not a mozLz4 file", true);
    home_->Write(".mozilla/firefox/abc.default/sessionstore-backups/recovery.baklz4",
                 MozLz4(Session(Window("http://backup.test/"))));
    // The broken recovery file is the newer one.
    const std::string broken = profile + "/sessionstore-backups/recovery.jsonlz4";
    QVERIFY(::utimensat(AT_FDCWD, broken.c_str(), nullptr, 0) == 0);
    QCOMPARE(RequestBrowserUrl(1), QStringLiteral("http://backup.test/"));
  }

  void hostileSessionsGiveNothing_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << QByteArray("mozLz40\0", 8);
    QTest::newRow("huge size") << QByteArray("mozLz40\0\xff\xff\xff\x7fxxxx", 16);
    QTest::newRow("truncated block")
        << QByteArray::fromStdString(MozLz4(Session(Window("http://a/"))).substr(0, 20));
    QTest::newRow("not json") << QByteArray::fromStdString(MozLz4("{{{"));
    QTest::newRow("index past the tabs") << QByteArray::fromStdString(
        MozLz4("{\"windows\":[{\"tabs\":[],\"selected\":3}],\"selectedWindow\":1}"));
    QTest::newRow("no windows") << QByteArray::fromStdString(MozLz4("{\"windows\":[]}"));
  }

  void hostileSessionsGiveNothing() {
    QFETCH(QByteArray, file);
    Profile(file.toStdString(), true);
    QCOMPARE(RequestBrowserUrl(1), QString());
  }

  void sessionLogs_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("page");
    const auto bytes = [](const SessionLog& log) { return QByteArray::fromStdString(log.bytes()); };
    const QString second = QStringLiteral("http://second.test/");
    QTest::newRow("selected tab, current entry") << bytes(TwoTabs().Command(255, "")) << second;
    QTest::newRow("marker first") << bytes(SessionLog().Command(255, "")) + bytes(TwoTabs()).mid(8)
                                  << second;
    QTest::newRow("no marker") << bytes(TwoTabs()) << QString();
    QTest::newRow("encrypted version") << bytes(TwoTabs(4).Command(255, "")) << QString();
    QTest::newRow("unknown command skipped")
        << bytes(TwoTabs().Command(200, std::string(300, 'x')).Command(255, "")) << second;
    QByteArray torn = bytes(TwoTabs().Command(255, ""));
    torn += QByteArray("\x40\x00\x06partial", 10);  // a record cut off by the end of the file
    QTest::newRow("torn last record") << torn << second;
    QTest::newRow("closed active window")
        << bytes(TwoTabs().Command(255, "").Command(17, std::string("\x01\0\0\0\0\0\0\0", 8)))
        << QString();
    QTest::newRow("selected tab closed: index past the tabs")
        << bytes(TwoTabs().Command(255, "").Command(16, std::string("\x0b\0\0\0", 4))) << QString();
    QTest::newRow("garbage") << QByteArray("SNSS\x03\0\0\0\xff\xff\x06", 11) << QString();
  }

  void sessionLogs() {
    QFETCH(QByteArray, log);
    QFETCH(QString, page);
    QCOMPARE(QString::fromStdString(FrontPageOfSessionLog(log.toStdString())), page);
  }

  void runningChromiumGivesItsFrontPage() {
    const std::string folder = home_->path() + "/.config/chromium";
    const std::string lock = folder + "/SingletonLock";
    home_->Write(".config/chromium/Local State", "{\"profile\":{\"last_used\":\"Profile 1\"}}");
    const std::string session = "Profile 1/Sessions/Session_13300000000000000";
    home_->Write(".config/chromium/" + session, TwoTabs().Command(255, "").bytes());
    // Not running: no lock.
    QCOMPARE(RequestBrowserUrl(0), QString());
    // A lock naming a process that is gone, or another machine.
    QVERIFY(::symlink((MachineName() + "-2147483646").c_str(), lock.c_str()) == 0);
    QCOMPARE(RequestBrowserUrl(0), QString());
    ::unlink(lock.c_str());
    QVERIFY(::symlink(("other-machine-" + std::to_string(::getpid())).c_str(), lock.c_str()) == 0);
    QCOMPARE(RequestBrowserUrl(0), QString());
    ::unlink(lock.c_str());
    // Running: the lock names this machine and this process. The session
    // log was written before the lock: an earlier run's, not used.
    QVERIFY(::symlink((MachineName() + "-" + std::to_string(::getpid())).c_str(), lock.c_str()) ==
            0);
    Age(folder + "/" + session, 60);
    QCOMPARE(RequestBrowserUrl(0), QString());
    Age(folder + "/" + session, 0);
    QCOMPARE(RequestBrowserUrl(0), QStringLiteral("http://second.test/"));
    QCOMPARE(RequestBrowserUrl(2), QString());  // Opera is another family

    // A newer log over the size cap is passed over, not allowed to hide the older one.
    const std::string huge = folder + "/Profile 1/Sessions/Session_13400000000000000";
    home_->Write(".config/chromium/Profile 1/Sessions/Session_13400000000000000", "SNSS");
    QVERIFY(::truncate(huge.c_str(), (64 << 20) + 1) == 0);
    Age(folder + "/" + session, 0);
    QVERIFY(::utimensat(AT_FDCWD, huge.c_str(), nullptr, 0) == 0);
    QCOMPARE(RequestBrowserUrl(0), QStringLiteral("http://second.test/"));
  }

  // Files that are not what they should be cannot hold the window: a FIFO
  // in place of profiles.ini, .parentlock or Local State gives nothing at
  // once (the test frees a blocked reader after 3 s, so a fault fails
  // instead of hanging).
  void fifosNeverBlockTheCapture() {
    Profile(MozLz4(Session(Window("http://front.test/"))), false);
    const std::string gecko = home_->path() + "/.mozilla/firefox";
    const std::string chromium = home_->path() + "/.config/chromium";
    home_->Write(".config/chromium/Default/Sessions/Session_1", TwoTabs().Command(255, "").bytes());
    QVERIFY(::symlink((MachineName() + "-" + std::to_string(::getpid())).c_str(),
                      (chromium + "/SingletonLock").c_str()) == 0);
    struct Case {
      std::string fifo;
      int browser;
    };
    const Case cases[] = {{gecko + "/abc.default/.parentlock", 1},
                          {gecko + "/profiles.ini", 1},
                          {chromium + "/Local State", 0}};
    for (const Case& c : cases) {
      ::unlink(c.fifo.c_str());
      QVERIFY(::mkfifo(c.fifo.c_str(), 0600) == 0);
      std::atomic<bool> done{false};
      std::atomic<bool> rescued{false};
      std::thread rescuer([&] {
        for (int i = 0; i < 300 && !done.load(); ++i) QThread::msleep(10);
        if (done.load()) return;
        rescued = true;
        ::close(::open(c.fifo.c_str(), O_RDWR | O_NONBLOCK));
      });
      const QString page = RequestBrowserUrl(c.browser);
      done = true;
      rescuer.join();
      QVERIFY2(!rescued.load(), c.fifo.c_str());
      if (c.browser == 0) {
        QCOMPARE(page, QStringLiteral("http://second.test/"));  // the Default profile instead
      } else {
        QCOMPARE(page, QString());
      }
    }
  }

  // Without a record of the active window, the one open window is taken;
  // with two open, nothing.
  void oneOpenWindowStandsForTheActiveOne() {
    SessionLog one;
    one.Pair(0, 1, 10).Pair(2, 10, 0).Navigation(10, 0, "http://only.test/").Pair(7, 10, 0);
    one.Pair(8, 1, 0).Command(255, "");
    QCOMPARE(FrontPageOfSessionLog(one.bytes()), std::string("http://only.test/"));
    one.Pair(0, 2, 20).Pair(2, 20, 0).Pair(8, 2, 0);
    QCOMPARE(FrontPageOfSessionLog(one.bytes()), std::string());
  }

  // A mozLz4 session that decodes to more than the cap is passed over, and
  // the next one is read.
  void oversizedGeckoSessionIsPassedOver() {
    const std::string profile =
        Profile(MozLz4(std::string(17 << 20, ' ') + Session(Window("http://huge.test/"))), true);
    home_->Write(".mozilla/firefox/abc.default/sessionstore-backups/recovery.baklz4",
                 MozLz4(Session(Window("http://backup.test/"))));
    Age(profile + "/sessionstore-backups/recovery.baklz4", 60);
    QCOMPARE(RequestBrowserUrl(1), QStringLiteral("http://backup.test/"));
  }

  void captureAsksAllFourInOrder() {
    std::vector<QString> messages;
    SetMessageAnswererForTests([&](const QString& text, const QString& caption) {
      messages.push_back(caption + QStringLiteral(": ") + text);
      return true;
    });
    TFormCrt window;
    auto* edit1 = window.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QVERIFY(edit1 != nullptr);
    std::vector<int> asked;
    SetBrowserAnswererForTests([&](int index) {
      asked.push_back(index);
      const QString answers[] = {QStringLiteral("http://chromium.test/"),
                                 QStringLiteral("https://secure.test/"), QString(),
                                 QStringLiteral("http://gecko.test/")};
      return answers[index];
    });
    edit1->setText(QStringLiteral("typed"));
    QTest::mouseDClick(edit1, Qt::LeftButton);
    QCOMPARE(asked, (std::vector<int>{0, 1, 2, 3}));
    QCOMPARE(edit1->text(), QStringLiteral("http://gecko.test/"));  // the later one wins
    QVERIFY(messages.empty());

    // With HTTPS pages on, an https answer counts too.
    window.hensu().HttpsPages = 1;
    SetBrowserAnswererForTests(
        [](int index) { return index == 1 ? QStringLiteral("https://secure.test/") : QString(); });
    window.CaptureBrowserUrl();
    QCOMPARE(edit1->text(), QStringLiteral("https://secure.test/"));
    window.hensu().HttpsPages = 0;

    SetBrowserAnswererForTests([](int) { return QStringLiteral("about:blank"); });
    edit1->setText(QStringLiteral("kept"));
    window.CaptureBrowserUrl();
    QCOMPARE(edit1->text(), QStringLiteral("kept"));
    QCOMPARE(messages, std::vector<QString>{
                           QStringLiteral("ホームページのリンクを解析: 「http://」が有りません")});
  }
};

}  // namespace tramo::ui

QTEST_MAIN(tramo::ui::BrowserCaptureTest)
#include "BrowserCaptureTest.moc"
