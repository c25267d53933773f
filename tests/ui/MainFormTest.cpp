// SPDX-License-Identifier: MIT
// The main window, driven as a user would: controls found by their names,
// message boxes answered through the seam, each test with its own
// settings folder, crawls against servers started here on 127.0.0.1.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStringEncoder>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <deque>
#include <memory>

#include "files/SettingsFile.h"
#include "http/ScriptedServer.h"
#include "support/ExternalServer.h"
#include "support/SiteServer.h"
#include "support/TestCertificates.h"
#include "ui/OverflowNotice.h"
#include "ui/UiTexts.h"
#include "ui/WindowTest.h"

namespace tramo::ui {

namespace {

QStringList Rows(QListView* view) {
  QStringList rows;
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    rows << view->model()->data(view->model()->index(row, 0)).toString();
  }
  return rows;
}

}  // namespace

// Drives TFormCrt through WindowTest's seams. messages_ records each message box that was shown,
// answers_ queues the replies (false is No), opened_ records what was sent to the browser, and
// dir_ is the per-test folder that holds config/tramo/system/Tramo.ini.
class MainFormTest : public WindowTest {
  Q_OBJECT

  std::unique_ptr<TFormCrt> NewWindow() {
    // Each test builds its own window and shows it, because the isVisible checks and the close()
    // calls below need a shown window. When the returned pointer goes out of scope, the window is
    // destroyed. Tests that check persistence rely on this by closing an inner scope before they
    // build a second window.
    auto window = std::make_unique<TFormCrt>();
    window->show();
    return window;
  }

 private slots:
  // Qt Test runs init before every test slot and cleanup after it. As a result, no answers,
  // messages or settings carry over from one test to the next.
  void init() { SetUpWindowTest(); }

  void cleanup() { TearDownWindowTest(); }

  void opensWithDefaultsAndNamedControls() {
    // No settings file is written first, so everything checked here is a built-in default. Only
    // CheckBox2 starts ticked, the time-out starts at 120 with its " 標準" label, and the depth
    // starts at 3.
    auto w = NewWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("ホームページ・トラモ"));
    QCOMPARE(w->size(), QSize(775, 403));
    for (const char* name :
         {"CheckBox1", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7"}) {
      QVERIFY2(!Find<QCheckBox>(*w, name)->isChecked(), name);
    }
    QVERIFY(Find<QCheckBox>(*w, "CheckBox2")->isChecked());
    QVERIFY(!Find<QCheckBox>(*w, "CheckBoxHttps")->isChecked());
    QCOMPARE(w->hensu().HttpsPages.load(), 0);
    QCOMPARE(Find<QSlider>(*w, "TrackBar3")->value(), 120);
    QCOMPARE(Find<QLabel>(*w, "StaticText14")->text(), QStringLiteral(" 標準"));
    QCOMPARE(Find<QSlider>(*w, "TrackBar1")->value(), 3);
    QCOMPARE(Find<QLabel>(*w, "StaticText4")->text(), QStringLiteral("3"));
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"})
      QVERIFY(Find<QLineEdit>(*w, name)->text().isEmpty());
    for (const char* name : {"StaticText1", "StaticText2", "StaticText3", "StaticText18"}) {
      QCOMPARE(Find<QLabel>(*w, name)->text(), QStringLiteral("0"));
    }
    QCOMPARE(Find<QLabel>(*w, "StaticText11")->text(), MarqueeInitialText());
    for (const char* name : {"AnaList", "AnserList", "ListBox1", "ListBox2", "ListBox3"}) {
      QCOMPARE(Find<QListView>(*w, name)->model()->rowCount(), 0);
    }
    QVERIFY(!Find<QTimer>(*w, "Timer1")->isActive());
  }

  // Each list pane's rows keep their height, and its font's letters with
  // descenders and its kanji fit in them, with the row's text drawn whole.
  void listRowsFitTheirText() {
    auto w = NewWindow();
    // Each pane is paired with the row height in pixels that its glyphs must fit. ListBox1 alone
    // allows 13 pixels.
    const std::pair<const char*, int> panes[] = {
        {"AnaList", 12}, {"AnserList", 12}, {"ListBox1", 13}, {"ListBox2", 12}, {"ListBox3", 12}};
    for (const auto& [name, row] : panes) {
      auto* view = Find<QListView>(*w, name);
      const QFontMetrics metrics(view->font());
      // The sample mixes Latin letters that have descenders with kanji and katakana. Its tight
      // bounding box is therefore the tallest ink that any row of the pane is likely to hold.
      const QRect glyphs = metrics.tightBoundingRect(QStringLiteral("Agjpqy漢字ア"));
      QVERIFY2(glyphs.height() <= row, name);
      QVERIFY2(view->font().pixelSize() >= 9, name);  // still readable
    }
  }

  void settingsFileStartsValid_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("timeOutText");
    QTest::addColumn<bool>("gif");
    QTest::addColumn<QString>("proxy");
    const QString standard = QStringLiteral(" 標準");
    // Each file has twelve newline-separated lines. The rows show the seventh line as the
    // time-out, the eighth as the depth, the fifth as the value that ticks CheckBox3, and the
    // tenth as the proxy host. In this row a time-out of 1000 is clamped to 320, and the label
    // changes with it.
    QTest::newRow("time-out 1000 held to 320")
        << QStringLiteral("0\n0\n0\n0\n0\n1\n1000\n3\n\n\n\n0\n") << 320 << 3
        << QStringLiteral(" ダウンロードに３分以上かかる") << false << QString();
    // A stored depth of 0 is raised to 1. The slider, MaxLevel and StaticText4 must all agree on
    // the raised value.
    QTest::newRow("depth 0 starts at 1") << QStringLiteral("0\n0\n0\n0\n0\n1\n120\n0\n\n\n\n0\n")
                                         << 120 << 1 << standard << false << QString();
    QTest::newRow("flag 5 sets the flag")
        << QStringLiteral("0\n0\n0\n0\n5\n1\n60\n20\n\n\n\n0\n") << 60 << 20
        << QStringLiteral(" 非常に小さいサイズをダウンロード") << true << QString();
    // A non-numeric twelfth line makes the time-out and depth fall back to 120 and 3, although the
    // file asks for 200 and 5. The proxy host from the tenth line is still taken.
    QTest::newRow("bad twelfth line keeps the proxy")
        << QStringLiteral("1\n1\n1\n1\n1\n1\n200\n5\n81\nproxy.test\n82\nx\n") << 120 << 3
        << standard << false << QStringLiteral("proxy.test");
    // Content that is not line-structured settings at all gives the same result as having no file.
    QTest::newRow("garbage gives defaults")
        << QStringLiteral("\x01\x02 not settings") << 120 << 3 << standard << false << QString();
  }

  void settingsFileStartsValid() {
    QFETCH(QString, file);
    // The file has to exist before the window is built, because the expected values come from the
    // settings read at construction.
    dir_->Write("config/tramo/system/Tramo.ini", file.toStdString());
    auto w = NewWindow();
    QFETCH(int, timeOut);
    QFETCH(int, depth);
    QCOMPARE(Find<QSlider>(*w, "TrackBar3")->value(), timeOut);
    QCOMPARE(w->hensu().TimeOutSec.load(), timeOut);
    QCOMPARE(Find<QSlider>(*w, "TrackBar1")->value(), depth);
    QCOMPARE(w->hensu().MaxLevel.load(), depth);
    QCOMPARE(Find<QLabel>(*w, "StaticText4")->text(), QString::number(depth));
    // QTEST compares the value against the column of the same name in the current data row.
    QTEST(Find<QLabel>(*w, "StaticText14")->text(), "timeOutText");
    QTEST(Find<QCheckBox>(*w, "CheckBox3")->isChecked(), "gif");
    QTEST(Find<QLineEdit>(*w, "Edit3")->text(), "proxy");
    QVERIFY(!Find<QCheckBox>(*w, "CheckBoxHttps")->isChecked());  // files without the line
  }

  void optionsPersistBetweenRuns() {
    {
      auto w = NewWindow();
      Find<QCheckBox>(*w, "CheckBox1")->setChecked(true);
      Find<QCheckBox>(*w, "CheckBox2")->setChecked(false);
      Find<QCheckBox>(*w, "CheckBox7")->setChecked(true);
      // Ticking CheckBox7 reaches the shared settings at once as ExtAll == 1, without ticking the
      // other type boxes.
      QCOMPARE(w->hensu().ExtAll.load(), 1);
      QVERIFY(!Find<QCheckBox>(*w, "CheckBox3")->isChecked());  // "all" ticks nothing else
      Find<QLineEdit>(*w, "Edit4")->setText(QStringLiteral("3128"));
      Find<QSlider>(*w, "TrackBar3")->setValue(250);
      Find<QSlider>(*w, "TrackBar1")->setValue(7);
      // This queued No answers the close confirmation. The window therefore refuses to close, but
      // the settings and forbidden-list files are written anyway. The second window below reads
      // those files back.
      answers_ = {false};
      QVERIFY(!w->close());  // No: stays open, and the files are written anyway
      QVERIFY(w->isVisible());
    }
    auto w = NewWindow();
    QVERIFY(Find<QCheckBox>(*w, "CheckBox1")->isChecked());
    QVERIFY(!Find<QCheckBox>(*w, "CheckBox2")->isChecked());
    QVERIFY(Find<QCheckBox>(*w, "CheckBox7")->isChecked());
    QCOMPARE(Find<QLineEdit>(*w, "Edit4")->text(), QStringLiteral("3128"));
    // The proxy port typed into Edit4 is kept as text in the connection settings, not parsed into
    // a number.
    QCOMPARE(w->hensu().Connection().ProxyPortText, std::string("3128"));
    QCOMPARE(Find<QSlider>(*w, "TrackBar3")->value(), 250);
    QCOMPARE(Find<QSlider>(*w, "TrackBar1")->value(), 7);
    // This only shows that a new TempDir starts empty. It says nothing about dir_.
    QCOMPARE(testing::TempDir().Names(), std::string());  // (sanity: a fresh folder is empty)
    QVERIFY(QFile::exists(QString::fromStdString(crawl::ForbiddenListPath(SystemDir()))));
  }

  void unwritableSettingsFolderSaysSo() {
    // A plain file is placed where the config/tramo folder must go, so the settings cannot be
    // saved.
    dir_->Write("config/tramo", "a file where the folder should be");
    auto w = NewWindow();
    Find<QLineEdit>(*w, "Edit1")->setText(QStringLiteral("not an address"));
    w->Label2Click();
    // Start tries to save before it checks the address. That produces the write-error message
    // first and the missing-http message second, in exactly that order.
    QCOMPARE(messages_.size(), size_t{2});
    QCOMPARE(messages_[0].text, QStringLiteral("書き込みができません。"));
    QCOMPARE(messages_[0].caption, QStringLiteral("ファイルの書き込みエラー"));
    QCOMPARE(messages_[1].text, QStringLiteral("http://が有りません"));
  }

  void startRefusesAddressWithoutHttp_data() {
    QTest::addColumn<QString>("address");
    // The scheme check is case-sensitive and does not trim whitespace. An https address is refused
    // while CheckBoxHttps is unticked.
    QTest::newRow("capitals refused") << QStringLiteral("HTTP://127.0.0.1/");
    QTest::newRow("leading space refused") << QStringLiteral(" http://127.0.0.1/");
    QTest::newRow("empty refused") << QString();
    QTest::newRow("https refused while HTTPS pages are off")
        << QStringLiteral("https://127.0.0.1/");
  }

  void startRefusesAddressWithoutHttp() {
    QFETCH(QString, address);
    auto w = NewWindow();
    Find<QLineEdit>(*w, "Edit1")->setText(address);
    w->Label2Click();
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].text, QStringLiteral("http://が有りません"));
    QCOMPARE(messages_[0].caption, QStringLiteral("確認"));
    // A refused address clears Edit1, leaves RunFlag at 0, and still writes the settings file.
    QVERIFY(Find<QLineEdit>(*w, "Edit1")->text().isEmpty());
    QCOMPARE(w->hensu().RunFlag.load(), 0);
    QVERIFY(QFile::exists(QString::fromStdString(crawl::SettingsFilePath(SystemDir()))));
  }

  // The HTTPS option: ticked, it lets an https address start a crawl of a
  // TLS site, and it is saved after the first twelve lines of the settings file.
  void httpsOptionCrawlsTlsSiteAndPersists() {
    testing::TempDir root;
    root.Write("index.html", "<img src=x.jpg><a href=a.html>");
    root.Write("a.html", "<img src=/img/a.jpg>");
    testing::TestCertificates certificates;
    // nginx serves the two-page folder over TLS with a certificate that only the test's CA file
    // can verify.
    testing::Nginx nginx(root.path(), "", certificates.certificateFile(), certificates.keyFile());
    const QString base = QString::fromStdString(nginx.tlsBase());
    {
      auto w = NewWindow();
      Find<QLineEdit>(*w, "EditCaFile")->setText(QString::fromStdString(certificates.caFile()));
      Find<QCheckBox>(*w, "CheckBoxHttps")->setChecked(true);
      QCOMPARE(w->hensu().HttpsPages.load(), 1);
      // A depth of 2 reaches index.html and a.html. The expected images are therefore x.jpg from
      // the first page and /img/a.jpg from the second.
      Find<QSlider>(*w, "TrackBar1")->setValue(2);
      Find<QLineEdit>(*w, "Edit1")->setText(base + QStringLiteral("/index.html"));
      w->Label2Click();
      QVERIFY(messages_.empty());
      QTRY_COMPARE_WITH_TIMEOUT(w->hensu().RunFlag.load(), 0, 20000);
      QCOMPARE(Rows(Find<QListView>(*w, "ListBox3")),
               (QStringList{base + QStringLiteral("/img/a.jpg"), base + QStringLiteral("/x.jpg")}));
      const std::vector<std::string> lines =
          crawl::SettingsParagraphs(dir_->Read("config/tramo/system/Tramo.ini"));
      QCOMPARE(lines.size(), size_t{26});
      QCOMPARE(lines[12], std::string("1"));
      QCOMPARE(lines[16], certificates.caFile());
    }
    auto w = NewWindow();
    QVERIFY(Find<QCheckBox>(*w, "CheckBoxHttps")->isChecked());
    QCOMPARE(w->hensu().Tls().caFile, certificates.caFile());
    // Clearing the CA field leaves HTTPS on and shows no notice yet. The certificate failure only
    // surfaces at the end of the next run.
    Find<QLineEdit>(*w, "EditCaFile")->clear();  // back to the system's authorities
    QCOMPARE(w->hensu().HttpsPages.load(), 1);
    QVERIFY(w->findChild<QMessageBox*>(QStringLiteral("CertificateNotice")) == nullptr);

    // Checked against the system's authorities, which do not know the test's:
    // the page is refused, and the end of the run says why.
    Find<QLineEdit>(*w, "Edit1")->setText(base + QStringLiteral("/index.html"));
    w->Label2Click();
    QTRY_COMPARE_WITH_TIMEOUT(w->hensu().RunFlag.load(), 0, 20000);
    QCOMPARE(Rows(Find<QListView>(*w, "ListBox3")), QStringList());
    // The notice is found by its object name rather than through messages_. It must still be
    // showing after the run, and it must name the count (1件), the refused address and the reason.
    auto* notice = w->findChild<QMessageBox*>(QStringLiteral("CertificateNotice"));
    QVERIFY(notice != nullptr);
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(QStringLiteral("1件")), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(base + QStringLiteral("/index.html")));
    QVERIFY(notice->text().contains(QStringLiteral("証明書の発行元を確認できません")));
  }

  // A CA file that cannot serve is said in one message naming it, when the
  // field is left and at Start, which then starts nothing.
  void unusableCaFileIsRefused() {
    auto w = NewWindow();
    testing::TempDir dir;
    dir.Write("not.pem", "no certificate here");
    Find<QCheckBox>(*w, "CheckBoxHttps")->setChecked(true);
    auto* field = Find<QLineEdit>(*w, "EditCaFile");
    field->setText(QString::fromStdString(dir.path() + "/not.pem"));
    // setText alone does not emit editingFinished, so the signal is emitted directly. This is how
    // leaving the field is simulated.
    emit field->editingFinished();
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].text,
             QStringLiteral("認証局のファイル %1 を使えません（PEM 形式の証明書がありません）")
                 .arg(QString::fromStdString(dir.path() + "/not.pem")));
    field->setText(QString::fromStdString(dir.path() + "/missing.pem"));
    // The unusable CA file is refused at Start, before anything is fetched. The port-1 address is
    // therefore never contacted, and RunFlag stays 0.
    Find<QLineEdit>(*w, "Edit1")->setText(QStringLiteral("https://127.0.0.1:1/"));
    w->Label2Click();
    QCOMPARE(messages_.size(), size_t{2});
    QCOMPARE(
        messages_[1].text,
        QStringLiteral("認証局のファイル %1 を使えません（読み込めません：ファイルがありません）")
            .arg(QString::fromStdString(dir.path() + "/missing.pem")));
    QCOMPARE(w->hensu().RunFlag.load(), 0);
  }

  void wholeCrawlFillsTheLists() {
    // TRAMO_E2E_SITE names the site folder that nginx serves for this crawl.
    testing::Nginx nginx(TRAMO_E2E_SITE);
    auto w = NewWindow();
    Find<QSlider>(*w, "TrackBar1")->setValue(2);
    Find<QLineEdit>(*w, "Edit1")->setText(QString::fromStdString(nginx.base() + "/index.html"));
    w->Label2Click();
    // Start runs the marquee timer for the length of the run. After the run the timer stops and
    // the marquee returns to frame 0.
    QVERIFY(Find<QTimer>(*w, "Timer1")->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(w->hensu().RunFlag.load(), 0, 20000);
    const QString base = QString::fromStdString(nginx.base());
    QCOMPARE(Rows(Find<QListView>(*w, "ListBox3")),
             (QStringList{base + QStringLiteral("/a.jpg"), base + QStringLiteral("/from404.jpg"),
                          base + QStringLiteral("/private/secret.jpg"),
                          base + QStringLiteral("/x.jpg")}));
    QCOMPARE(Rows(Find<QListView>(*w, "AnserList")),
             (QStringList{base + QStringLiteral("/c.html"), base + QStringLiteral("/d.html"),
                          base + QStringLiteral("/lost.html")}));
    QCOMPARE(Rows(Find<QListView>(*w, "AnaList")), QStringList());
    // StaticText3 matches the four rows of ListBox3.
    QCOMPARE(Find<QLabel>(*w, "StaticText3")->text(), QStringLiteral("4"));
    QCOMPARE(Find<QLabel>(*w, "StaticText1")->text(), QStringLiteral("2"));
    QVERIFY(!Find<QTimer>(*w, "Timer1")->isActive());
    QCOMPARE(Find<QLabel>(*w, "StaticText11")->text(), MarqueeFrameText(0));
    for (const char* name : {"StaticText5", "StaticText12", "StaticText17"}) {
      QVERIFY(Find<QLabel>(*w, name)->text().isEmpty());
    }
    // A double click opens the line in the browser once the crawl is over.
    Find<QListView>(*w, "ListBox3")
        ->setCurrentIndex(Find<QListView>(*w, "ListBox3")->model()->index(3, 0));
    emit Find<QListView>(*w, "ListBox3")
        ->doubleClicked(Find<QListView>(*w, "ListBox3")->currentIndex());
    QCOMPARE(opened_, std::vector<QString>{base + QStringLiteral("/x.jpg")});
  }

  // The option page's box for today's addresses and its added extensions
  // reach the crawl (the lists tramo-cli gives for the same options), and
  // the settings file; an extension that is not one is said, and no crawl starts.
  void todaysAddressesFromTheOptionPage() {
    // The root page links to a trailing-slash path, a query address and an extension-less path,
    // and it embeds a webp image. /media/9 is served as image/webp with a bare body.
    testing::SiteServer site(
        "127.0.0.1", {{"/",
                       {{testing::Ok("<a href=/blog/post/>p</a><a href=\"/?p=2\">2</a>"
                                     "<a href=/media/9>m</a><img src=/img/x.webp>")}}},
                      {"/blog/post/", {{testing::Ok("<img src=/img/a.jpg>")}}},
                      {"/?p=2", {{testing::Ok("<img src=/img/b.jpg>")}}},
                      {"/media/9", {{"HTTP/1.0 200 OK\r\nContent-Type: image/webp\r\n\r\nRIFF"}}}});
    auto w = NewWindow();
    // ".x" is not accepted as an extension. Start names it in one message and leaves RunFlag at 0,
    // so no crawl starts.
    Find<QLineEdit>(*w, "EditAddedExtensions")->setText(QStringLiteral(".webp .x"));
    Find<QLineEdit>(*w, "Edit1")->setText(QString::fromStdString(site.base() + "/"));
    w->Label2Click();
    QCOMPARE(w->hensu().RunFlag.load(), 0);
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].text.contains(QStringLiteral(".x")));

    // With modern URLs on and .webp added, all four images are expected, including /media/9, which
    // is chosen by its content type.
    Find<QCheckBox>(*w, "CheckBoxModernUrls")->setChecked(true);
    Find<QLineEdit>(*w, "EditAddedExtensions")->setText(QStringLiteral(".webp"));
    w->Label2Click();
    QTRY_COMPARE_WITH_TIMEOUT(w->hensu().RunFlag.load(), 0, 20000);
    QStringList rows = Rows(Find<QListView>(*w, "ListBox3"));
    // Sorting the rows makes the comparison independent of the order in which the pages finish.
    rows.sort();
    const QString base = QString::fromStdString(site.base());
    QCOMPARE(rows, (QStringList{
                       base + QStringLiteral("/img/a.jpg"), base + QStringLiteral("/img/b.jpg"),
                       base + QStringLiteral("/img/x.webp"), base + QStringLiteral("/media/9")}));
    // SaveSettings is called directly here. Index 22 of the file holds the modern-URL flag and
    // index 24 holds the added extensions.
    w->SaveSettings();
    const std::vector<std::string> lines =
        crawl::SettingsParagraphs(dir_->Read("config/tramo/system/Tramo.ini"));
    QCOMPARE(lines.size(), size_t{26});
    QCOMPARE(lines[22], std::string("1"));
    QCOMPARE(lines[24], std::string(".webp"));
  }

  // A crawl held in flight by the server: the start page links to two
  // pages that the server answers only when released.
  void stopDepthAndDoubleClickDuringCrawl() {
    using namespace http::testing;
    // The first connection gets the start page. Every later connection reads its request and waits
    // until Release before it answers with a page that embeds z.jpg.
    ScriptedServer server(
        {Reply("HTTP/1.0 200 OK\r\n\r\n<a href=a.html><a href=b.html>"),
         {ReadRequest(), Hold(), Send("HTTP/1.0 200 OK\r\n\r\n<img src=z.jpg>"), Close()}});
    auto w = NewWindow();
    Find<QLineEdit>(*w, "Edit1")->setText(QString::fromStdString(server.base() + "/index.html"));
    w->Label2Click();
    // Three connections mean the start page plus both linked pages, and the linked pages are now
    // held. RunFlag must still be 1 at this point.
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() >= 3, 20000);  // the crawl needs this thread
    QCOMPARE(w->hensu().RunFlag.load(), 1);

    // The depth of a running crawl cannot change.
    Find<QSlider>(*w, "TrackBar1")->setValue(10);
    // While a crawl runs, the slider snaps back to 3, and its label does too.
    QCOMPARE(Find<QSlider>(*w, "TrackBar1")->value(), 3);
    QCOMPARE(Find<QLabel>(*w, "StaticText4")->text(), QStringLiteral("3"));

    // No double click opens anything during a crawl.
    Find<QListView>(*w, "AnaList")->setCurrentIndex(QModelIndex());
    // Any double click during a crawl gives the same refusal message, even with an invalid index,
    // and opens nothing.
    emit Find<QListView>(*w, "AnserList")->doubleClicked(QModelIndex());
    QCOMPARE(messages_.back().text, QStringLiteral("解析中は表示できません"));
    QVERIFY(opened_.empty());

    // Stop answered No: the crawl goes on, the marquee stands at frame 0.
    answers_ = {false};
    // Answering No leaves StopFlag at 0. The message box stops the timer and resets the marquee to
    // frame 0.
    w->Label4Click();
    QCOMPARE(messages_.back().caption, QStringLiteral("  停止確認"));
    QCOMPARE(messages_.back().text,
             QStringLiteral("　<<  解析を停止しますか？  >>\r\r  現在の解析終了後に停止します"));
    QCOMPARE(w->hensu().StopFlag.load(), 0);
    QVERIFY(!Find<QTimer>(*w, "Timer1")->isActive());
    QCOMPARE(Find<QLabel>(*w, "StaticText11")->text(), MarqueeFrameText(0));

    // Stop answered Yes: the pages in flight finish, then the run ends.
    answers_ = {true};
    w->Label4Click();
    QCOMPARE(w->hensu().StopFlag.load(), 1);
    server.Release();
    QTRY_COMPARE_WITH_TIMEOUT(w->hensu().RunFlag.load(), 0, 20000);
    // Both released pages embed the same z.jpg beside them, so one row is expected.
    QCOMPARE(Rows(Find<QListView>(*w, "ListBox3")).size(), 1);
    QCOMPARE(Find<QSlider>(*w, "TrackBar1")->value(), 3);
    // Once the run is over, the slider is free again, and its value reaches MaxLevel.
    Find<QSlider>(*w, "TrackBar1")->setValue(10);
    QCOMPARE(w->hensu().MaxLevel.load(), 10);
  }

  void marqueeFramesFollowTheTimer() {
    auto w = NewWindow();
    QLabel* marquee = Find<QLabel>(*w, "StaticText11");
    // ReStart with nothing queued shows frame 0 at once. QTRY waits for the run to end before the
    // timer is driven by hand.
    w->Label5Click();  // ReStart with nothing to do: frame 0 at once, then the timer
    QCOMPARE(marquee->text(), MarqueeFrameText(0));
    QTRY_COMPARE(w->hensu().RunFlag.load(), 0);
    QStringEncoder shiftJis("Shift_JIS");
    QStringList seen;
    w->MarqueeFrameForTests(0);
    // After the frame is set to 0, the first tick shows frame 0 and the tenth shows frame 9. The
    // eleventh wraps back to 0, so the marquee cycles through ten frames.
    for (int tick = 0; tick < 11; ++tick) {
      w->Timer1Timer();
      seen << marquee->text();
      // Each frame must encode to 87 bytes in Shift_JIS. This is checked only when the Qt build
      // provides that codec.
      if (shiftJis.isValid()) QCOMPARE(QByteArray(shiftJis.encode(marquee->text())).size(), 87);
    }
    QCOMPARE(seen.at(0), MarqueeFrameText(0));
    QCOMPARE(seen.at(1), MarqueeFrameText(1));
    QCOMPARE(seen.at(9), MarqueeFrameText(9));
    QCOMPARE(seen.at(10), MarqueeFrameText(0));
    if (shiftJis.isValid()) QCOMPARE(QByteArray(shiftJis.encode(MarqueeInitialText())).size(), 87);
  }

  void closeDuringCrawlAsksAndEndsAtOnce() {
    using namespace http::testing;
    ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n<a href=a.html><a href=b.html>"),
                           {ReadRequest(), Hold(), Send("HTTP/1.0 200 OK\r\n\r\n"), Close()}});
    auto w = NewWindow();
    Find<QLineEdit>(*w, "Edit1")->setText(QString::fromStdString(server.base() + "/index.html"));
    w->Label2Click();
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() >= 3, 20000);  // the crawl needs this thread
    // The settings file is deleted first, so its reappearance proves that the refused close still
    // saved.
    QFile::remove(QString::fromStdString(crawl::SettingsFilePath(SystemDir())));

    answers_ = {false};
    QVERIFY(!w->close());
    QCOMPARE(messages_.back().text, QStringLiteral("終了しますか？ "));
    QCOMPARE(messages_.back().caption, QStringLiteral("終了確認"));
    QVERIFY(w->isVisible());
    QCOMPARE(w->hensu().RunFlag.load(), 1);  // the crawl goes on
    QVERIFY(QFile::exists(QString::fromStdString(crawl::SettingsFilePath(SystemDir()))));
    QVERIFY(QFile::exists(QString::fromStdString(crawl::ForbiddenListPath(SystemDir()))));

    answers_ = {true};
    QElapsedTimer clock;
    clock.start();
    // The held pages are never released. If closing waited for them, the two-second limit would
    // fail.
    QVERIFY(w->close());
    // Destroying the window joins every thread, so the clock also covers that join.
    w.reset();  // every thread joined
    QVERIFY2(clock.elapsed() < 2000, "closing waited for the fetches in flight");
  }

  void overflowNoticeText() {
    auto w = NewWindow();
    QCOMPARE(w->form2().Label1->text(),
             QStringLiteral("解析Ｌｉｓｔの行数が 20000行を超えました、解析を中止します。"));
    QCOMPARE(w->form2().size(), QSize(384, 107));
    QCOMPARE(w->form2().windowTitle(), QStringLiteral("確認"));
    // The overflow notice opens without blocking. SpeedButton1 then hides it.
    w->ShowOverflowNotice("");
    QVERIFY(w->form2().isVisible());
    QVERIFY(!w->form2().isModal());
    w->form2().SpeedButton1->click();
    QVERIFY(!w->form2().isVisible());
  }
};

}  // namespace tramo::ui

QTEST_MAIN(tramo::ui::MainFormTest)
#include "MainFormTest.moc"
