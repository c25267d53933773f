// SPDX-License-Identifier: MIT
#pragma once

// A Debian server program (nginx, tinyproxy) started by a test on
// 127.0.0.1 with its own configuration in a private temporary folder, and
// stopped (SIGTERM, then waited for) when the object goes away.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tramo::testing {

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

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs a program to its end, with standard output and error captured.
// `started`, when given, receives the process id as soon as it runs.
ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::function<void(pid_t)>& started = {});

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

// nginx on a free port of 127.0.0.1 and of 127.0.0.2 (a second host for
// the crawl), serving `root`, with 404 answered by /404.html, its access log
// in its own folder, and `extraServerLines` added to the server block.
class Nginx {
 public:
  // With `certificate` and `key`, it speaks TLS on its port.
  explicit Nginx(const std::string& root, const std::string& extraServerLines = "",
                 const std::string& certificate = "", const std::string& key = "");
  int port() const { return server_->port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
  std::string tlsBase() const { return "https://127.0.0.1:" + std::to_string(port()); }
  std::string otherHostBase() const { return "http://127.0.0.2:" + std::to_string(port()); }
  // Lines of the access log so far: "request" status "via" connection (its
  // serial number: requests on one kept connection share it). nginx writes a
  // line just after it has answered, so a client may be done a moment
  // before its line is there: `atLeast` waits up to 5 s for that many.
  std::vector<std::string> AccessLog(size_t atLeast = 0) const;

 private:
  TempDir dir_;
  std::unique_ptr<ExternalServer> server_;
};

}  // namespace tramo::testing
