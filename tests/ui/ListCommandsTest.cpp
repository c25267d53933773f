// SPDX-License-Identifier: MIT
// The list commands of the window: menus and keys of the four lists, list
// files, the clipboard, the forbidden list and the search-delete, driven
// through the menus by their item names, with dialogs answered by seams.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <memory>

#include "files/SettingsFile.h"
#include "http/ScriptedServer.h"
#include "support/SiteServer.h"
#include "ui/CheckTableModel.h"
#include "ui/LinkCheckWindow.h"
#include "ui/WindowTest.h"

namespace tramo::ui {

namespace {

// Returns the lines as a vector by value, so a comparison sees a snapshot and not the shared list
// as it goes on changing.
std::vector<std::string> Lines(const crawl::SharedList& list) { return list.Lines(); }

// Clears first so the selection ends up exactly `rows` (column 0). The current index is left
// alone, which forbiddenListFollowsItsFile relies on to put the caret on a row of its own
// choosing.
void SelectRows(QListView* view, std::initializer_list<int> rows) {
  view->clearSelection();
  for (const int row : rows) {
    view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
  }
}

// Adds in the given order; where each line ends up is the list's own rule, and the tests read them
// back in the list's order, not this one.
void Fill(crawl::SharedList& list, std::initializer_list<const char*> lines) {
  for (const char* line : lines) list.Add(line);
}

}  // namespace

// Each slot starts with a fresh window from init. Dialogs are answered through fixture members:
// filterAnswer_ for the search form, chosenFiles_ for file dialogs (an empty list cancels), and
// messages_ for every message shown.
class ListCommandsTest : public WindowTest {
  Q_OBJECT

  void KeyUp(QListView* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sends only a key release, with no press, because the list commands tested here (Delete,
    // Ctrl+C and the count refresh) act on release.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(view, &release);
  }
  QLabel* Label(const char* name) { return Find<QLabel>(name); }

 private slots:
  // The fixture is set up before the window is opened, because OpenWindow creates the w_ that
  // every slot uses.
  void init() {
    SetUpWindowTest();
    OpenWindow();
  }

  void cleanup() { TearDownWindowTest(); }

  // The codes are the numbers of the form's radio buttons: RadioButton3 or RadioButton4 for the
  // scope, RadioButton5 to RadioButton7 for the position, and RadioButton1 or RadioButton2 for the
  // action.
  void searchDelete_data() {
    QTest::addColumn<int>("scope");     // 1 file name, 2 whole address
    QTest::addColumn<int>("position");  // 7 first, 6 middle, 5 last
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("action");  // 1 delete, 2 keep
    QTest::addColumn<QStringList>("kept");
    // `all` is in the list's own order, not the order searchDelete adds the lines in, so each
    // `kept` list below can index into it directly.
    const QStringList all = {
        QStringLiteral("http://h/a/banner.gif"), QStringLiteral("http://h/a/Banner.gif"),
        QStringLiteral("http://h/dir/"),         QStringLiteral("http://h/p/arc.tar.gz"),
        QStringLiteral("http://h/p/noext"),      QStringLiteral("http://h/p/pic001.jpg")};
    // With case counted, "banner" removes only the lowercase line; "Banner.gif" stays.
    QTest::newRow("address delete, case counts")
        << 2 << 5 << QStringLiteral("banner") << 1
        << QStringList{all[1], all[2], all[3], all[4], all[5]};
    QTest::newRow("address keep") << 2 << 5 << QStringLiteral("/p/") << 2
                                  << QStringList{all[3], all[4], all[5]};
    // Empty text matches no line: delete removes nothing and keep removes everything.
    QTest::newRow("address empty text deletes nothing") << 2 << 5 << QStringLiteral("") << 1 << all;
    QTest::newRow("address empty text keeps nothing")
        << 2 << 5 << QStringLiteral("") << 2 << QStringList{};
    QTest::newRow("last characters delete") << 1 << 5 << QStringLiteral("001") << 1
                                            << QStringList{all[0], all[1], all[2], all[3], all[4]};
    // For a match on the last characters, the name before its extension is compared, so pic001.jpg
    // matches "001", while noext and the folder line never match and so go when the action is
    // keep.
    QTest::newRow("last characters keep: no extension and folders go")
        << 1 << 5 << QStringLiteral("001") << 2 << QStringList{all[5]};
    QTest::newRow("first characters")
        << 1 << 7 << QStringLiteral("pic") << 2 << QStringList{all[5]};
    // The extension is taken after the last dot only, so in a middle match "c.t" can reach across
    // the first dot of arc.tar.gz.
    QTest::newRow("middle characters, two dots")
        << 1 << 6 << QStringLiteral("c.t") << 2 << QStringList{all[3]};
  }

  void searchDelete() {
    QFETCH(int, scope);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(int, action);
    QFETCH(QStringList, kept);
    // Added out of order on purpose, so each `kept` expectation also checks that the list orders
    // its own lines.
    Fill(w_->lists().ListBox3,
         {"http://h/a/banner.gif", "http://h/a/Banner.gif", "http://h/p/pic001.jpg",
          "http://h/p/noext", "http://h/p/arc.tar.gz", "http://h/dir/"});
    // The text goes into Edit4 and also into the position's own field, so it is there whichever
    // field the form reads. The lambda captures the fetched values by reference, which only works
    // because it runs inside Trigger, while those locals are still alive.
    filterAnswer_ = [&](TForm1& form) {
      (scope == 1 ? form.RadioButton3 : form.RadioButton4)->setChecked(true);
      form.findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(position))
          ->setChecked(true);
      form.Edit4->setText(text);
      (position == 7 ? form.Edit1 : position == 6 ? form.Edit2 : form.Edit3)->setText(text);
      (action == 1 ? form.RadioButton1 : form.RadioButton2)->setChecked(true);
      form.SpeedButton1->click();
    };
    Trigger("N17");
    QStringList rows;
    for (const std::string& line : Lines(w_->lists().ListBox3))
      rows << QString::fromStdString(line);
    QCOMPARE(rows, kept);
    // StaticText3 shows the count of the analysis list. StaticText19 goes back to a single space,
    // and FilterBusy returns to 0 so the next search is not refused.
    QCOMPARE(Label("StaticText3")->text(), QString::number(kept.size()));
    QCOMPARE(Label("StaticText19")->text(), QStringLiteral(" "));
    QCOMPARE(w_->hensu().FilterBusy.load(), 0);
  }

  void searchDeleteBackCancelsOnlyItsShowing() {
    Fill(w_->lists().ListBox1, {"http://h/x1.jpg", "http://h/y.jpg"});
    filterAnswer_ = [](TForm1& form) {
      form.Edit4->setText(QStringLiteral("x1"));
      // Pressing 戻る closes the form without running it, and the 2 lines stay.
      form.SpeedButton2->click();  // 戻　る
    };
    Trigger("N11");
    QCOMPARE(w_->lists().ListBox1.Count(), 2);
    // This second showing only presses run, so the deletion of x1 proves that Edit4 kept its text
    // from the first showing.
    filterAnswer_ = [](TForm1& form) { form.SpeedButton1->click(); };  // the text is kept
    Trigger("N11");
    QCOMPARE(Lines(w_->lists().ListBox1), std::vector<std::string>{"http://h/y.jpg"});
    QCOMPARE(Label("StaticText18")->text(), QStringLiteral("1"));

    // An empty list gets the message instead of the form, and FilterBusy must not stay set after
    // this early return.
    w_->lists().ListBox1.Clear();
    Trigger("N11");
    QCOMPARE(messages_.back().text, QStringLiteral("データがありません"));
    QCOMPARE(w_->hensu().FilterBusy.load(), 0);
  }

  void refusalsDuringCrawl() {
    using namespace http::testing;
    // The first reply links to a.html. The second connection reads the request and is held until
    // Release, so the crawl stays running for the whole block.
    ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n<a href=a.html>"),
                           {ReadRequest(), Hold(), Send("HTTP/1.0 200 OK\r\n\r\n"), Close()}});
    Find<QLineEdit>("Edit1")->setText(QString::fromStdString(server.base() + "/index.html"));
    w_->Label2Click();
    // A second connection means the crawl is busy on a.html and cannot finish on its own.
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() >= 2, 20000);
    Fill(w_->lists().ListBox3, {"http://h/1.jpg", "http://h/2.jpg"});
    Fill(w_->lists().ListBox1, {"http://h/e.jpg"});
    w_->lists().AnaList.Add("http://h/wait.html");
    const QString refused = QStringLiteral("　解析中にこの機能は使用できません。");
    // Each of these menu items must show exactly one refusal with the 停止確認 caption while the crawl
    // runs; the rows are selected again each time so that a refusal cannot be explained by an
    // empty selection.
    for (const char* item :
         {"URLList2", "URLList1", "Copy1", "N3", "N1", "Delete3", "Delete5", "N13", "N17"}) {
      messages_.clear();
      SelectRows(Find<QListView>("ListBox3"), {0});
      SelectRows(Find<QListView>("AnaList"), {0});
      Trigger(item);
      QVERIFY2(messages_.size() == 1 && messages_[0].text == refused, item);
      QCOMPARE(messages_[0].caption, QStringLiteral("  停止確認"));
    }
    QCOMPARE(w_->lists().ListBox3.Count(), 2);
    QCOMPARE(w_->lists().AnaList.Count(), 1);
    messages_.clear();
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    SelectRows(Find<QListView>("ListBox1"), {0});
    // These editing-list items do nothing during a crawl and show no message; the clipboard and
    // the list stay as they were.
    for (const char* item : {"Cut1", "Copy2", "N7"}) Trigger(item);  // silence
    QVERIFY(messages_.empty());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    QCOMPARE(w_->lists().ListBox1.Count(), 1);
    w_->Label6Click();
    QCOMPARE(messages_.back().text, QStringLiteral("解析中は編集できません"));
    // The Delete key deletes in the analysis list anyway, without a count refresh,
    // and nothing in the next-level list.
    Label("StaticText3")->setText(QStringLiteral("old"));
    SelectRows(Find<QListView>("ListBox3"), {0});
    // The key goes through although the menu item was refused, and StaticText3 keeps its "old"
    // text because no count refresh follows.
    KeyUp(Find<QListView>("ListBox3"), Qt::Key_Delete);
    QCOMPARE(w_->lists().ListBox3.Count(), 1);
    QCOMPARE(Label("StaticText3")->text(), QStringLiteral("old"));
    w_->lists().AnserList.Add("http://h/next.html");
    SelectRows(Find<QListView>("AnserList"), {0});
    KeyUp(Find<QListView>("AnserList"), Qt::Key_Delete);
    QCOMPARE(w_->lists().AnserList.Count(), 1);
    // Delete and paste of the editing list run.
    Trigger("Delete1");
    QCOMPARE(w_->lists().ListBox1.Count(), 0);
    // Releasing the held reply lets the crawl end; waiting for RunFlag to reach 0 keeps the crawl
    // from outliving the window in cleanup.
    server.Release();
    QTRY_COMPARE_WITH_TIMEOUT(w_->hensu().RunFlag.load(), 0, 20000);
  }

  void saveOpenAndSaveAsWithEditFileName() {
    Fill(w_->lists().ListBox1, {"http://h/b.jpg", "http://h/a.jpg"});
    // 上書き保存 with no file yet opens the dialog; chosenFiles_ is empty, so the dialog is cancelled
    // and nothing is written. startNames_ records each dialog's starting name.
    Trigger("Open1");  // 上書き保存 before any file: the dialog, cancelled
    QCOMPARE(startNames_.size(), size_t{1});
    chosenFiles_ = {Path("first.Txt")};
    Trigger("Open1");
    // Saved in sorted order with CRLF line ends: a.jpg before b.jpg.
    QCOMPARE(dir_->Read("first.Txt"), std::string("http://h/a.jpg\r\nhttp://h/b.jpg\r\n"));
    w_->lists().ListBox1.Add("http://h/c.jpg");
    // startNames_ stays at 2 (the cancelled dialog and the one that chose first.Txt), which shows
    // that this save opened no dialog.
    Trigger("Open1");  // now without a dialog, to the same file
    QCOMPARE(startNames_.size(), size_t{2});
    QCOMPARE(dir_->Read("first.Txt"),
             std::string("http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg\r\n"));
    chosenFiles_ = {Path("other.Txt")};
    // SaveAs writes other.Txt but the next 上書き保存 still goes to first.Txt.
    Trigger("SaveAs1");                               // does not move EditFileName
    QCOMPARE(startNames_.back(), Path("first.Txt"));  // SaveDialog1 keeps its last name
    w_->lists().ListBox1.Delete(0);
    Trigger("Open1");
    QCOMPARE(dir_->Read("first.Txt"), std::string("http://h/b.jpg\r\nhttp://h/c.jpg\r\n"));
    QCOMPARE(dir_->Read("other.Txt"),
             std::string("http://h/a.jpg\r\nhttp://h/b.jpg\r\nhttp://h/c.jpg\r\n"));

    // LF-only and CR-only files open line by line, in sorted order, bytes kept.
    dir_->Write("lf.Txt", "http://h/z.jpg\nhttp://h/\xe3\x81\x82.jpg\nhttp://h/\x82\xa0.jpg\n");
    // "x\ry\r\rz" gives four lines, one of them empty (the one between the two CRs), and the empty
    // line sorts first.
    dir_->Write("cr.Txt", "x\ry\r\rz");
    chosenFiles_ = {Path("lf.Txt")};
    Trigger("Open2");
    // Sorted by byte: \x82 comes before \xe3, so the invalid UTF-8 line comes before the Japanese
    // one, with both kept byte for byte.
    QCOMPARE(Lines(w_->lists().ListBox1),
             (std::vector<std::string>{"http://h/z.jpg", "http://h/\x82\xa0.jpg",
                                       "http://h/\xe3\x81\x82.jpg"}));
    QCOMPARE(Label("StaticText18")->text(), QStringLiteral("3"));
    chosenFiles_ = {Path("back.Txt")};
    Trigger("SaveAs1");
    QCOMPARE(
        dir_->Read("back.Txt"),
        std::string("http://h/z.jpg\r\nhttp://h/\x82\xa0.jpg\r\nhttp://h/\xe3\x81\x82.jpg\r\n"));
    chosenFiles_ = {Path("cr.Txt")};
    Trigger("Open2");
    QCOMPARE(Lines(w_->lists().ListBox1), (std::vector<std::string>{"", "x", "y", "z"}));

    // A file that cannot be opened or written: the message, the list unchanged.
    chosenFiles_ = {Path("missing.Txt")};
    // The file that cannot be opened leaves the 4 lines from cr.Txt in place.
    Trigger("Open2");
    QCOMPARE(messages_.back().text,
             QStringLiteral("ファイル %1 は開けません").arg(Path("missing.Txt")));
    QCOMPARE(w_->lists().ListBox1.Count(), 4);
    chosenFiles_ = {Path("no/such/folder.Txt")};
    Trigger("SaveAs1");
    QCOMPARE(messages_.back().text,
             QStringLiteral("ファイル %1 を作成できません").arg(Path("no/such/folder.Txt")));
    // The failed Open2 still set the save name to missing.Txt, so 上書き保存 creates it; the empty line
    // is written first.
    Trigger("Open1");  // EditFileName is the missing file now: it is created
    QCOMPARE(dir_->Read("missing.Txt"), std::string("\r\nx\r\ny\r\nz\r\n"));
  }

  void clipboardAndEditingList() {
    QApplication::clipboard()->setText(QStringLiteral("http://h/b.jpg\n\nhttp://h/あ.jpg\n"));
    // The clipboard is split into lines, the blank line kept as an empty one, and あ stored as its
    // UTF-8 bytes.
    Trigger("Paste1");
    QCOMPARE(Lines(w_->lists().ListBox1),
             (std::vector<std::string>{"", "http://h/b.jpg", "http://h/\xe3\x81\x82.jpg"}));
    // Pasting again adds the same 3 lines, giving 6.
    Trigger("Paste1");  // no duplicate test
    QCOMPARE(w_->lists().ListBox1.Count(), 6);
    // In the sorted six ("", "", b, b, あ, あ), rows 2 and 4 are the first b and the first あ.
    SelectRows(Find<QListView>("ListBox1"), {2, 4});
    KeyUp(Find<QListView>("ListBox1"), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("http://h/b.jpg\nhttp://h/あ.jpg\n"));
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Ctrl+Shift+C copies nothing; only Ctrl+C with no other modifier does.
    KeyUp(Find<QListView>("ListBox1"), Qt::Key_C,
          Qt::ControlModifier | Qt::ShiftModifier);  // Ctrl alone only
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    KeyUp(Find<QListView>("ListBox1"), Qt::Key_Down);  // any key refreshes the count
    QCOMPARE(Label("StaticText18")->text(), QStringLiteral("6"));

    Fill(w_->lists().ListBox3, {"http://h/1.jpg", "http://h/2.jpg", "http://h/3.jpg"});
    SelectRows(Find<QListView>("ListBox3"), {0, 2});
    // Rows 0 and 2 are 1.jpg and 3.jpg; each trigger appends both lines, so the list grows by 4,
    // from 6 to 10.
    Trigger("URLList1");
    Trigger("URLList1");  // twice: each line twice
    QCOMPARE(w_->lists().ListBox1.Count(), 10);
    // URLList2 removes the selected rows from the analysis list, leaving 2.jpg, and the count
    // label follows.
    Trigger("URLList2");
    QCOMPARE(Lines(w_->lists().ListBox3), std::vector<std::string>{"http://h/2.jpg"});
    QCOMPARE(Label("StaticText3")->text(), QStringLiteral("1"));
    // N3 leaves row 0 selected and puts its line, ending in \n, on the clipboard.
    Trigger("N3");
    QVERIFY(Find<QListView>("ListBox3")
                ->selectionModel()
                ->isSelected(Find<QListView>("ListBox3")->model()->index(0, 0)));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://h/2.jpg\n"));

    // After the question, ListBox1 is emptied.
    Trigger("N8");  // asks first; the seam answers Yes
    QCOMPARE(messages_.back().text, QStringLiteral("総てを削除しますか？"));
    QCOMPARE(w_->lists().ListBox1.Count(), 0);
  }

  void addressFieldPasteAndDelete() {
    Find<QLineEdit>("Edit1")->setText(QStringLiteral("old"));
    QApplication::clipboard()->setText(QStringLiteral("http://h/page.html"));
    // Edit5 replaces the text of Edit1 with the clipboard text.
    Trigger("Edit5");
    QCOMPARE(Find<QLineEdit>("Edit1")->text(), QStringLiteral("http://h/page.html"));
    QApplication::clipboard()->setText(QStringLiteral("HTTP://h/page.html"));
    Trigger("Edit5");  // capitals refused, the field emptied
    QCOMPARE(messages_.back().text, QStringLiteral("http://が有りません"));
    QCOMPARE(messages_.back().caption, QStringLiteral("確認"));
    QVERIFY(Find<QLineEdit>("Edit1")->text().isEmpty());
    Find<QLineEdit>("Edit1")->setText(QStringLiteral("http://x/"));
    Trigger("Delete2");
    QVERIFY(Find<QLineEdit>("Edit1")->text().isEmpty());
  }

  // A forbidden-list file that cannot be read whole is named with the reason
  // and kept as it is (a close does not write it) until the user changes the
  // list; a NUL ends only its own line; UTF-16 reads and is written back as
  // the program writes.
  void settingsAndForbiddenFilesAreNeverLostSilently() {
    // The path is read while the window still exists, because resetting w_ destroys the window
    // along with its hensu().
    const std::string path = crawl::ForbiddenListPath(w_->hensu().SystemDir);
    w_.reset();
    dir_->Write("config/tramo/systemUnLink.ini", "");
    ::truncate(path.c_str(), (64 << 20) + 1);                      // over the read cap
    dir_->Write("config/tramo/system/Tramo.ini", "not settings");  // and the settings refused too
    messages_.clear();
    // Constructing the window reports both files, settings first and then the forbidden list with
    // its path and reason.
    w_ = std::make_unique<TFormCrt>();
    QCOMPARE(messages_.size(), size_t{2});
    QVERIFY(messages_[0].text.contains(QStringLiteral("Tramo.ini")));
    QVERIFY(messages_[1].text.contains(QString::fromStdString(path)));
    QVERIFY(messages_[1].text.contains(QStringLiteral("file is larger than")));
    // Closing must not overwrite the unread file: its size is still 67108865.
    QVERIFY(w_->close());
    struct stat info {};
    QCOMPARE(::stat(path.c_str(), &info), 0);
    QCOMPARE(static_cast<long long>(info.st_size), (64LL << 20) + 1);
    w_ = std::make_unique<TFormCrt>();
    QApplication::clipboard()->setText(QStringLiteral("http://x/"));
    // Pasting is a change made by the user, so the file is rewritten with just the new line.
    Trigger("Paste2");  // the user's own choice now
    QCOMPARE(dir_->Read("config/tramo/systemUnLink.ini"), std::string("http://x/\r\n"));

    w_.reset();
    dir_->Write("config/tramo/systemUnLink.ini", std::string("http://a/\0x\r\nhttp://b/\r\n", 24));
    messages_.clear();
    w_ = std::make_unique<TFormCrt>();
    QVERIFY(messages_.empty());
    QVERIFY(w_->close());
    QCOMPARE(dir_->Read("config/tramo/systemUnLink.ini"),
             std::string("http://a/\r\nhttp://b/\r\n"));

    w_.reset();
    // A UTF-16LE file with a byte-order mark, holding "ht", CRLF and "z"; on close it is written
    // back as 8-bit text with CRLF.
    dir_->Write("config/tramo/systemUnLink.ini", std::string("\xff\xfeh\0t\0\r\0\n\0z\0", 12));
    w_ = std::make_unique<TFormCrt>();
    QCOMPARE(Lines(w_->lists().ListBox2), (std::vector<std::string>{"ht", "z"}));
    QVERIFY(w_->close());
    QCOMPARE(dir_->Read("config/tramo/systemUnLink.ini"), std::string("ht\r\nz\r\n"));
  }

  // The exports of the analysis list and the URL list, with each address's
  // referring page; the analysis list shows that page as a line's tooltip.
  void exportsAndReferringPageTooltip() {
    crawl::CrawlState& lists = w_->lists();
    lists.ListBox3.Add("http://h/a.jpg");
    lists.ListBox3.Add("http://h/b.jpg");
    // Gives a.jpg the referring page index.html at level 1; b.jpg gets no record.
    lists.Referrers.Record("http://h/a.jpg", "http://h/index.html", 1, lists.ListBox3, 20000);
    lists.ListBox1.Add("http://h/a.jpg");
    auto* analysis = Find<QListView>("ListBox3");
    QCOMPARE(analysis->model()->data(analysis->model()->index(0, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("参照元: http://h/index.html"));
    // A line with no referring page has no tooltip at all, not an empty one.
    QVERIFY(!analysis->model()->data(analysis->model()->index(1, 0), Qt::ToolTipRole).isValid());

    // The three exports below each take the next file in turn: the TSV, the aria2 file, and a path
    // in a folder that does not exist for curl.
    chosenFiles_ = {Path("list.tsv"), Path("edit.aria2"), Path("no/such/folder/x")};
    Trigger("ListBox3ExportTsv");
    QCOMPARE(LastFileDialogTitleForTests(), QStringLiteral("TSV の書き出し"));
    // A line with no referring page gets empty referer and level fields.
    QCOMPARE(dir_->Read("list.tsv"),
             std::string("address\treferer\tlevel\nhttp://h/a.jpg\thttp://h/index.html\t1\n"
                         "http://h/b.jpg\t\t\n"));
    // This line is no address, so the aria2 export leaves it out and its message counts 1 line.
    lists.ListBox1.Add("  dir=/tmp/x");
    messages_.clear();
    Trigger("ListBox1ExportAria2");
    QCOMPARE(LastFileDialogTitleForTests(), QStringLiteral("aria2 入力ファイルの書き出し"));
    // Each address is followed by an indented referer line, taken from the record made for a.jpg.
    QCOMPARE(dir_->Read("edit.aria2"),
             std::string("http://h/a.jpg\n  referer=http://h/index.html\n"));
    QCOMPARE(messages_.size(), size_t{1});  // the line that is no address was left out
    QVERIFY(messages_[0].text.contains(QStringLiteral("1 行")));
    messages_.clear();
    Trigger("ListBox1ExportCurl");
    QCOMPARE(LastFileDialogTitleForTests(), QStringLiteral("curl 設定ファイルの書き出し"));
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].text.contains(QStringLiteral("を作成できません")));

    // RunFlag is set directly so that the analysis list's command sees a crawl running; no dialog
    // opens and during.tsv is never written.
    w_->hensu().RunFlag = 1;  // the analysis list's commands wait for the crawl
    chosenFiles_ = {Path("during.tsv")};
    Trigger("ListBox3ExportTsv");
    w_->hensu().RunFlag = 0;
    QCOMPARE(messages_.back().text, QStringLiteral("　解析中にこの機能は使用できません。"));
    QVERIFY(!QFile::exists(Path("during.tsv")));
  }

  // リンク確認: the table fills as the check goes; 失敗を削除 asks with the
  // count and removes the failed lines; コピー gives the table as TSV; the
  // analysis list's command waits for the crawl.
  void linkCheckWindow() {
    const std::string image =
        "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\n";
    // a.jpg answers 200 as a 4-byte image, and b.jpg answers 404.
    testing::SiteServer site(
        "127.0.0.1", {{"/a.jpg", {{image}}}, {"/b.jpg", {{"HTTP/1.0 404 Not Found\r\n\r\n"}}}});
    const std::string a = site.base() + "/a.jpg", b = site.base() + "/b.jpg";
    Trigger("ListBox1Check");  // an empty list has nothing to check
    QCOMPARE(messages_.back().text, QStringLiteral("データがありません"));
    QVERIFY(w_->findChild<LinkCheckWindow*>(QStringLiteral("LinkCheckWindow")) == nullptr);
    w_->lists().ListBox1.Add(a);
    w_->lists().ListBox1.Add(b);
    Trigger("ListBox1Check");
    auto* window = w_->findChild<LinkCheckWindow*>(QStringLiteral("LinkCheckWindow"));
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    // The tester checks that the model's row signals stay consistent while the check fills the
    // table.
    QAbstractItemModelTester tester(&window->model());
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 20000);
    auto* table = window->findChild<QTableView*>(QStringLiteral("CheckTable"));
    QCOMPARE(table->model()->rowCount(), 2);
    // Shown in words; the copy keeps tramo-cli's.
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("正常"));
    QCOMPARE(table->model()->index(1, 1).data().toString(), QStringLiteral("404"));
    QCOMPARE(Label("CheckState")->text(), QStringLiteral("確認済み 2 / 2  （正常 1、失敗 1）"));
    window->CopyTable();
    // The copy keeps the numeric statuses 200 and 404, not the words shown; referer and level are
    // empty, and b.jpg has no type or size.
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromStdString("address\treferer\tlevel\tstatus\ttype\tsize\tfinal address\n" +
                                    a + "\t\t\t200\timage/jpeg\t4\t" + a + "\n" + b +
                                    "\t\t\t404\t\t\t" + b + "\n"));
    messages_.clear();
    w_->hensu().RunFlag = 1;  // no deletion while a crawl runs
    window->DeleteFailed();
    w_->hensu().RunFlag = 0;
    QCOMPARE(messages_.back().text, QStringLiteral("　解析中にこの機能は使用できません。"));
    QCOMPARE(w_->lists().ListBox1.Count(), 2);
    messages_.clear();
    // One question with the failed count; after it only b.jpg is gone.
    window->DeleteFailed();
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(messages_[0].text.contains(QStringLiteral("1 行")));
    QCOMPARE(Lines(w_->lists().ListBox1), std::vector<std::string>{a});
    QCOMPARE(Label("StaticText18")->text(), QStringLiteral("1"));
    // The counts follow the deletion; a second press finds nothing to ask about.
    QCOMPARE(Label("CheckState")->text(), QStringLiteral("確認済み 1 / 1  （正常 1、失敗 0）"));
    messages_.clear();
    // With no failed rows left, pressing again asks nothing.
    window->DeleteFailed();
    QVERIFY(messages_.empty());

    w_->hensu().RunFlag = 1;
    Trigger("ListBox3Check");
    w_->hensu().RunFlag = 0;
    QCOMPARE(messages_.back().text, QStringLiteral("　解析中にこの機能は使用できません。"));
  }

  // A second リンク確認 while one runs ends the first and checks in full;
  // a check closed half-way leaves its unasked rows 未確認, which 失敗を削除
  // never deletes.
  void secondCheckAndCancelledRows() {
    const std::string image =
        "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\n";
    std::map<std::string, std::vector<testing::SiteServer::Reply>> site;
    // 20 images, each answered after 150 ms, so the first check is still running when the second
    // one starts.
    for (int i = 0; i < 20; ++i)
      site["/" + std::to_string(i) + ".jpg"] = {{image, std::chrono::milliseconds(150)}};
    testing::SiteServer server("127.0.0.1", site);
    for (int i = 0; i < 20; ++i)
      w_->lists().ListBox1.Add(server.base() + "/" + std::to_string(i) + ".jpg");
    Trigger("ListBox1Check");
    // Three requests mean the first check is under way before it is replaced.
    server.WaitRequests(3);
    Trigger("ListBox1Check");
    auto* window = w_->findChild<LinkCheckWindow*>(QStringLiteral("LinkCheckWindow"));
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 20000);
    // All 20 are reported as fine, so the second check covered every line and not only the ones
    // the first left.
    QCOMPARE(window->model().counts().ok, size_t{20});
    messages_.clear();
    window->DeleteFailed();
    QVERIFY(messages_.empty());
    QCOMPARE(w_->lists().ListBox1.Count(), 20);

    Trigger("ListBox1Check");
    window = w_->findChild<LinkCheckWindow*>(QStringLiteral("LinkCheckWindow"));
    // Closes as soon as one row is checked, leaving the rest unasked.
    QTRY_VERIFY_WITH_TIMEOUT(window->model().counts().checked >= 1, 20000);
    window->close();
    const size_t checked = window->model().counts().checked;
    QVERIFY(checked < 20);
    QCOMPARE(window->model().counts().failed, size_t{0});
    // The unasked rows are counted as 未確認, 20 - checked of them, in the label and in the table.
    QVERIFY(Label("CheckState")->text().contains(QStringLiteral("未確認 %1").arg(20 - checked)));
    auto* table = window->findChild<QTableView*>(QStringLiteral("CheckTable"));
    int unasked = 0;
    for (int r = 0; r < table->model()->rowCount(); ++r)
      unasked += table->model()->index(r, 1).data().toString() == QStringLiteral("未確認") ? 1 : 0;
    QCOMPARE(unasked, static_cast<int>(20 - checked));
    messages_.clear();
    // 未確認 rows are not failures: nothing is asked and all 20 lines stay.
    window->DeleteFailed();
    QVERIFY(messages_.empty());
    QCOMPARE(w_->lists().ListBox1.Count(), 20);
  }

  // A crawl saved from the waiting list's menu, the window closed, a new
  // one opening the file and resuming: the run goes on from where it was.
  void sessionSavedClosedReopenedAndResumed() {
    // a.html links the image a.jpg and the page b.html; b.html is never fetched here, it only
    // waits in the next level's list.
    testing::SiteServer site("127.0.0.1",
                             {{"/a.html", {{testing::Ok("<img src=a.jpg><a href=b.html>")}}}});
    const std::string base = site.base();
    crawl::CrawlState& lists = w_->lists();
    lists.AnaList.Add(base + "/a.html");
    lists.ListBox3.Add(base + "/i.jpg");
    // Bytes that are not UTF-8 (\x82\xa0) check that the session file keeps lines as bytes.
    lists.ListBox1.Add("http://h/\x82\xa0 kept as bytes");
    lists.ListBox2.Add("private/");
    // The crawl is saved at level 1 of 2, so resuming has one more level to run.
    w_->hensu().LevelCount = 1;
    w_->hensu().MaxLevel = 2;
    chosenFiles_ = {Path("crawl.session")};
    Trigger("SessionSave");
    QVERIFY(w_->close());  // saves once more, and waits for the file
    // The file must begin with the header line and version.
    QCOMPARE(dir_->Read("crawl.session").rfind("Tramo session 1\n", 0), size_t{0});

    w_ = std::make_unique<TFormCrt>();
    // Emptied so that the forbidden line seen after opening can only come from the session file.
    w_->lists().ListBox2.Clear();  // the user's list is not the saved crawl's
    messages_.clear();
    chosenKinds_.clear();
    chosenFiles_ = {Path("crawl.session")};
    Trigger("SessionOpen");
    QCOMPARE(chosenKinds_, std::vector<FileDialog::Kind>{FileDialog::Kind::kOpenExisting});
    // Two messages in order: the notice about the 1 forbidden entry, then the question about
    // resuming, after which the run starts.
    QCOMPARE(messages_.size(), size_t{2});
    QVERIFY(messages_[0].text.contains(QStringLiteral("禁止リストが 1 件")));
    QCOMPARE(Lines(w_->lists().ListBox2), std::vector<std::string>{"private/"});
    QCOMPARE(messages_[1].text, QStringLiteral("保存された解析を再開しますか？"));
    QTRY_COMPARE_WITH_TIMEOUT(w_->hensu().RunFlag.load(), 0, 20000);
    // The resumed run fetched a.html: a.jpg joins i.jpg, the level moves on to 2, and b.html waits
    // for the next level.
    QCOMPARE(Lines(w_->lists().ListBox3),
             (std::vector<std::string>{base + "/a.jpg", base + "/i.jpg"}));
    QCOMPARE(Lines(w_->lists().ListBox1),
             std::vector<std::string>{"http://h/\x82\xa0 kept as bytes"});
    QCOMPARE(w_->hensu().LevelCount.load(), 2);
    QCOMPARE(Lines(w_->lists().AnserList), std::vector<std::string>{base + "/b.html"});

    // A damaged file is refused with one message, and the lists stay.
    dir_->Write("bad.session", "Tramo session 1\n");
    messages_.clear();
    chosenFiles_ = {Path("bad.session")};
    Trigger("SessionOpen");
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(
        messages_[0].text.contains(QStringLiteral("を開けません（ファイルが途中で切れています）")));
    QCOMPARE(w_->lists().ListBox3.Count(), 2);
  }

  void forbiddenListFollowsItsFile() {
    QApplication::clipboard()->setText(QStringLiteral("http://b/\n\nhttp://a/\n"));
    // Pasting writes the forbidden-list file at once; LoadForbiddenList returns an empty string on
    // success and the entries read back match the list.
    Trigger("Paste2");
    QCOMPARE(Lines(w_->lists().ListBox2), (std::vector<std::string>{"", "http://a/", "http://b/"}));
    std::vector<std::string> entries;
    QCOMPARE(crawl::LoadForbiddenList(w_->hensu().SystemDir, entries), std::string());
    QCOMPARE(entries, Lines(w_->lists().ListBox2));
    SelectRows(Find<QListView>("ListBox2"), {1});
    Find<QListView>("ListBox2")->setCurrentIndex(Find<QListView>("ListBox2")->model()->index(2, 0));
    SelectRows(Find<QListView>("ListBox2"), {1, 2});
    Trigger("Copy3");  // only the line with the caret
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://b/\n"));
    // Delete4 removes rows 1 and 2, and the file is rewritten to hold only the empty line.
    Trigger("Delete4");
    QCOMPARE(crawl::LoadForbiddenList(w_->hensu().SystemDir, entries), std::string());
    QCOMPARE(entries, std::vector<std::string>{""});
  }
};

}  // namespace tramo::ui

QTEST_MAIN(tramo::ui::ListCommandsTest)
#include "ListCommandsTest.moc"
