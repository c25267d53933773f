// SPDX-License-Identifier: MIT
#pragma once

// TSockClient: one TCP socket with blocking-style operations (connect, send,
// read a line, receive until the peer closes) on a non-blocking socket.
// Every waiting phase is one poll() on the socket and a wake-up descriptor,
// bounded by the phase's time-out deadline (TThreadTimer). Failures are
// raised as ESockError / EAbortError with fixed English texts, and a
// commentary of status texts goes to OnStatus, filtered by ReportLevel.
//
// Operations run on the thread that calls them, one at a time per object;
// their events run there too. Cancel and Abort may be called from any
// thread and end a waiting phase at once, the host lookup included, which
// runs inside the same poll loop. The object owns its socket and its
// wake-up descriptor, closed by the destructor.

#include <netinet/in.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/SockErrors.h"
#include "http/ThreadTimer.h"
#include "http/TlsConnection.h"

namespace tramo::http {

class HostLookup;

class TSockClient {
 public:
  using TNotifyEvent = std::function<void(TSockClient& sender)>;
  using THandlerEvent = std::function<void(bool& handled)>;
  using TOnStatus = std::function<void(TSockClient& sender, const std::string& status)>;
  using TOnSocketError =
      std::function<void(TSockClient& sender, uint16_t code, const std::string& message)>;

  TSockClient();
  virtual ~TSockClient();
  TSockClient(const TSockClient&) = delete;
  TSockClient& operator=(const TSockClient&) = delete;

  virtual void Connect();
  virtual void Disconnect();
  virtual std::string Transaction(const std::string& command);
  // Any thread.
  virtual void Abort();
  // Any thread: every waiting phase ends with its abort error.
  void Cancel();
  // Any thread: while held, the cancel survives Connect, so every phase and
  // every later request ends at once (closing the program). false releases it.
  void HoldCancel(bool hold);

  void SendBuffer(const char* data, size_t length);
  // Sends `text` up to its first zero byte.
  void Write(const std::string& text);
  void Writeln(const std::string& text);
  // One line with its terminator (CR LF or LF); nothing after it is consumed.
  // Empty when the peer closed first.
  std::string ReadLn();
  void SendFile(const std::string& name);
  void CaptureFile(const std::string& name);
  // Receives into `text` until the peer closes (limit -1) or `limit` is reached.
  void CaptureString(std::string& text, int32_t limit);
  // Receives a body whose end its framing says: `take` is given what has
  // arrived and returns how many of those bytes belong to the body (fewer
  // once it has ended); nothing after them leaves the socket, so a kept
  // connection's next answer stays. Ends when `complete` says so or the
  // peer closes; a cancel raises EAbortError as CaptureString does.
  void CaptureFramed(const std::function<size_t(const char*, size_t)>& take,
                     const std::function<bool()>& complete);
  bool DataAvailable();
  std::string LookupErrorMessage(uint16_t code);

  // Events.
  TNotifyEvent OnDataArrived;
  TNotifyEvent OnAcceptReady;
  TNotifyEvent OnConnect;
  TNotifyEvent OnDisconnect;
  TOnSocketError OnSocketError;
  THandlerEvent OnInvalidHost;
  TNotifyEvent OnHostResolved;
  TOnStatus OnStatus;
  TNotifyEvent OnConnectionFailed;
  TNotifyEvent OnPacketRecvd;
  TNotifyEvent OnPacketSent;

  std::vector<std::string> WinsockInfo;
  int32_t SentBytes = 0;
  std::atomic<bool> CancelRequested{false};
  bool ShuttingDown = false;
  int32_t LastSocketError = 0;
  int32_t TimeOut = 0;                  // milliseconds per waiting phase; 0: none
  std::atomic<int32_t> ReportLevel{0};  // read by Cancel from any thread
  std::string StatusText;               // guarded by statusMutex_
  std::string Proxy;
  int32_t ProxyPort = 0;
  TThreadTimer TimeoutTimer;
  bool LastEventOk = false;
  bool TimedOut = false;
  int32_t Port = 0;
  int32_t ExpectedBytes = 0;
  int32_t ReceivedBytes = 0;
  std::atomic<bool> WaitDone{false};
  sockaddr_in RemoteAddress{};
  std::string Host;
  std::string LastReply;
  int16_t ReplyCode = 0;
  int SocketHandle = -1;  // -1: no socket
  bool IsConnected = false;
  // TLS over the connection, set before Connect: the handshake is part of
  // the connection phase, and every later read and write goes through it.
  bool Secure = false;
  TlsSettings Tls;
  bool TlsResumed = false;  // the last handshake resumed a kept session

  // Largest body CaptureString keeps; past it the capture is aborted.
  static constexpr size_t kMaxCapture = 64u << 20;
  // Longest line ReadLn takes.
  static constexpr size_t kMaxLine = 64u << 10;
  // Most lines of a proxy's answer to CONNECT.
  static constexpr int kMaxTunnelHeaderLines = 100;

 protected:
  void ResolveHost();
  void RequestCloseSocket();
  void CheckSocketError(uint16_t allowed);
  void StartTimer();
  void StopTimer();
  void TimerFired();
  void ReportStatus(uint8_t level, const std::string& text);
  // A request on a kept connection starts as Connect starts one: an earlier
  // cancel or time-out says nothing about it (a held cancel stays).
  void StartOnKeptConnection() {
    ClearCancel();
    TimedOut = false;
  }
  // An extra deadline for the waiting phases (the header block's window).
  void SetPhaseLimit(std::optional<TThreadTimer::Clock::time_point> limit) { phaseLimit_ = limit; }

 private:
  enum class Wait { Ready, Interrupted };
  void InitWinsock();
  void OpenSocket(bool firstSocket);
  // Waits until the socket is ready for `events`, or the cancel flag is set
  // (by Cancel, Abort or the deadline, which fires the timer).
  Wait WaitSocket(short events);
  void ClearCancel();
  // REQUIRES: cancelMutex_ held.
  void RaiseCancelLocked();
  // How long the phase may wait now (-1: no limit); empty once its deadline
  // has passed, after the timer has fired.
  std::optional<int> PhaseWaitMs();
  // Handles the wake-up descriptor after poll() reported it.
  void WakeHandled();
  void WaitForLookup(HostLookup& lookup);
  // Through the proxy: asks it (CONNECT) for a tunnel to Host:Port.
  void OpenTunnel();
  void StartTls();
  // recv and send, through TLS when the connection has it. -1 with errno
  // EAGAIN when the socket must be waited for.
  ssize_t SocketRecv(char* buffer, size_t n, bool peek);
  ssize_t SocketSend(const char* data, size_t n);
  // A TLS read's or write's outcome as recv or send would give it; a TLS
  // failure is raised with its text.
  ssize_t AsSocketResult(TlsConnection::Want want, size_t moved, bool reading);
  // Waits for the socket to be readable, unless TLS holds bytes already or
  // asked to write first.
  Wait WaitReadable();
  // Waits before the next send: writable, unless TLS asked to read first.
  Wait WaitWritable();
  // Sends data[0, length) until done or cancelled; `sent` hears of every send call's bytes.
  void SendBytes(const char* data, size_t length, const std::function<void(size_t)>& sent);
  // The receive loop of the captures: blocks go to `keep` while `wantMore`
  // holds and until the peer closes; `keep` says how many bytes of a block
  // it took. Framed, a block is peeked and only what `keep` took leaves the
  // socket, and the loop ends once it takes less than a whole block. A
  // cancel raises EAbortError(abortText).
  void CaptureBlocks(const std::function<bool()>& wantMore,
                     const std::function<size_t(const char*, size_t)>& keep, const char* abortText,
                     bool framed);
  void DrainWake();
  void RecordErrno(int error);

  std::array<char, 65537> Buffer{};
  std::mutex statusMutex_;
  int wakeFd_ = -1;
  bool destroying_ = false;
  std::unique_ptr<TlsConnection> tls_;
  // What the last TLS read or write that could not go on asked for: a read
  // may need the socket writable (and a write readable) in the middle of a
  // session, so each wait is for what OpenSSL asked, not the operation's own.
  short tlsWaitEvents_ = 0;
  std::mutex cancelMutex_;   // makes each change of the cancel state one step
  bool cancelHeld_ = false;  // guarded by cancelMutex_
  std::optional<TThreadTimer::Clock::time_point> phaseLimit_;
};

}  // namespace tramo::http
