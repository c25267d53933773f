// SPDX-License-Identifier: MIT
#include "http/HostLookup.h"

#include <ares.h>
#include <netdb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tramo::http {

namespace {
bool LibraryReady() {
  // The static is set up once, and a failure is remembered, so every later lookup ends at once
  // with address 0.
  static const bool ready = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
  return ready;
}
}  // namespace

struct HostLookup::Channel {
  ares_channel channel = nullptr;
  ~Channel() {
    if (channel != nullptr) ares_destroy(channel);
  }
};

HostLookup::HostLookup(const std::string& name) : channel_(std::make_unique<Channel>()) {
  // A NUL would cut the name short when it is passed as a C string. An empty name or one with a
  // NUL ends as done, with no address.
  if (!LibraryReady() || name.empty() || name.find('\0') != std::string::npos) {
    done_ = true;
    return;
  }
  // An option mask of zero leaves every option at the library's defaults, taken from the system
  // configuration.
  ares_options options{};
  if (ares_init_options(&channel_->channel, &options, 0) != ARES_SUCCESS) {
    channel_->channel = nullptr;
    done_ = true;
    return;
  }
  if (const char* server = std::getenv("TRAMO_NAME_SERVER");
      server != nullptr && server[0] != '\0') {
    ares_set_servers_ports_csv(channel_->channel, server);
  }
  // The callback receives `this`, so the object must stay where it is while the query runs. It may
  // run inside this call, for example on an answer from the hosts file.
  ares_gethostbyname(
      channel_->channel, name.c_str(), AF_INET,
      [](void* arg, int status, int, hostent* host) {
        auto* self = static_cast<HostLookup*>(arg);
        // Done is set on every outcome, including a cancel from the destructor; on failure
        // address_ stays 0.
        self->done_ = true;
        if (status == ARES_SUCCESS && host != nullptr && host->h_addrtype == AF_INET &&
            host->h_length == 4 && host->h_addr_list != nullptr &&
            host->h_addr_list[0] != nullptr) {
          // The four bytes are copied as they are, so the address stays in network order.
          std::memcpy(&self->address_, host->h_addr_list[0], 4);
        }
      },
      this);
}

HostLookup::~HostLookup() {
  // Destroying the channel cancels the query, and its callback then runs
  // while this object still exists.
  channel_.reset();
}

int HostLookup::PollFds(pollfd* fds, int max) const {
  if (done_ || channel_->channel == nullptr) return 0;
  ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
  // The bitmask has a readable bit and a writable bit for each index of `sockets`.
  const int bits = ares_getsock(channel_->channel, sockets, ARES_GETSOCK_MAXNUM);
  int count = 0;
  // Sockets past `max` are not polled this round.
  for (int i = 0; i < ARES_GETSOCK_MAXNUM && count < max; ++i) {
    short events = 0;
    if (ARES_GETSOCK_READABLE(bits, i)) events |= POLLIN;
    if (ARES_GETSOCK_WRITABLE(bits, i)) events |= POLLOUT;
    if (events == 0) continue;
    fds[count++] = {sockets[i], events, 0};
  }
  return count;
}

int HostLookup::TimeoutMs() const {
  if (done_ || channel_->channel == nullptr) return -1;
  timeval wait{};
  const timeval* due = ares_timeout(channel_->channel, nullptr, &wait);
  if (due == nullptr) return -1;
  // Microseconds are rounded up so poll() does not wake too early: 0 s and 1500 µs give 2 ms.
  return static_cast<int>(due->tv_sec * 1000 + (due->tv_usec + 999) / 1000);
}

void HostLookup::Process(const pollfd* fds, int count) {
  if (done_ || channel_->channel == nullptr) return;
  bool any = false;
  // The loop stops once a callback has set done_, because the query has then finished.
  for (int i = 0; i < count && !done_; ++i) {
    if (fds[i].revents == 0) continue;
    any = true;
    // Errors and hang-ups are passed on as readable, so the library reads the socket and notices
    // the failure.
    const bool readable = (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    const bool writable = (fds[i].revents & POLLOUT) != 0;
    ares_process_fd(channel_->channel, readable ? fds[i].fd : ARES_SOCKET_BAD,
                    writable ? fds[i].fd : ARES_SOCKET_BAD);
  }
  // No socket ready: let the resolver run its retries and time-outs.
  if (!any && !done_) ares_process_fd(channel_->channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}

}  // namespace tramo::http
