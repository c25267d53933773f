// SPDX-License-Identifier: MIT
// The window, measured as a whole program (offscreen or under Xvfb):
//   tramo_window_bench startup          ms from TRAMO_BENCH_T0 (ns, steady
//                                       clock, set by the caller just before
//                                       starting it) to the window shown
//   tramo_window_bench crawl URL DEPTH  a crawl started from the window:
//                                       wall ms, the event loop's longest
//                                       stall, peak RSS
//   tramo_window_bench lists DIR        the list commands over a 20,001-line
//                                       analysis list: search-delete, copy
//                                       all, paste, open and save, in ms

#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/ListFile.h"
#include "ui/FileDialogs.h"
#include "ui/LinkCheckWindow.h"
#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"
#include "ui/PicUp.h"
#include "ui/QtUiThread.h"

namespace {

// Runs `command` and prints how long it took and the longest the event loop
// went without a turn meanwhile (a pass hands control back every 20 ms).
template <typename Command>
void Timed(const char* name, Command command) {
  QElapsedTimer clock;
  clock.start();
  command();
  std::printf("%-34s %7.1f ms\n", name, static_cast<double>(clock.nsecsElapsed()) / 1e6);
}

int ListCommands(tramo::ui::TFormCrt& window, const std::string& dir) {
  using namespace tramo;
  crawl::SharedList& analysis = window.lists().ListBox3;
  const auto fill = [&] {
    std::vector<std::string> lines;
    for (int i = 0; i < 20001; ++i)
      lines.push_back("http://site.example/pictures/p" + std::to_string(100000 + i) + ".jpg");
    analysis.AssignSorted(std::move(lines));
  };
  const auto trigger = [&](const char* name) {
    window.findChild<QAction*>(QString::fromLatin1(name))->trigger();
  };
  fill();
  ui::SetLineFilterAnswererForTests([](ui::TForm1& form) {
    form.RadioButton4->setChecked(true);
    form.Edit4->setText(QStringLiteral("5.jpg"));
    form.RadioButton1->setChecked(true);
    form.SpeedButton1->click();
  });
  Timed("search-delete of 20,001 lines", [&] { window.Label6Click(); });
  std::printf("  (%d lines left)\n", analysis.Count());
  fill();
  Timed("copy all of 20,001 lines", [&] { trigger("N3"); });
  Timed("paste of 20,001 lines", [&] { trigger("Paste1"); });
  const QString file = QString::fromStdString(dir + "/list.Txt");
  ui::SetFileChooserForTests([&](ui::FileDialog::Kind, const QString&) { return file; });
  Timed("save of 20,001 lines", [&] { trigger("SaveAs1"); });
  Timed("open of 20,001 lines", [&] { trigger("Open2"); });
  std::printf("  (%d lines in the editing list)\n", window.lists().ListBox1.Count());
  return 0;
}

}  // namespace

// The check of a list's addresses from the window: its wall time, and, when
// `shots` names a folder, the check window as a picture while it runs and
// when it is done (for the README).
int CheckList(tramo::ui::TFormCrt& window, const std::string& listFile, const std::string& shots) {
  std::vector<std::string> lines;
  if (!tramo::crawl::ReadListFile(listFile, lines).empty()) return 2;
  for (const std::string& line : lines) window.lists().ListBox1.Add(line);
  QElapsedTimer clock;
  clock.start();
  window.findChild<QAction*>(QStringLiteral("ListBox1Check"))->trigger();
  auto* check = window.findChild<tramo::ui::LinkCheckWindow*>(QStringLiteral("LinkCheckWindow"));
  if (check == nullptr) return 2;
  bool runningShot = shots.empty();
  QTimer ticker;
  ticker.setInterval(5);
  // The longest stretch in which the window's thread did not come back to
  // its event loop: what a user feels as a window that does not answer.
  QElapsedTimer sinceTick;
  sinceTick.start();
  qint64 longestBusy = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestBusy = std::max(longestBusy, sinceTick.restart() - 5);
    auto* progress = check->findChild<QProgressBar*>(QStringLiteral("CheckProgress"));
    if (!runningShot && progress->value() * 3 >= progress->maximum()) {
      check->grab().save(QString::fromStdString(shots + "/check-running.png"));
      runningShot = true;
    }
    if (!check->Running()) QCoreApplication::exit(0);
  });
  ticker.start();
  QApplication::exec();
  const qint64 ms = clock.elapsed();
  if (!shots.empty()) {
    check->grab().save(QString::fromStdString(shots + "/check-done.png"));
    // A second check of the same list: it runs in full, nothing cancelled.
    window.findChild<QAction*>(QStringLiteral("ListBox1Check"))->trigger();
    check = window.findChild<tramo::ui::LinkCheckWindow*>(QStringLiteral("LinkCheckWindow"));
    QApplication::exec();
    check->grab().save(QString::fromStdString(shots + "/check-second.png"));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "check of %zu addresses: wall %lld ms  longest busy stretch %lld ms  peak RSS %.1f MB\n",
      lines.size(), static_cast<long long>(ms), static_cast<long long>(longestBusy),
      static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}

// The window with lines in its list panes, saved as a picture: letters
// with descenders, kanji and kana, for a look at how a row fits its text.
int ListShot(tramo::ui::TFormCrt& window, const std::string& file) {
  for (const char* line :
       {"http://example.test/gallery/jpg/gyoza-pizza.jpg",
        "http://example.test/pages/typography.html",
        "http://example.test/\xe7\x94\xbb\xe5\x83\x8f/\xe3\x82\xae\xe3\x83\xa3\xe3\x83\xa9"
        "\xe3\x83\xaa\xe3\x83\xbc.html",
        "http://example.test/query?page=jpg&q=yqpj"}) {
    window.lists().AnaList.Add(line);
    window.lists().AnserList.Add(line);
  }
  window.lists().AnaList.Refresh();
  window.lists().AnserList.Refresh();
  QApplication::processEvents();
  if (!window.grab().save(QString::fromStdString(file))) return 1;
  // The option page beside it, with the added options' boxes.
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  if (pages == nullptr) return 1;
  pages->setCurrentIndex(pages->count() - 2);
  QApplication::processEvents();
  return window.grab().save(QString::fromStdString(file + ".options.png")) ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: %s startup | crawl URL DEPTH | lists DIR | check LISTFILE [SHOTDIR] | shot PNG\n",
        argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  QApplication app(argc, argv);
  tramo::ui::SetMessageAnswererForTests([](const QString&, const QString&) { return true; });
  tramo::ui::TFormCrt window;
  window.show();
  QApplication::processEvents();

  if (mode == "startup") {
    const char* t0 = std::getenv("TRAMO_BENCH_T0");
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    if (t0 != nullptr) std::printf("%.1f\n", static_cast<double>(now - std::atoll(t0)) / 1e6);
    return 0;
  }
  if (mode == "lists" && argc >= 3) return ListCommands(window, argv[2]);
  if (mode == "shot" && argc >= 3) return ListShot(window, argv[2]);
  if (mode == "check" && argc >= 3) return CheckList(window, argv[2], argc >= 4 ? argv[3] : "");
  if (mode != "crawl" || argc < 4) return 2;
  window.findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(std::atoi(argv[3]));
  window.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QString::fromUtf8(argv[2]));
  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  qint64 longestStall = 0;
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestStall = std::max(longestStall, sinceTick.elapsed());
    sinceTick.restart();
    if (window.hensu().RunFlag == 0) QCoreApplication::exit(0);  // quit() would ask to close
  });
  clock.start();
  sinceTick.start();
  window.Label2Click();
  ticker.start();
  QApplication::exec();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto& ui = window.uiThread();
  const int64_t pages = std::max<int64_t>(window.pagesFinished(), 1);
  std::printf(
      "wall %lld ms  longest UI stall %lld ms  longest UI task %.1f ms  waiting calls per page "
      "%.2f  peak RSS %.1f MB  list %d lines\n",
      static_cast<long long>(clock.elapsed()), static_cast<long long>(longestStall),
      std::chrono::duration<double, std::milli>(ui.LongestTask()).count(),
      static_cast<double>(ui.WaitedCalls()) / static_cast<double>(pages),
      static_cast<double>(usage.ru_maxrss) / 1024, window.lists().ListBox3.Count());
  return 0;
}
