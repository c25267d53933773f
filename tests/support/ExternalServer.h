// SPDX-License-Identifier: MIT
#pragma once

// A Debian server program (nginx, tinyproxy) started by a test on
// 127.0.0.1 with its own configuration in a private temporary folder, and
// stopped (SIGTERM, then waited for) when the object goes away.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace tramo::testing {

// A fresh folder under $TMPDIR, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  void Write(const std::string& relative, const std::string& content) const;

 private:
  std::string path_;
};

class ExternalServer {
 public:
  // Starts `argv`; returns once something accepts connections on `port`,
  // or throws when the program ends first or does not listen within 10 s.
  ExternalServer(std::vector<std::string> argv, int port);
  ~ExternalServer();
  ExternalServer(const ExternalServer&) = delete;
  ExternalServer& operator=(const ExternalServer&) = delete;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_;
};

// The full path of a program, or empty when it is not installed.
std::string FindProgram(const std::string& name);
// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();

// tinyproxy on a free port, allowing 127.0.0.1.
class TinyProxy {
 public:
  TinyProxy();
  int port() const { return server_->port(); }

 private:
  TempDir dir_;
  std::unique_ptr<ExternalServer> server_;
};

}  // namespace tramo::testing
