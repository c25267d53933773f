// SPDX-License-Identifier: MIT
#include "support/SiteServer.h"

#include <cstdio>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tramo::testing {

// An HTTP/1.0 status line, an empty header, then the body as given.
std::string Ok(const std::string& body) { return "HTTP/1.0 200 OK\r\n\r\n" + body; }

SiteServer::SiteServer(const std::string& address, std::map<std::string, std::vector<Reply>> site)
    : LoopbackServer(Kind::kStream, address), site_(std::move(site)) {
  StartServing();
}

// stop_ is set and announced first, so every Pause and every request read sees it and ends. The
// serving thread is then stopped before connections_ is joined, as that thread is the one that
// appends to it.
SiteServer::~SiteServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  StopServing();
  for (std::thread& connection : connections_) connection.join();
}

std::vector<SiteServer::Request> SiteServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void SiteServer::WaitRequests(size_t count) {
  std::unique_lock lock(mutex_);
  // A deadline, so a test whose requests never come fails instead of hanging.
  if (!stopping_.wait_for(lock, std::chrono::seconds(30),
                          [&] { return stop_ || requests_.size() >= count; })) {
    std::fprintf(stderr, "SiteServer: %zu requests after 30 s, %zu awaited\n", requests_.size(),
                 count);
  }
}

int SiteServer::maxOpen() {
  std::lock_guard lock(mutex_);
  return maxOpen_;
}

// True when the whole delay passed; false as soon as stop_ is set.
bool SiteServer::Pause(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, delay, [this] { return stop_; });
}

// open_ counts live connections, and maxOpen_ keeps the highest count reached.
void SiteServer::Accepted(int fd) {
  {
    std::lock_guard lock(mutex_);
    maxOpen_ = std::max(maxOpen_, ++open_);
  }
  connections_.emplace_back([this, fd] { Answer(fd); });
}

void SiteServer::Answer(int fd) {
  std::string request;
  char buffer[4096];
  // Reading goes on until the blank line ending the header. Each 100 ms poll timeout checks stop_,
  // so a silent client cannot block the destructor.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 100) == 0) {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      continue;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  // "GET /a HTTP/1.0" gives "/a"; a request without two spaces gives an empty path, which gets a
  // 404 unless the site lists "".
  const size_t space = request.find(' ');
  const size_t end = space == std::string::npos ? std::string::npos : request.find(' ', space + 1);
  const std::string path =
      end == std::string::npos ? std::string() : request.substr(space + 1, end - space - 1);
  Reply reply{"HTTP/1.0 404 Not Found\r\n\r\n"};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({path, Clock::now(), request});
    stopping_.notify_all();
    // Each path counts its own requests. With replies {A, B}, the first request gets A, the second
    // B, and every later one B again.
    if (const auto found = site_.find(path); found != site_.end() && !found->second.empty()) {
      const size_t n = served_[path]++;
      reply = found->second[std::min(n, found->second.size() - 1)];
    }
  }
  // Each "{base}" is replaced by the server's base URL.
  for (size_t at = reply.bytes.find("{base}"); at != std::string::npos;
       at = reply.bytes.find("{base}", at)) {
    reply.bytes.replace(at, 6, base());
  }
  if (reply.closeAtOnce) {
    // nothing at all
  } else if (reply.bytes.empty()) {
    // An empty reply holds the connection open, sending nothing, until the server stops.
    Pause(std::chrono::hours(1));  // silent until stopped
  } else if (Pause(reply.delay)) {
    size_t sent = 0;
    while (sent < reply.bytes.size()) {
      const ssize_t n =
          ::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  std::lock_guard lock(mutex_);
  --open_;
}

}  // namespace tramo::testing
