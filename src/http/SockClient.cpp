// SPDX-License-Identifier: MIT
#include "http/SockClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "http/HostLookup.h"
#include "platform/ScopeGuard.h"

namespace tramo::http {

namespace {

// Number of live clients. The first to start fills WinsockInfo, and each destructor or failed
// start gives its count back.
std::atomic<int> gStartCount{0};

}  // namespace

// ---- TSockClient ----

TSockClient::TSockClient() {
  ReportStatus(8, "Create");
  Proxy.clear();
  TimeoutTimer.SetEnabled(false);
  TimeoutTimer.SetOnTimer([this] { TimerFired(); });
  TimeOut = 0;
  // The eventfd lets Cancel, from any thread, wake a poll in WaitSocket; InitWinsock refuses to
  // start without it.
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  InitWinsock();
}

TSockClient::~TSockClient() {
  destroying_ = true;  // handlers may already be gone: report nothing from here on
  ReportStatus(8, "Destroy");
  TSockClient::Abort();
  Cancel();
  // Set before the close so that RequestCloseSocket does not open a replacement socket.
  ShuttingDown = true;
  try {
    RequestCloseSocket();
  } catch (const std::exception&) {
    // closing cannot be reported any more
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  gStartCount.fetch_sub(1);
}

void TSockClient::InitWinsock() {
  ReportStatus(8, "Initializing Winsock");
  // fetch_add returns the previous count, so only the client that finds zero fills WinsockInfo.
  const bool first = gStartCount.fetch_add(1) == 0;
  if (first) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    WinsockInfo = {"Version= 1.1",
                   "High Version= 2.2",
                   "Description= POSIX sockets",
                   "System= Running",
                   "Max Sockets= " + std::to_string(files.rlim_cur),
                   "Max Udp pack size= 65507"};
  }
  try {
    if (wakeFd_ < 0) throw ESockError("no wake-up descriptor");
    OpenSocket(true);
  } catch (const std::exception&) {
    // The constructor throws from here and no destructor runs, so the count taken above is
    // returned now.
    gStartCount.fetch_sub(1);
    throw ESockError("Initializaton of windows sockets failed");
  }
}

void TSockClient::OpenSocket(bool firstSocket) {
  // The socket is non-blocking: every wait goes through poll in WaitSocket, together with the
  // timer and the wake descriptor.
  SocketHandle =
      ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, firstSocket ? IPPROTO_TCP : 0);
  if (SocketHandle < 0) {
    RecordErrno(errno);
    CheckSocketError(10035);
    throw ESockError("socket");
  }
  if (firstSocket) {
    // Closing this first socket discards unsent data and resets the connection.
    linger off{1, 0};
    ::setsockopt(SocketHandle, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  }
}

void TSockClient::ReportStatus(uint8_t level, const std::string& text) {
  // Only messages whose level is at most ReportLevel are kept. With ReportLevel 4, "Request Close
  // Socket" (4) is reported and "Write" (8) is not.
  if (ReportLevel < level) return;
  {
    // Cancel and Abort report from whichever thread calls them.
    std::lock_guard lock(statusMutex_);
    StatusText = text;
  }
  if (destroying_ || !OnStatus) return;
  try {
    OnStatus(*this, text);
  } catch (...) {
    // a failing status handler must not end the operation
  }
}

void TSockClient::StartTimer() {
  ReportStatus(8, "Timer On");
  TimedOut = false;
  TimeoutTimer.SetInterval(static_cast<uint32_t>(TimeOut));
  TimeoutTimer.SetEnabled(true);
}

void TSockClient::StopTimer() {
  ReportStatus(8, "Timer Off");
  TimeoutTimer.SetEnabled(false);
}

void TSockClient::TimerFired() {
  ReportStatus(8, "Timer Triggered");
  StopTimer();
  // TimedOut is set before Abort so that CaptureBlocks labels the resulting abort kTimeOut rather
  // than kCancelled.
  TimedOut = true;
  WaitDone = true;
  Abort();
}

void TSockClient::Cancel() {
  ReportStatus(8, "Canceling");
  std::lock_guard lock(cancelMutex_);
  RaiseCancelLocked();
}

void TSockClient::RaiseCancelLocked() {
  // The flag is stored before the wake-up is written, so the woken wait finds it set on its next
  // loop.
  CancelRequested.store(true);
  const uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

void TSockClient::Abort() {
  ReportStatus(8, "Abort");
  Cancel();
}

void TSockClient::DrainWake() {
  uint64_t count = 0;
  while (::read(wakeFd_, &count, sizeof count) > 0) {
  }
}

void TSockClient::ClearCancel() {
  // One step with HoldCancel: a hold raised in between is never lost.
  std::lock_guard lock(cancelMutex_);
  // Draining first means a wake-up written earlier cannot end the next wait early.
  DrainWake();
  CancelRequested.store(false);
  if (cancelHeld_) RaiseCancelLocked();
}

// While the cancel is held, every ClearCancel raises it again, so each operation started meanwhile
// stops at once. Releasing only clears the flag and leaves any pending wake-up for WakeHandled to
// drain.
void TSockClient::HoldCancel(bool hold) {
  std::lock_guard lock(cancelMutex_);
  cancelHeld_ = hold;
  if (hold) {
    RaiseCancelLocked();
  } else {
    CancelRequested.store(false);
  }
}

void TSockClient::RecordErrno(int error) { LastSocketError = WinsockCode(error); }

std::optional<int> TSockClient::PhaseWaitMs() {
  using Clock = TThreadTimer::Clock;
  std::optional<Clock::time_point> deadline = TimeoutTimer.Deadline();
  // The earlier of the timer's deadline and phaseLimit_ bounds the wait.
  if (phaseLimit_ && (!deadline || *phaseLimit_ < *deadline)) deadline = phaseLimit_;
  // -1 makes poll wait without a time limit.
  if (!deadline) return -1;
  // Rounded up, so 1.2 ms left gives a 2 ms wait rather than a zero-length spin.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  // The deadline has passed: the timer is fired here and nothing is returned, so WaitSocket loops
  // and checks CancelRequested before polling again.
  if (left <= 0) {
    TimeoutTimer.FireTimer();
    return std::nullopt;
  }
  // The cap at 2^30 ms keeps the wait inside an int.
  return static_cast<int>(std::min<long long>(left, 1 << 30));
}

void TSockClient::WakeHandled() {
  // A wake without a cancel (already consumed) must not make poll spin.
  if (!CancelRequested.load()) DrainWake();
}

TSockClient::Wait TSockClient::WaitSocket(short events) {
  for (;;) {
    if (CancelRequested.load()) return Wait::Interrupted;
    const std::optional<int> waitMs = PhaseWaitMs();
    if (!waitMs) continue;
    pollfd fds[2] = {{SocketHandle, events, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, *waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      RecordErrno(errno);
      // CheckSocketError throws for a code above 10000 other than the allowed one; otherwise the
      // wait ends as Interrupted.
      CheckSocketError(10035);
      return Wait::Interrupted;
    }
    // The wake descriptor is handled before the socket, so a cancel takes precedence over data
    // that arrived at the same moment.
    if (fds[1].revents != 0) {
      WakeHandled();
      continue;
    }
    if (fds[0].revents != 0) return Wait::Ready;
  }
}

void TSockClient::CheckSocketError(uint16_t allowed) {
  const auto code = static_cast<uint16_t>(LastSocketError);
  // Codes up to 10000 and the allowed code pass silently. Any other code goes to OnSocketError
  // before it is thrown.
  if (code == allowed || code <= 10000) return;
  const std::string text = LookupErrorMessage(code);
  if (OnSocketError) OnSocketError(*this, code, text);
  throw ESockError(text);
}

ssize_t TSockClient::SocketRecv(char* buffer, size_t n, bool peek) {
  if (!tls_) return ::recv(SocketHandle, buffer, n, peek ? MSG_PEEK : 0);
  size_t got = 0;
  const TlsConnection::Want want = tls_->Read(buffer, n, got, peek);
  return AsSocketResult(want, got, true);
}

ssize_t TSockClient::SocketSend(const char* data, size_t n) {
  // With MSG_NOSIGNAL, a peer that has closed gives EPIPE instead of raising SIGPIPE in the
  // process.
  if (!tls_) return ::send(SocketHandle, data, n, MSG_NOSIGNAL);
  size_t put = 0;
  const TlsConnection::Want want = tls_->Write(data, n, put);
  return AsSocketResult(want, put, false);
}

// Maps a TLS outcome onto recv/send results so callers treat both transports alike. A close reads
// as end of stream (0) and writes as EPIPE. A need to read or write becomes EAGAIN, and
// tlsWaitEvents_ records which direction the next wait polls. kError is thrown with the TLS text.
ssize_t TSockClient::AsSocketResult(TlsConnection::Want want, size_t moved, bool reading) {
  switch (want) {
    case TlsConnection::Want::kNothing:
      return static_cast<ssize_t>(moved);
    case TlsConnection::Want::kClosed:
      if (reading) return 0;
      errno = EPIPE;
      return -1;
    case TlsConnection::Want::kRead:
    case TlsConnection::Want::kWrite:
      tlsWaitEvents_ = want == TlsConnection::Want::kWrite ? POLLOUT : POLLIN;
      errno = EAGAIN;
      return -1;
    case TlsConnection::Want::kSocketError:
      errno = tls_->SocketErrno();
      return -1;
    case TlsConnection::Want::kError:
      break;
  }
  throw ESockError(tls_->ErrorText(), tls_->ErrorKind());
}

TSockClient::Wait TSockClient::WaitReadable() {
  // Decrypted bytes already buffered by TLS do not make the socket readable, so the wait returns
  // at once.
  if (tls_ && tls_->Pending()) return CancelRequested.load() ? Wait::Interrupted : Wait::Ready;
  const short events = tls_ && tlsWaitEvents_ != 0 ? tlsWaitEvents_ : POLLIN;
  // The recorded direction serves one wait only.
  tlsWaitEvents_ = 0;
  return WaitSocket(events);
}

TSockClient::Wait TSockClient::WaitWritable() {
  const short events = tls_ && tlsWaitEvents_ != 0 ? tlsWaitEvents_ : POLLOUT;
  tlsWaitEvents_ = 0;
  return WaitSocket(events);
}

void TSockClient::Disconnect() {
  ReportStatus(8, "Disconnecting");
  RequestCloseSocket();
}

void TSockClient::RequestCloseSocket() {
  ReportStatus(4, "Request Close Socket");
  IsConnected = false;
  if (tls_) {
    tls_->Close();
    tls_.reset();
  }
  tlsWaitEvents_ = 0;
  if (SocketHandle < 0) return;
  if (::close(SocketHandle) != 0) {
    RecordErrno(errno);
    // The handle is forgotten before CheckSocketError may throw, so a later close never repeats
    // it.
    SocketHandle = -1;
    CheckSocketError(10035);
  }
  SocketHandle = -1;
  if (!destroying_ && OnDisconnect) OnDisconnect(*this);
  // A fresh socket replaces the closed one so the object holds one for its next connection; the
  // destructor skips this through ShuttingDown.
  if (!ShuttingDown) OpenSocket(false);
}

std::string TSockClient::Transaction(const std::string& command) {
  ReportStatus(8, "Transaction");
  ReplyCode = 0;
  Writeln(command);
  LastReply = ReadLn();
  if (!LastReply.empty()) {
    ReportStatus(1, LastReply);
    // Up to ten digits overflow an int: the value is kept as the 16-bit field
    // holds it (modulo 2^16), computed in unsigned arithmetic.
    uint32_t value = 0;
    // Only leading digits count: "250 OK" gives 250, and "70000 x" keeps 70000 mod 65536 = 4464.
    for (size_t i = 0; i < LastReply.size() && i < 10 && LastReply[i] >= '0' && LastReply[i] <= '9';
         ++i) {
      value = value * 10 + static_cast<uint32_t>(LastReply[i] - '0');
    }
    ReplyCode = static_cast<int16_t>(static_cast<uint16_t>(value));
  }
  return LastReply;
}

void TSockClient::SendBytes(const char* data, size_t length,
                            const std::function<void(size_t)>& sent) {
  size_t done = 0;
  // Ends when everything is sent, on a cancel, or when send returns 0; the caller checks for the
  // cancel.
  while (!CancelRequested.load() && done < length) {
    const ssize_t n = SocketSend(data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      if (sent) sent(static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EINTR) {
      // Its result is not needed here: the loop re-checks CancelRequested and retries the send.
      WaitWritable();
    } else {
      RecordErrno(errno);
      CheckSocketError(10035);
    }
  }
}

void TSockClient::SendBuffer(const char* data, size_t length) {
  ReportStatus(4, "Sending Buffer");
  // One timer window covers the whole buffer, and the guard stops the timer even when a send error
  // throws.
  StartTimer();
  {
    platform::ScopeGuard stop([this] { StopTimer(); });
    SendBytes(data, length, {});
  }
  if (CancelRequested.load()) {
    // The cancel is cleared before throwing so the next operation does not start already
    // cancelled.
    ClearCancel();
    throw EAbortError("Socket send aborted");
  }
}

void TSockClient::Write(const std::string& text) {
  ReportStatus(8, "Write");
  SendBuffer(text.data(), std::strlen(text.c_str()));
}

void TSockClient::Writeln(const std::string& text) {
  ReportStatus(8, "Writeln");
  Write(text + "\r\n");
}

std::string TSockClient::ReadLn() {
  ReportStatus(8, "ReadLn");
  StartTimer();
  platform::ScopeGuard stop([this] { StopTimer(); });
  std::string line;
  char* buffer = Buffer.data();
  while (!CancelRequested.load()) {
    if (WaitReadable() == Wait::Interrupted) break;
    // Peek, so that nothing after the line leaves the socket.
    const ssize_t n = SocketRecv(buffer, 65536, true);
    // The peer closed the connection, and the result is an empty string.
    if (n == 0) return {};
    if (n > 0) {
      const void* lf = std::memchr(buffer, '\n', static_cast<size_t>(n));
      const size_t take = lf != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(lf) - buffer) + 1
                              : static_cast<size_t>(n);
      const ssize_t taken = SocketRecv(buffer, take, false);
      if (taken > 0) line.append(buffer, static_cast<size_t>(taken));
      // A line longer than kMaxLine ends the read as an abort, which bounds the memory one line
      // can take.
      if (line.size() > kMaxLine) {
        ClearCancel();
        throw EAbortError("Socket readln aborted");
      }
      if (lf != nullptr) return line;
      continue;
    }
    if (errno == EAGAIN || errno == EINTR) continue;
    RecordErrno(errno);
    // For this code the part read so far is returned instead of throwing.
    if (LastSocketError == 10057) return line;
    CheckSocketError(10035);
  }
  ClearCancel();
  throw EAbortError("Socket readln aborted");
}

bool TSockClient::DataAvailable() {
  ReportStatus(8, "Data Available");
  // Peeks one byte without blocking, directly on the socket.
  return ::recv(SocketHandle, Buffer.data(), 1, MSG_PEEK | MSG_DONTWAIT) >= 1;
}

void TSockClient::CaptureBlocks(const std::function<bool()>& wantMore,
                                const std::function<size_t(const char*, size_t)>& keep,
                                const char* abortText, bool framed) {
  ReceivedBytes = 0;
  StartTimer();
  {
    platform::ScopeGuard stop([this] { StopTimer(); });
    // wantMore is asked before each wait, so a capture that is already complete reads nothing.
    while (!CancelRequested.load() && wantMore()) {
      if (WaitReadable() == Wait::Interrupted) break;
      // Framed: peek, then take only the body's bytes.
      const ssize_t n = SocketRecv(Buffer.data(), 65536, framed);
      if (n > 0) {
        // keep returns how many of the n bytes belong to the capture. When framed, only those
        // bytes are then taken from the socket, and the rest stay for the next reader.
        const size_t used = keep(Buffer.data(), static_cast<size_t>(n));
        if (framed && used > 0 &&
            SocketRecv(Buffer.data(), used, false) != static_cast<ssize_t>(used)) {
          RecordErrno(errno);
          CheckSocketError(10035);
        }
        ReceivedBytes += static_cast<int32_t>(used);
        if (OnPacketRecvd) OnPacketRecvd(*this);
        StartTimer();  // a running timer is not restarted: one window for the whole capture
        if (used < static_cast<size_t>(n)) break;  // the body ended, or its framing failed
      } else if (n == 0) {
        break;
      } else if (errno != EAGAIN && errno != EINTR) {
        RecordErrno(errno);
        if (LastSocketError == 10057) break;
        CheckSocketError(10035);
      }
    }
  }
  if (CancelRequested.load()) {
    ClearCancel();
    // TimedOut, set by TimerFired, tells a time-out apart from a caller's cancel.
    throw EAbortError(abortText, TimedOut ? Failure::kTimeOut : Failure::kCancelled);
  }
}

void TSockClient::CaptureString(std::string& text, int32_t limit) {
  ReportStatus(8, "Capture String");
  text.clear();
  // The limit is checked before each block and a block is kept whole, so the text may pass the
  // limit by less than one block: a limit of 100 and a 4,000-byte block give 4,000 bytes.
  CaptureBlocks([&] { return limit == -1 || text.size() < static_cast<size_t>(limit); },
                [&](const char* block, size_t n) {
                  // Past kMaxCapture the text is cut to exactly kMaxCapture bytes, then kTooLarge
                  // is thrown.
                  if (text.size() + n > kMaxCapture) {
                    text.append(block, kMaxCapture - text.size());
                    ClearCancel();
                    throw EAbortError("Socket capture aborted", Failure::kTooLarge);
                  }
                  text.append(block, n);
                  return n;
                },
                "Socket capture aborted", false);
}

void TSockClient::CaptureFramed(const std::function<size_t(const char*, size_t)>& take,
                                const std::function<bool()>& complete) {
  ReportStatus(8, "Capture Framed");
  // Peeks each block and consumes only what `take` accepts, until complete() holds.
  CaptureBlocks([&] { return !complete(); }, take, "Socket capture aborted", true);
}

void TSockClient::CaptureFile(const std::string& name) {
  ReportStatus(8, "CaptureFile");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("Cannot create file \"" + name + "\"");
  // A file capture reports its abort with the words of a send.
  CaptureBlocks([] { return true; },
                [&](const char* block, size_t n) {
                  std::fwrite(block, 1, n, file.get());
                  return n;
                },
                "Socket send aborted", false);
}

void TSockClient::SendFile(const std::string& name) {
  ReportStatus(8, "SendFile");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("Cannot open file \"" + name + "\"");
  while (!CancelRequested.load()) {
    // Reads the file in blocks of up to 64 KiB; a read of 0 bytes ends the send.
    const size_t n = std::fread(Buffer.data(), 1, 65536, file.get());
    if (n == 0) break;
    // SentBytes grows with each send call, so OnPacketSent sees progress within a block.
    SendBytes(Buffer.data(), n, [this](size_t k) {
      SentBytes += static_cast<int32_t>(k);
      if (OnPacketSent) OnPacketSent(*this);
    });
  }
  if (CancelRequested.load()) {
    ClearCancel();
    throw EAbortError("Socket send aborted");
  }
}

}  // namespace tramo::http
