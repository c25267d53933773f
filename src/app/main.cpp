// SPDX-License-Identifier: MIT
// tramo: the window. Without a display it says so and runs tramo-cli with
// the same arguments.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/MainForm.h"
#include "ui/QtTranslation.h"

namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && platform[0] != '\0') return true;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && x[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

// tramo-cli beside this program.
std::string CliPath(const char* argv0) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
  const size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "tramo-cli";
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr, "tramo: no display; running tramo-cli instead\n");
    const std::string cli = CliPath(argv[0]);
    argv[0] = const_cast<char*>(cli.c_str());
    if (argc == 1) {
      static char help[] = "--help";
      char* args[] = {argv[0], help, nullptr};
      ::execv(cli.c_str(), args);
    } else {
      ::execv(cli.c_str(), argv);
    }
    std::perror("tramo: cannot start tramo-cli");
    return 1;
  }
  // A file-size limit makes a save fail with a message, keeping the old
  // file, instead of killing the window with half of one.
  ::signal(SIGXFSZ, SIG_IGN);
  // Ctrl-C, SIGTERM (a logout, say) and SIGHUP end the window as a close
  // does, without the question: settings, the forbidden list and the run's
  // session file are saved first. Blocked before any thread starts, so that
  // only this descriptor receives them.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&endSignals, signal);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  const int signalFd = ::signalfd(-1, &endSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  QApplication app(argc, argv);
  // The display name would be appended to every window caption; the
  // application title titles the program's own simple message boxes instead.
  QApplication::setApplicationName(QStringLiteral("tramo"));
  QApplication::setDesktopFileName(QStringLiteral("tramo"));
  tramo::ui::InstallQtTranslation();  // Qt's buttons in Japanese, like the rest
  tramo::ui::TFormCrt window;
  QSocketNotifier endNotifier(signalFd, QSocketNotifier::Read);
  QObject::connect(&endNotifier, &QSocketNotifier::activated, &window, [&window, signalFd] {
    signalfd_siginfo info{};
    (void)!::read(signalFd, &info, sizeof info);
    window.EndForSignal();
    QApplication::quit();
  });
  window.show();
  return QApplication::exec();
}
