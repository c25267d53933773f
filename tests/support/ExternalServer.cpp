// SPDX-License-Identifier: MIT
#include "support/ExternalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn so each child gets the test's own environment.
extern char** environ;

namespace tramo::testing {

namespace {
// True only when a TCP connect to the loopback port succeeds; the probe socket is closed either
// way.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

// Binding port 0 lets the system choose a port, and getsockname reads back which one. The socket
// is closed before returning, so the port is free for the server that binds it next.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Directories are tried in this order, and the first executable match wins.
std::string FindProgram(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<void(pid_t)>& started) {
  // Both pipes are close-on-exec, so the child does not keep the read ends. The dup2 copies onto
  // descriptors 1 and 2 do not carry that flag, so the child keeps those.
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (auto& arg : copy) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The parent closes its write ends right after spawning, so each read end reports end of file
  // once the child's copies are gone.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  if (started) started(pid);
  ProgramResult result;
  // Both pipes are polled together, so a child that fills one pipe while the other is being read
  // never blocks forever.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    ::poll(fds, 2, -1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a read error stops watching that pipe; the loop ends when both are closed.
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit gives its status; a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ExternalServer::ExternalServer(std::vector<std::string> argv, int port) : port_(port) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  // No file actions, so the server writes to the test's own output.
  if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  // Waits for another process, not a thread of ours: ask its port until it answers.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port)) {
    int status = 0;
    // WNOHANG only checks whether the program has already ended, without blocking.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error(argv[0] + " ended before listening");
    }
    if (std::chrono::steady_clock::now() > give_up)
      throw std::runtime_error(argv[0] + " does not listen");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A pid of 0 or below means no process to stop.
ExternalServer::~ExternalServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

// dir_ is declared before server_, so the folder is made before the proxy starts and removed only
// after it has been stopped.
TinyProxy::TinyProxy() {
  const int port = FreePort();
  std::string config = "Port " + std::to_string(port) +
                       "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 20\n"
                       "LogLevel Critical\nLogFile \"" +
                       dir_.path() + "/tinyproxy.log\"\n";
  // When the tests run as root, the proxy is given an unprivileged user and group.
  if (::geteuid() == 0) config += "User nobody\nGroup nogroup\n";
  dir_.Write("tinyproxy.conf", config);
  const std::string program = FindProgram("tinyproxy");
  if (program.empty()) throw std::runtime_error("tinyproxy is not installed");
  server_ = std::make_unique<ExternalServer>(
      std::vector<std::string>{program, "-d", "-c", dir_.path() + "/tinyproxy.conf"}, port);
}

// With a certificate, both listen lines get the " ssl" suffix and the certificate lines join the
// server block.
Nginx::Nginx(const std::string& root, const std::string& extraServerLines,
             const std::string& certificate, const std::string& key) {
  const std::string tls = certificate.empty() ? "" : " ssl";
  std::string tlsLines;
  if (!certificate.empty()) {
    tlsLines = "    ssl_certificate " + certificate + ";\n    ssl_certificate_key " + key +
               ";\n    ssl_session_cache shared:tramo:1m;\n";
  }
  const int port = FreePort();
  const std::string d = dir_.path();
  std::string config = "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + d +
                       "/nginx.pid;\nerror_log " + d + "/error.log;\n";
  // As root, nginx is told to keep running its worker as root.
  if (::geteuid() == 0) config += "user root;\n";
  config +=
      "events { worker_connections 256; }\nhttp {\n"
      "  log_format tramo '\"$request\" $status \"$http_via\" $connection';\n  access_log " +
      d + "/access.log tramo;\n  client_body_temp_path " + d + "/body;\n  proxy_temp_path " + d +
      "/proxy;\n  fastcgi_temp_path " + d + "/fastcgi;\n  uwsgi_temp_path " + d +
      "/uwsgi;\n  scgi_temp_path " + d +
      "/scgi;\n  types { text/html html htm; image/jpeg jpg; image/gif gif; }\n"
      "  server {\n    listen 127.0.0.1:" +
      std::to_string(port) + tls + ";\n    listen 127.0.0.2:" + std::to_string(port) + tls +
      ";\n    root " + root + ";\n    error_page 404 /404.html;\n" + tlsLines + extraServerLines +
      "  }\n}\n";
  dir_.Write("nginx.conf", config);
  const std::string program = FindProgram("nginx");
  if (program.empty()) throw std::runtime_error("nginx is not installed");
  server_ = std::make_unique<ExternalServer>(
      std::vector<std::string>{program, "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"},
      port);
}

// The whole file is reread on each try. With atLeast 0 the first read is returned at once; at the
// deadline the lines found so far are returned, however few.
std::vector<std::string> Nginx::AccessLog(size_t atLeast) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::ifstream in(dir_.path() + "/access.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= atLeast || std::chrono::steady_clock::now() >= deadline) return lines;
    // Another process's file: nothing to wait on but the file itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tramo::testing
