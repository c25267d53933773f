// SPDX-License-Identifier: MIT
// Taking the address from a running browser: the Gecko session reader on
// profiles the test builds itself (a tiny mozLz4 file, the "running" lock
// held by the test), and the capture's order and messages in the window.

#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "support/TempDir.h"
#include "ui/BrowserCapture.h"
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

  void captureAsksAllFourInOrder() {
    std::vector<QString> messages;
    SetMessageAnswererForTests([&](const QString& text, const QString& caption) {
      messages.push_back(caption + QStringLiteral(": ") + text);
      return true;
    });
    TFormCrt window;
    std::vector<int> asked;
    SetBrowserAnswererForTests([&](int index) {
      asked.push_back(index);
      const QString answers[] = {QStringLiteral("http://chromium.test/"),
                                 QStringLiteral("https://secure.test/"), QString(),
                                 QStringLiteral("http://gecko.test/")};
      return answers[index];
    });
    window.Edit1->setText(QStringLiteral("typed"));
    QTest::mouseDClick(window.Edit1, Qt::LeftButton);
    QCOMPARE(asked, (std::vector<int>{0, 1, 2, 3}));
    QCOMPARE(window.Edit1->text(), QStringLiteral("http://gecko.test/"));  // the later one wins
    QVERIFY(messages.empty());

    SetBrowserAnswererForTests([](int) { return QStringLiteral("about:blank"); });
    window.Edit1->setText(QStringLiteral("kept"));
    window.CaptureBrowserUrl();
    QCOMPARE(window.Edit1->text(), QStringLiteral("kept"));
    QCOMPARE(messages, std::vector<QString>{
                           QStringLiteral("ホームページのリンクを解析: 「http://」が有りません")});
  }
};

}  // namespace tramo::ui

QTEST_MAIN(tramo::ui::BrowserCaptureTest)
#include "BrowserCaptureTest.moc"
