// SPDX-License-Identifier: MIT
// The list model over a SharedList, checked by Qt's own model tester while
// the list changes in every way it can.

#include <QAbstractItemModelTester>
#include <QtTest>

#include <random>

#include "crawl/SharedList.h"
#include "ui/SharedListModel.h"

namespace tramo::ui {

class SharedListModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Three thousand random edits run here: about six in ten add a line, three in ten delete a
  // random row when the list is not empty, and the rest clear the list or assign another one. The
  // tester checks the model's signals after each edit, and the row count must match the list at
  // every step.
  void followsEveryChange() {
    crawl::SharedList list;
    SharedListModel model(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // `other` gives Assign a fixed two-line source, so an assign replaces the whole list at once.
    crawl::SharedList other;
    other.Add("x");
    other.Add("y");
    // A fresh seed each run means each run tries a different sequence of edits.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int step = 0; step < 3000; ++step) {
      const unsigned op = random() % 10;
      if (op < 6) {
        list.Add("http://h/" + std::to_string(random() % 500) + ".jpg");
      } else if (op < 9 && list.Count() > 0) {
        list.Delete(static_cast<int>(random() % static_cast<unsigned>(list.Count())));
      } else if (random() % 2 == 0) {
        list.Clear();
      } else {
        list.Assign(other);
      }
      QCOMPARE(model.rowCount(), list.Count());
    }
    // Once the edits end, each row's text must equal the list's line at that row.
    for (int row = 0; row < list.Count(); ++row) {
      QCOMPARE(model.data(model.index(row)).toString().toStdString(), list.Line(row));
    }
  }

  void showsShiftJisAndUtf8() {
    crawl::SharedList list;
    SharedListModel model(list);
    list.Add("http://h/\xe3\x81\x82.jpg");  // UTF-8
    list.Add("http://h/\x82\xa0.jpg");      // the same letter in Shift_JIS
    // Both rows must show the same character, so the model has to decode each line on its own.
    QCOMPARE(model.data(model.index(0)).toString(), QStringLiteral("http://h/あ.jpg"));
    QCOMPARE(model.data(model.index(1)).toString(), QStringLiteral("http://h/あ.jpg"));
  }
};

}  // namespace tramo::ui

// The slots run under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(tramo::ui::SharedListModelTest)
#include "SharedListModelTest.moc"
