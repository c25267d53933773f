// SPDX-License-Identifier: MIT
// The window, measured as a whole program (offscreen or under Xvfb):
//   tramo_window_bench startup          ms from TRAMO_BENCH_T0 (ns, steady
//                                       clock, set by the caller just before
//                                       starting it) to the window shown
//   tramo_window_bench crawl URL DEPTH  a crawl started from the window:
//                                       wall ms, the event loop's longest
//                                       stall, peak RSS

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/MainForm.h"
#include "ui/MessageBoxes.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s startup | crawl URL DEPTH\n", argv[0]);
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
  if (mode != "crawl" || argc < 4) return 2;
  window.findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(std::atoi(argv[3]));
  window.Edit1->setText(QString::fromUtf8(argv[2]));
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
  std::printf("wall %lld ms  longest UI stall %lld ms  peak RSS %.1f MB  list %d lines\n",
              static_cast<long long>(clock.elapsed()), static_cast<long long>(longestStall),
              static_cast<double>(usage.ru_maxrss) / 1024, window.lists().ListBox3.Count());
  return 0;
}
