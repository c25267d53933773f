// SPDX-License-Identifier: MIT
#pragma once

// THttpClient: one HTTP/1.0 request per call (RFC 1945), directly or
// through a proxy. It splits the URL, builds the request header, connects,
// sends, reads the response header line by line, receives the body until the
// server closes, reports success or failure by the status code, disconnects,
// and follows redirections with the new location. Any status is a normal
// return; failures are exceptions.
//
// A hostile server cannot hold or flood it: at most 20 redirections, a body
// of at most 64 MiB, a header of at most 1,000 lines and 1 MiB that must
// arrive within one time-out window, and no control byte or space of a URL
// ever reaches the request line or the Host line. A redirection without a
// Location is final, a Location is resolved against the address that
// answered (an https chain never falls back to plain text), and a cookie set
// by a redirection stays within its chain, its scheme, host and port.
//
// One request at a time per object, on the calling thread; Abort may come
// from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "http/ExtStrings.h"
#include "http/ResponseHeader.h"
#include "http/SockClient.h"

namespace tramo::http {

enum class CmdType : uint8_t {
  cmdGet = 0,
  cmdOptions = 1,
  cmdHead = 2,
  cmdPost = 3,
  cmdPut = 4,
  cmdPatch = 5,
  cmdCopy = 6,
  cmdMove = 7,
  cmdDelete = 8,
  cmdLink = 9,
  cmdUnlink = 10,
  cmdTrace = 11,
};

class THeaderInfo {
 public:
  std::string LocalMailAddress;
  std::string LocalProgram;
  std::string Cookie;
  std::string Referer;
  std::string UserId;
  std::string Password;
};

class THttpClient : public TSockClient {
 public:
  using TResultEvent = std::function<void(CmdType cmd)>;

  THttpClient();
  ~THttpClient() override;

  void Abort() override;
  // Closes the connection, a kept one too.
  void Disconnect() override;

  void Get(const std::string& url);
  void Options(const std::string& url);
  void Head(const std::string& url);
  void Delete(const std::string& url);
  void Post(const std::string& url, const std::string& data);
  void Put(const std::string& url, const std::string& data);
  void Patch(const std::string& url, const std::string& data);
  void Trace(const std::string& url, const std::string& data);
  void Copy(const std::string& url, const std::string& destination);
  void Move(const std::string& url, const std::string& destination);
  void Link(const std::string& url, const std::string& link);
  void Unlink(const std::string& url, const std::string& link);

  std::string Body = "Default.htm";
  std::string Header = "Head.txt";
  std::string RequestPath;
  TExStringList RequestHeaders;
  std::string Location;
  THeaderInfo HeaderInfo;
  std::string ReceivedCookie;
  bool InputFileMode = false;
  bool OutputFileMode = false;
  // "https" addresses are fetched over TLS (port 443 unless given) instead
  // of being refused. Off unless the user turns the option on.
  bool AllowHttps = false;
  // The most body bytes read (-1: all, up to the 64 MiB cap); the rest is left unread.
  int32_t BodyLimit = -1;
  // The last response's Content-Length when it gave a valid one, else -1.
  // A body that ends before it raises kBodyCutShort: it is not a whole page.
  int64_t AnnouncedLength = -1;
  std::string RequestData;
  std::string RequestArgument;
  std::string URL;
  CmdType CurrentCommand = CmdType::cmdGet;

  TResultEvent OnSuccess;
  TResultEvent OnFailure;
  TNotifyEvent OnAboutToSend;
  THandlerEvent OnRedirect;
  TNotifyEvent OnAuthenticationNeeded;
  // Added: called once an answer's header is read (ReplyCode and Header
  // set); false means its body is not read: the exchange ends there, as
  // complete, and the connection is closed. Unset: every body is read.
  std::function<bool(THttpClient&)> OnHeader;

  // Added, off by default: HTTP/1.1 with a kept connection. The request
  // says HTTP/1.1; a body ends at its Content-Length, at the end of its
  // chunked coding, or at the close (and then the connection goes); after a
  // whole answer without "Connection: close" the connection stays open to
  // that server (scheme, host, port, proxy) and serves the next request to
  // it, if it comes within KeptIdle (a worker idle that long closes it). A
  // request on a kept connection that gets no byte of answer (the server
  // closed it meanwhile) is sent once more on a new one. Disconnect closes it.
  bool KeepAlive = false;
  static constexpr std::chrono::seconds kKeptIdle{15};
  // How long a kept connection may wait for its next request (tests shorten it).
  std::chrono::milliseconds KeptIdle = kKeptIdle;
  // Whether the last request went out on a kept connection (for tests).
  bool LastRequestReused() const { return lastReused_; }

  static constexpr int kMaxRedirections = 20;
  static constexpr int kMaxHeaderLines = 1000;
  static constexpr size_t kMaxHeaderBytes = 1u << 20;

 protected:
  virtual void DoRequest();
  virtual void ParseURL();
  virtual void BuildRequestHeader();
  virtual void ReadResponseHeader();
  virtual void SendRequest();

 private:
  void Run(CmdType command, const std::string& url);
  // The server a connection of this request goes to, proxy included.
  std::string ConnectionKey() const;
  // Connects for the request, or takes the kept connection to its server;
  // true when it was kept.
  bool ConnectOrReuse();
  // Sends the request and reads the answer's header; on a kept connection
  // that gives no byte of answer, once more on a new connection.
  void Exchange(bool reused);
  // Reads the body as the answer frames it; true when the connection may
  // serve another request.
  bool ReadBody(bool bodyWanted);
  bool locationInResponse_ = false;     // the last response carried a Location line
  bool answerKeepsConnection_ = false;  // HTTP/1.1 without "Connection: close"
  bool answerChunked_ = false;          // Transfer-Encoding: chunked
  std::string keptServer_;              // ConnectionKey of the kept connection; "" when none
  std::chrono::steady_clock::time_point keptSince_;
  bool lastReused_ = false;
  // A cookie set by a redirection goes only with the rest of that chain,
  // and only to the scheme, host and port that set it.
  std::string chainCookie_;
  std::string chainCookieHost_;
  int chainCookiePort_ = 0;
  bool chainCookieSecure_ = false;
};

// A redirection's Location as an address, resolved against the address that
// answered (its scheme, host and port): a value with a scheme stands as it
// is, "//" takes the scheme, and any other value goes to that server, a
// value without a leading "/" at its root. An empty value stays empty.
std::string ResolveLocation(const std::string& location, bool secure, const std::string& host,
                            int port);

// `text` with every control byte, space, DEL and byte above 0x7F written as
// "%XX": the request line carries ASCII only (RFC 9112 3.2).
std::string EncodeRequestTarget(const std::string& text);

}  // namespace tramo::http
