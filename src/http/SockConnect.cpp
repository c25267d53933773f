// SPDX-License-Identifier: MIT
// TSockClient's way to a server: the name looked up, the connection made
// (directly or through the proxy's tunnel) and TLS set up. Waiting and
// transfer are in SockClient.cpp.
#include "http/SockClient.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "http/HostLookup.h"
#include "platform/ScopeGuard.h"

namespace tramo::http {

std::string TSockClient::LookupErrorMessage(uint16_t code) {
  ReportStatus(8, "Looking Up Error Message");
  return SocketErrorText(code);
}

void TSockClient::ResolveHost() {
  ReportStatus(8, "Resolve Host");
  const std::string name = !Proxy.empty() ? Proxy : Host;
  in_addr dotted{};
  if (!name.empty() && name.find('\0') == std::string::npos &&
      ::inet_aton(name.c_str(), &dotted) != 0 && dotted.s_addr != INADDR_NONE) {
    RemoteAddress.sin_addr = dotted;
    return;
  }
  RemoteAddress.sin_addr.s_addr = 0;
  StartTimer();
  platform::ScopeGuard stop([this] { StopTimer(); });
  WaitDone = false;
  HostLookup lookup(name);
  WaitForLookup(lookup);
  if (TimedOut) throw ESockError(kHostLookupTimedOut, Failure::kTimeOut);
  if (CancelRequested.load()) throw ESockError(kHostLookupCanceled, Failure::kCancelled);
  if (lookup.Address() == 0) throw ESockError("Host Lookup Failed");
  RemoteAddress.sin_addr.s_addr = lookup.Address();
  if (OnHostResolved) OnHostResolved(*this);
}

void TSockClient::WaitForLookup(HostLookup& lookup) {
  while (!lookup.Done() && !TimedOut && !CancelRequested.load()) {
    const std::optional<int> waitMs = PhaseWaitMs();
    if (!waitMs) continue;
    pollfd fds[HostLookup::kMaxPollFds + 1];
    const int count = lookup.PollFds(fds, HostLookup::kMaxPollFds);
    fds[count] = {wakeFd_, POLLIN, 0};
    int timeoutMs = *waitMs;
    const int resolverMs = lookup.TimeoutMs();
    if (resolverMs >= 0 && (timeoutMs < 0 || resolverMs < timeoutMs)) timeoutMs = resolverMs;
    if (::poll(fds, static_cast<nfds_t>(count + 1), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[count].revents != 0) WakeHandled();
    if (!CancelRequested.load()) lookup.Process(fds, count);
  }
}

void TSockClient::Connect() {
  ReportStatus(8, "Connecting");
  ClearCancel();
  TimedOut = false;  // an earlier request's time-out says nothing about this one
  if (IsConnected) throw ESockError("Already connected");
  int tries = 0;
  for (;;) {
    try {
      ResolveHost();
    } catch (const ESockError& e) {
      const std::string text = e.what();
      if (text == kHostLookupTimedOut || text == kHostLookupCanceled) throw;
      RemoteAddress.sin_addr.s_addr = 0;
    }
    if (RemoteAddress.sin_addr.s_addr != 0) break;
    if (tries > 0 || !OnInvalidHost)
      throw ESockError("Null Remote Address", Failure::kHostNotFound);
    bool handled = false;
    OnInvalidHost(handled);
    if (!handled) throw ESockError("Null Remote Address", Failure::kHostNotFound);
    ++tries;
  }
  RemoteAddress.sin_family = AF_INET;
  RemoteAddress.sin_port = htons(static_cast<uint16_t>(!Proxy.empty() ? ProxyPort : Port));
  WaitDone = false;
  LastEventOk = true;
  if (SocketHandle < 0) OpenSocket(false);

  if (::connect(SocketHandle, reinterpret_cast<const sockaddr*>(&RemoteAddress),
                sizeof RemoteAddress) != 0) {
    const int error = errno;
    RecordErrno(error);
    if (error == ECONNREFUSED || error == ENETUNREACH || error == EHOSTUNREACH ||
        error == ETIMEDOUT) {
      LastEventOk = false;  // as the failed-connection notice would report it
    } else if (error != EINPROGRESS) {
      CheckSocketError(10035);
    }
  } else {
    IsConnected = true;
  }
  if (LastEventOk && !IsConnected) {
    StartTimer();
    platform::ScopeGuard stop([this] { StopTimer(); });
    if (WaitSocket(POLLOUT) == Wait::Ready) {
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(SocketHandle, SOL_SOCKET, SO_ERROR, &error, &length);
      RecordErrno(error);
      if (error == 0) {
        IsConnected = true;
      } else {
        LastEventOk = false;
      }
    }
  }
  if (!TimedOut && !CancelRequested.load() && LastEventOk) {
    if (Secure) {
      if (!Proxy.empty()) OpenTunnel();
      StartTls();
    }
    if (OnConnect) OnConnect(*this);
    return;
  }
  if (OnConnectionFailed) OnConnectionFailed(*this);
  if (TimedOut) throw ESockError("Connection Timed out", Failure::kTimeOut);
  if (CancelRequested.load()) throw ESockError("Connection Canceled", Failure::kCancelled);
  throw ESockError("Connection Failed", Failure::kRefused);
}

void TSockClient::OpenTunnel() {
  // The proxy only relays bytes: the TLS session runs end to end inside it.
  std::string authority;
  for (const char c : Host) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b != 0x7F) authority += c;
  }
  authority += ':';
  authority += std::to_string(Port);
  try {
    std::string request = "CONNECT ";
    request.append(authority).append(" HTTP/1.0\r\nHost: ").append(authority).append("\r\n\r\n");
    Write(request);
    std::string line = ReadLn();
    // "HTTP/1.x 2xx ...": a success opens the tunnel; anything else is refused.
    const size_t space = line.find(' ');
    const auto digit = [&](size_t i) {
      return i < line.size() && line[i] >= '0' && line[i] <= '9';
    };
    const bool opened = space != std::string::npos && space + 1 < line.size() &&
                        line[space + 1] == '2' && digit(space + 2) && digit(space + 3);
    if (!opened) throw ESockError("Proxy refused the tunnel");
    // The proxy's header has the same bounds as a server's.
    platform::ScopeGuard resetLimit([this] { SetPhaseLimit(std::nullopt); });
    if (TimeOut > 0) SetPhaseLimit(TThreadTimer::Clock::now() + std::chrono::milliseconds(TimeOut));
    for (int lines = 1;; ++lines) {
      if (lines > kMaxTunnelHeaderLines) throw ESockError("Proxy refused the tunnel");
      line = ReadLn();
      if (line.empty()) throw ESockError("Proxy refused the tunnel");
      if (line == "\n" || line == "\r\n") return;
    }
  } catch (...) {
    // A time-out or cancel keeps the read's abort error, as for a server's header.
    RequestCloseSocket();
    throw;
  }
}

void TSockClient::StartTls() {
  // Each write becomes a TLS record sent at once: a record held back for the
  // ACK of the one before would wait out the peer's delayed ACK (40 ms).
  const int on = 1;
  ::setsockopt(SocketHandle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The certificate names the server asked for, not the proxy.
  tls_ = std::make_unique<TlsConnection>(SocketHandle, Host, Port, Tls);
  StartTimer();
  platform::ScopeGuard stop([this] { StopTimer(); });
  for (;;) {
    const TlsConnection::Want want = tls_->Handshake();
    if (want == TlsConnection::Want::kNothing) {
      TlsResumed = tls_->Resumed();
      return;
    }
    if (want == TlsConnection::Want::kError || want == TlsConnection::Want::kClosed) {
      const bool closed = want == TlsConnection::Want::kClosed;
      const std::string text = closed ? "TLS handshake failed" : tls_->ErrorText();
      const Failure kind = closed ? Failure::kOther : tls_->ErrorKind();
      RequestCloseSocket();
      throw ESockError(text, kind);
    }
    if (WaitSocket(want == TlsConnection::Want::kWrite ? POLLOUT : POLLIN) == Wait::Interrupted) {
      const bool timedOut = TimedOut;
      RequestCloseSocket();
      // The time-out's abort raised the cancel flag: a time-out is not the
      // user's cancel, and must not be reported as one.
      if (timedOut) ClearCancel();
      throw ESockError(timedOut ? "TLS handshake timed out" : "Connection Canceled",
                       timedOut ? Failure::kTimeOut : Failure::kCancelled);
    }
  }
}

}  // namespace tramo::http
