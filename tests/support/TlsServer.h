// SPDX-License-Identifier: MIT
#pragma once

// A TLS server on 127.0.0.1 (port 0, ready once constructed) for tests of
// how a peer ends a connection: for each connection it completes the
// handshake with the given certificate, reads the request, sends `reply`
// and then ends as told: with a close_notify, by closing the socket without
// one, or by resetting it. Connections are served one after the other on one
// thread; the destructor stops it.

#include <string>
#include <thread>

namespace tramo::testing {

class TlsServer {
 public:
  enum class End { kCloseNotify, kCloseWithoutNotify, kReset };

  TlsServer(const std::string& certificateFile, const std::string& keyFile, std::string reply,
            End end);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;
  int port() const { return port_; }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve();
  void ServeOne(int fd);

  std::string reply_;
  End end_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tramo::testing
