// SPDX-License-Identifier: MIT
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tramo::testing {

// The port stays 0 in `bound`, so bind lets the system choose, and getsockname reads the choice
// back.
LoopbackServer::LoopbackServer(Kind kind, std::string address)
    : kind_(kind), address_(std::move(address)) {
  fd_ = ::socket(AF_INET, (kind == Kind::kStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  socklen_t length = sizeof bound;
  const int one = 1;
  // SO_REUSEADDR is set only for stream sockets.
  if (kind == Kind::kStream) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The checks run in order and stop at the first failure; the socket is closed before throwing.
  if (fd_ < 0 || ::inet_pton(AF_INET, address_.c_str(), &bound.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
      (kind == Kind::kStream && ::listen(fd_, 64) != 0) ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("test server: cannot listen on " + address_);
  }
  port_ = ntohs(bound.sin_port);
  // The eventfd is what StopServing writes to, waking the serving thread's poll.
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stopFd_ < 0) {
    ::close(fd_);
    throw std::runtime_error("test server: no eventfd");
  }
}

LoopbackServer::~LoopbackServer() {
  StopServing();
  ::close(fd_);
  ::close(stopFd_);
}

void LoopbackServer::StartServing() {
  thread_ = std::thread([this] { Serve(); });
}

// Once joined, the thread is no longer joinable, so a second call returns at once.
void LoopbackServer::StopServing() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  thread_.join();
}

// poll has no timeout; it wakes only for the socket or for the stop.
void LoopbackServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A pending stop wins over a ready socket.
    if (fds[1].revents != 0) return;
    if (kind_ == Kind::kDatagram) {
      // Readable must read the datagram, or poll reports the socket ready again at once.
      Readable();
      continue;
    }
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) Accepted(connection);
  }
}

}  // namespace tramo::testing
