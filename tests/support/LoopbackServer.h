// SPDX-License-Identifier: MIT
#pragma once

// What every test server shares: a socket bound on a loopback address
// (port 0: the system chooses), and one thread that waits for it and for a
// stop, without a timed wake-up. A stream server is told of each accepted
// connection (it owns the descriptor); a datagram server that its socket can
// be read. A server calls StartServing() as the last step of its constructor
// and StopServing() as the first of its destructor, so the thread never sees
// it half made or half gone.

#include <string>
#include <thread>

namespace tramo::testing {

class LoopbackServer {
 public:
  enum class Kind { kStream, kDatagram };

  explicit LoopbackServer(Kind kind, std::string address = "127.0.0.1");
  virtual ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  const std::string& address() const { return address_; }
  int port() const { return port_; }

 protected:
  void StartServing();
  // Ends the thread (at once: it waits on the stop too). Idempotent.
  void StopServing();
  int socket() const { return fd_; }

  // A stream server's new connection, on the serving thread.
  virtual void Accepted(int /*connection*/) {}
  // A datagram server's socket can be read, on the serving thread.
  virtual void Readable() {}

 private:
  void Serve();

  Kind kind_;
  std::string address_;
  int fd_ = -1;
  int stopFd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tramo::testing
