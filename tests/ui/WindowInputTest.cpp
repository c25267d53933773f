// SPDX-License-Identifier: MIT
// The window as a user meets it with keys, the mouse and the clipboard:
// only the window's own key table acts, once per press; the line filter
// dialog is left only through its buttons; a pasted address stays on one
// line; copied lines keep their own encodings; the command labels light up
// under the pointer; a list edited during a search-delete keeps the edit;
// the added options persist; Qt's own buttons speak Japanese.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

#include "files/SettingsFile.h"
#include "ui/ClickLabel.h"
#include "ui/QtTranslation.h"
#include "ui/WindowTest.h"

namespace tramo::ui {

class WindowInputTest : public WindowTest {
  Q_OBJECT

  void Fill(crawl::SharedList& list, std::initializer_list<const char*> lines) {
    for (const char* line : lines) list.Add(line);
    list.Refresh();
  }
  void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
  }

 private slots:
  void init() {
    SetUpWindowTest();
    OpenWindow();
  }

  void cleanup() { TearDownWindowTest(); }

  // Escape and the window manager's close act as "戻　る": nothing is deleted.
  void filterDialogClosedAnyOtherWayIsGoBack() {
    for (int way = 0; way < 2; ++way) {
      w_->lists().ListBox1.Clear();
      Fill(w_->lists().ListBox1, {"http://h/photo.jpg", "http://h/a.jpg", "http://h/b.jpg"});
      filterAnswer_ = [way](TForm1& form) {
        form.RadioButton4->setChecked(true);
        form.Edit4->setText(QStringLiteral("photo"));
        form.RadioButton2->setChecked(true);  // keep it, delete the others
        form.show();                          // as the modal showing would
        if (way == 0) {
          QTest::keyClick(&form, Qt::Key_Escape);
        } else {
          form.close();
        }
      };
      w_->findChild<QAction*>(QStringLiteral("N11"))->trigger();
      QCOMPARE(w_->lists().ListBox1.Count(), 3);
    }
  }

  // Ctrl+C and Ctrl+Insert do nothing where the key table says nothing:
  // in the waiting and forbidden lists, and in the analysis list during a
  // crawl the menu's refusal stands. Ctrl+C in the editing list is the table's.
  void onlyTheKeyTableCopies() {
    Fill(w_->lists().AnaList, {"http://h/waiting.html"});
    Fill(w_->lists().ListBox2, {"http://h/forbidden/"});
    Fill(w_->lists().ListBox1, {"http://h/edit.jpg"});
    QApplication::clipboard()->setText(QStringLiteral("before"));
    for (const char* name : {"AnaList", "ListBox2"}) {
      auto* view = Find<QListView>(name);
      view->setCurrentIndex(view->model()->index(0, 0));
      Press(view, Qt::Key_C, Qt::ControlModifier);
      Press(view, Qt::Key_Insert, Qt::ControlModifier);
      QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }
    auto* edit = Find<QListView>("ListBox1");
    edit->setCurrentIndex(edit->model()->index(0, 0));
    edit->selectionModel()->select(edit->model()->index(0, 0), QItemSelectionModel::Select);
    Press(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://h/edit.jpg\n"));
  }

  // A held Ctrl+V pastes once: the repeats of a held key are not presses.
  void heldKeyActsOnce() {
    QApplication::clipboard()->setText(QStringLiteral("http://h/x.jpg\n"));
    auto* edit = Find<QListView>("ListBox1");
    Press(edit, Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i) Press(edit, Qt::Key_V, Qt::ControlModifier, true);
    QCOMPARE(w_->lists().ListBox1.Count(), 1);
  }

  // The URL field keeps only the first line of what is pasted, and has no
  // length limit.
  void pastedAddressStaysOnOneLine() {
    auto* field = Find<QLineEdit>("Edit1");
    QApplication::clipboard()->setText(QStringLiteral("http://h/page.html\n"));
    field->clear();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("http://h/page.html"));
    QApplication::clipboard()->setText(QStringLiteral("b\r\nsecond line\r\n"));
    field->setText(QStringLiteral("ac"));
    field->setCursorPosition(1);
    field->paste();
    QCOMPARE(field->text(), QStringLiteral("abc"));
    const QString longAddress = QStringLiteral("http://h/") + QString(40000, QLatin1Char('a'));
    QApplication::clipboard()->setText(longAddress);
    field->clear();
    field->paste();
    QCOMPARE(field->text(), longAddress);
  }

  // One Shift_JIS line among UTF-8 lines: each line is decoded by itself.
  void copiedLinesKeepTheirEncodings() {
    Fill(w_->lists().ListBox1, {"http://h/\xe7\x94\xbb\xe5\x83\x8f.jpg", "http://h/\x89\xe6.jpg"});
    auto* edit = Find<QListView>("ListBox1");
    edit->selectAll();
    w_->findChild<QAction*>(QStringLiteral("Copy2"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("http://h/画.jpg\nhttp://h/画像.jpg\n"));
  }

  // A command label lights up (bold, maroon) while the pointer is over it.
  void commandLabelLightsUpUnderThePointer() {
    auto* label = Find<ClickLabel>("Label2");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  }

  // During a crawl a double click anywhere in a list says so, empty space
  // included; without a length the progress bar's maximum is 0.
  void doubleClickOnEmptySpaceAndBarWithoutLength() {
    w_->hensu().RunFlag = 1;
    auto* view = Find<QListView>("AnaList");
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    w_->hensu().RunFlag = 0;
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].text, QStringLiteral("解析中は表示できません"));

    auto* bar = Find<QProgressBar>("ProgressBar1");
    w_->SetWorkerProgressMax(1, 500);
    QTRY_COMPARE(bar->maximum(), 500);
    w_->SetWorkerProgressMax(1, 0);
    QTRY_COMPARE(bar->maximum(), 0);
  }

  // Lines added and deleted while the search-delete yields stay so.
  void editsDuringSearchDeleteStay() {
    std::vector<std::string> lines;
    for (int i = 0; i < 200000; ++i) lines.push_back("http://h/keep" + std::to_string(i));
    for (int i = 0; i < 200000; ++i) lines.push_back("http://h/photo" + std::to_string(i));
    std::sort(lines.begin(), lines.end());
    w_->lists().ListBox1.AssignSorted(lines);
    filterAnswer_ = [this](TForm1& form) {
      form.RadioButton4->setChecked(true);
      form.Edit4->setText(QStringLiteral("photo"));
      form.RadioButton1->setChecked(true);  // delete matching lines
      form.SpeedButton1->click();
      // Runs when the pass first yields to events.
      QTimer::singleShot(0, this, [this] {
        w_->lists().ListBox1.Add("http://h/added-during-the-pass");
        w_->lists().ListBox1.Delete(w_->lists().ListBox1.Find("http://h/keep0"));
      });
    };
    w_->findChild<QAction*>(QStringLiteral("N11"))->trigger();
    crawl::SharedList& list = w_->lists().ListBox1;
    QVERIFY(list.Find("http://h/added-during-the-pass") >= 0);
    QCOMPARE(list.Find("http://h/keep0"), -1);
    QCOMPARE(list.Find("http://h/photo7"), -1);
    QCOMPARE(list.Count(), 200000);
  }

  // The three scope options and the CA file are on the option page and
  // persist in the settings file after the HTTPS line.
  void addedOptionsPersist() {
    Find<QCheckBox>("CheckBoxSameHost")->setChecked(true);
    Find<QCheckBox>("CheckBoxOnce")->setChecked(true);
    Find<QLineEdit>("EditCaFile")->setText(QStringLiteral("/etc/ssl/ca.pem"));
    QCOMPARE(w_->hensu().SameHost.load(), 1);
    QCOMPARE(w_->hensu().NoParent.load(), 0);
    QCOMPARE(w_->hensu().FetchOnce.load(), 1);
    QVERIFY(w_->close());
    w_ = std::make_unique<TFormCrt>();
    QVERIFY(Find<QCheckBox>("CheckBoxSameHost")->isChecked());
    QVERIFY(!Find<QCheckBox>("CheckBoxNoParent")->isChecked());
    QVERIFY(Find<QCheckBox>("CheckBoxOnce")->isChecked());
    QCOMPARE(Find<QLineEdit>("EditCaFile")->text(), QStringLiteral("/etc/ssl/ca.pem"));
    QCOMPARE(w_->hensu().Tls().caFile, std::string("/etc/ssl/ca.pem"));
  }

  // Qt's standard buttons read in Japanese once its translation is installed.
  void standardButtonsInJapanese() {
    QVERIFY(InstallQtTranslation());
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')),
             QStringLiteral("はい(Y)").remove(QLatin1Char('&')));
  }
};

}  // namespace tramo::ui

QTEST_MAIN(tramo::ui::WindowInputTest)
#include "WindowInputTest.moc"
