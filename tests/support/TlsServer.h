// SPDX-License-Identifier: MIT
#pragma once

// A TLS server on 127.0.0.1 (port 0, ready once constructed) for tests of
// how a peer ends a connection and what a client sends over TLS: for each
// connection it completes the handshake with the given certificate, reads
// the request, sends the next reply (the last one again once they run out)
// and then ends as told: with a close_notify, by closing the socket without
// one, or by resetting it. It keeps every request, and counts connections
// whose handshake failed (a client speaking plain text, say). Connections are
// served one after the other on one thread; the destructor stops it.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackServer.h"

namespace tramo::testing {

class TlsServer final : public LoopbackServer {
 public:
  enum class End { kCloseNotify, kCloseWithoutNotify, kReset };

  TlsServer(const std::string& certificateFile, const std::string& keyFile, std::string reply,
            End end);
  TlsServer(const std::string& certificateFile, const std::string& keyFile,
            std::vector<std::string> replies, End end = End::kCloseNotify);
  ~TlsServer() override;
  std::string base() const { return "https://127.0.0.1:" + std::to_string(port()); }
  // The requests received over TLS so far, in order.
  std::vector<std::string> requests();
  // Connections whose TLS handshake failed.
  int failedHandshakes();

 private:
  void Accepted(int fd) override;
  void ServeOne(int fd);

  std::vector<std::string> replies_;
  End end_;
  std::mutex mutex_;
  std::vector<std::string> requests_;  // guarded by mutex_
  int failedHandshakes_ = 0;           // guarded by mutex_
  void* ctx_ = nullptr;                // SSL_CTX
};

}  // namespace tramo::testing
