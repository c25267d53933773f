// SPDX-License-Identifier: MIT
#include "support/NameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tramo::testing {

NameServer::NameServer(Mode mode, std::string address) : mode_(mode), answer_(std::move(address)) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    throw std::runtime_error("name server: cannot bind");
  }
  port_ = ntohs(local.sin_port);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { Serve(); });
}

NameServer::~NameServer() {
  const uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  thread_.join();
  ::close(fd_);
  ::close(stopFd_);
}

void NameServer::WaitQueries(int count) const {
  int seen = queries_.load();
  while (seen < count) {
    queries_.wait(seen);
    seen = queries_.load();
  }
}

void NameServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    unsigned char query[1500];
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    const ssize_t n =
        ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (n < 12) continue;
    queries_.fetch_add(1);
    queries_.notify_all();
    std::string reply;
    switch (mode_) {
      case Mode::kSilent:
        continue;
      case Mode::kGarbage:
        reply.assign(reinterpret_cast<const char*>(query), 2);  // the query's id, then noise
        reply += std::string("\xff\xff\x00\x01garbage\x00\x7f", 13);
        break;
      case Mode::kTruncated:
        reply.assign(reinterpret_cast<const char*>(query), static_cast<size_t>(n));
        reply[2] = static_cast<char>(0x80 | 0x02);  // a response, truncated (TC)
        reply.resize(n > 20 ? 20 : static_cast<size_t>(n));
        break;
      case Mode::kNotFound:
        reply.assign(reinterpret_cast<const char*>(query), static_cast<size_t>(n));
        reply[2] = static_cast<char>(0x81);
        reply[3] = static_cast<char>(0x83);  // NXDOMAIN
        reply[6] = reply[7] = reply[8] = reply[9] = reply[10] = reply[11] = 0;
        break;
      case Mode::kAnswer: {
        // The query with the answer bit and one A record pointing at the name.
        reply.assign(reinterpret_cast<const char*>(query), static_cast<size_t>(n));
        reply[2] = static_cast<char>(0x81);
        reply[3] = static_cast<char>(0x80);
        reply[6] = 0;
        reply[7] = 1;  // one answer
        reply[8] = reply[9] = reply[10] = reply[11] = 0;
        in_addr address{};
        ::inet_aton(answer_.c_str(), &address);
        reply += std::string("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04", 12);
        reply.append(reinterpret_cast<const char*>(&address.s_addr), 4);
        break;
      }
    }
    ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
  }
}

NameServerOverride::NameServerOverride(const std::string& address) {
  ::setenv("TRAMO_NAME_SERVER", address.c_str(), 1);
}

NameServerOverride::~NameServerOverride() { ::unsetenv("TRAMO_NAME_SERVER"); }

}  // namespace tramo::testing
