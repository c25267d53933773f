// SPDX-License-Identifier: MIT
#include "http/HttpClient.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "http/ChunkedDecoder.h"
#include "http/UUEncode.h"
#include "http/UrlEncode.h"
#include "platform/AsciiCase.h"
#include "platform/IntegerText.h"
#include "platform/PercentCode.h"
#include "platform/ScopeGuard.h"

namespace tramo::http {

namespace {

// Field n (1-based) of `text` separated by `c`: after the (n-1)-th c, before the n-th.
std::string Field(const std::string& text, char c, int n) {
  // For example, Field("a:b:c", ':', 2) gives "b"; asking for a field past the last separator
  // gives "".
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t at = text.find(c, start);
    if (at == std::string::npos) return {};
    start = at + 1;
  }
  const size_t end = text.find(c, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// This covers space and tab as well as DEL.
bool IsControlOrSpace(unsigned char b) { return b <= 0x20 || b == 0x7F; }

// A cookie value with a control byte would cut or split a request's header.
bool HasControlByte(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // A tab counts as a control byte here, but a space does not.
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// The status code of a status line's second field: decimal digits only
// (RFC 1945 gives three), 0 when the field is anything else.
int16_t StatusCode(const std::string& field) {
  // Five digits are the most accepted; a value above INT16_MAX gives 0. For example, "404" gives
  // 404, and both "4O4" and "99999" give 0.
  if (field.empty() || field.size() > 5) return 0;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= INT16_MAX ? static_cast<int16_t>(value) : 0;
}

// Each word ends with a space so the target can be appended directly. An unknown command falls
// through to GET.
const char* RequestWord(CmdType command) {
  switch (command) {
    case CmdType::cmdGet:
      return "GET ";
    case CmdType::cmdOptions:
      return "OPTIONS ";
    case CmdType::cmdHead:
      return "HEAD ";
    case CmdType::cmdPost:
      return "POST ";
    case CmdType::cmdPut:
      return "PUT ";
    case CmdType::cmdPatch:
      return "PATCH ";
    case CmdType::cmdCopy:
      return "COPY ";
    case CmdType::cmdMove:
      return "MOVE ";
    case CmdType::cmdDelete:
      return "DELETE ";
    case CmdType::cmdLink:
      return "LINK ";
    case CmdType::cmdUnlink:
      return "UNLINK ";
    case CmdType::cmdTrace:
      return "TRACE ";
  }
  return "GET ";
}

bool SendsBody(CmdType c) {
  return c == CmdType::cmdPost || c == CmdType::cmdPut || c == CmdType::cmdPatch ||
         c == CmdType::cmdTrace;
}

// LINK and UNLINK announce a Content-Length, but SendsBody is false for them, so SendRequest sends
// no body.
bool AnnouncesLength(CmdType c) {
  return SendsBody(c) || c == CmdType::cmdLink || c == CmdType::cmdUnlink;
}

// A Set-Cookie value whose attributes include Secure: never for plain HTTP.
bool IsSecureCookie(const std::string& cookie) {
  // The search starts after the first ";", so the name=value part is never taken for an attribute.
  // For example, "id=1; Path=/; secure" matches.
  size_t at = cookie.find(';');
  while (at != std::string::npos) {
    size_t begin = at + 1;
    at = cookie.find(';', begin);
    size_t end = at == std::string::npos ? cookie.size() : at;
    while (begin < end && (cookie[begin] == ' ' || cookie[begin] == '\t')) ++begin;
    while (end > begin && (cookie[end - 1] == ' ' || cookie[end - 1] == '\t')) --end;
    if (platform::EqualsIgnoringAsciiCase(std::string_view(cookie).substr(begin, end - begin),
                                          "secure")) {
      return true;
    }
  }
  return false;
}

// A value that names its own scheme: a letter, then letters, digits, "+",
// "-" or ".", and a colon before any "/".
bool HasScheme(const std::string& value) {
  // For example, "mailto:x" is true, "a/b:c" is false at the "/", and "abc" (no colon) is false.
  if (value.empty() || !platform::IsAsciiAlpha(value[0])) return false;
  for (size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == ':') return true;
    if (!platform::IsAsciiAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
      return false;
  }
  return false;
}

}  // namespace

std::string ResolveLocation(const std::string& location, bool secure, const std::string& host,
                            int port) {
  if (location.empty() || HasScheme(location)) return location;
  const char* scheme = secure ? "https:" : "http:";
  if (location.rfind("//", 0) == 0) return scheme + location;
  std::string address = scheme;
  address += "//";
  address += host;
  if (port != (secure ? 443 : 80)) address += ":" + std::to_string(port);
  // A value without a leading "/" joins the server's root, as a bare file name always did.
  if (location[0] != '/') address += '/';
  return address + location;
}

std::string EncodeRequestTarget(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Controls, space and each byte of a UTF-8 sequence are percent-coded one by one. A "%" is
    // kept, so codes that are already there stay as they are.
    if (IsControlOrSpace(b) || b >= 0x80) {
      platform::AppendPercentCode(out, b);
    } else {
      out += c;
    }
  }
  return out;
}

THttpClient::THttpClient() = default;

THttpClient::~THttpClient() = default;

void THttpClient::Abort() {
  WaitDone = true;
  Cancel();
}

void THttpClient::Run(CmdType command, const std::string& url) {
  URL = url;
  CurrentCommand = command;
  DoRequest();
}

void THttpClient::Get(const std::string& url) { Run(CmdType::cmdGet, url); }
void THttpClient::Options(const std::string& url) { Run(CmdType::cmdOptions, url); }
void THttpClient::Head(const std::string& url) { Run(CmdType::cmdHead, url); }
void THttpClient::Delete(const std::string& url) { Run(CmdType::cmdDelete, url); }

void THttpClient::Post(const std::string& url, const std::string& data) {
  // In file mode, data is a file name that goes on as it is; otherwise it is form-encoded.
  if (OutputFileMode) {
    RequestData = data;
  } else {
    TUrlEncoder encoder;
    encoder.InputString = data;
    RequestData = encoder.Encode();
  }
  Run(CmdType::cmdPost, url);
}

void THttpClient::Put(const std::string& url, const std::string& data) {
  RequestData = data;
  Run(CmdType::cmdPut, url);
}

void THttpClient::Patch(const std::string& url, const std::string& data) {
  RequestData = data;
  Run(CmdType::cmdPatch, url);
}

void THttpClient::Trace(const std::string& url, const std::string& data) {
  RequestData = data;
  Run(CmdType::cmdTrace, url);
}

void THttpClient::Copy(const std::string& url, const std::string& destination) {
  RequestArgument = destination;
  Run(CmdType::cmdCopy, url);
}

void THttpClient::Move(const std::string& url, const std::string& destination) {
  RequestArgument = destination;
  Run(CmdType::cmdMove, url);
}

void THttpClient::Link(const std::string& url, const std::string& link) {
  RequestArgument = link;
  // RequestData is used here only to count the Content-Length, since no body is sent for LINK.
  RequestData = "Send.dat";
  Run(CmdType::cmdLink, url);
}

void THttpClient::Unlink(const std::string& url, const std::string& link) {
  RequestArgument = link;
  RequestData = "Send.dat";
  Run(CmdType::cmdUnlink, url);
}

void THttpClient::ParseURL() {
  if (URL.empty()) throw std::runtime_error("Empty URL");
  // A port of 0 becomes 80, but when the URL has a colon its scheme or explicit port sets the port
  // below.
  if (Port == 0) Port = 80;

  RequestPath.clear();
  // Each address of a redirection chain says for itself whether it is TLS.
  Secure = AllowHttps && platform::StartsWithAsciiUpper(URL, "HTTPS://");
  if (URL.find("//") != std::string::npos) {
    size_t slash = std::string::npos;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
      slash = URL.find('/', from);
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
    if (slash != std::string::npos) RequestPath = URL.substr(slash, 256);
  } else if (const size_t slash = URL.find('/'); slash != std::string::npos) {
    RequestPath = URL.substr(slash, 256);
  }

  // A scheme-less "host:81/p" also gets here; its "scheme" is "host", which gives 80, and the port
  // is then parsed below.
  if (URL.find(':') != std::string::npos) {
    const std::string scheme = platform::AsciiLower(Field(URL, ':', 1));
    if (scheme == "gopher") {
      Port = 70;
    } else if (scheme == "ftp") {
      Port = 21;
    } else if (scheme == "https") {
      if (!AllowHttps) throw std::runtime_error("HTTP Secure Socket is not supported");
      Port = 443;
    } else {
      Port = 80;
    }
  }

  std::string host;
  if (URL.find("//") != std::string::npos) {
    host = Field(URL, '/', 3);
  } else if (!URL.empty() && URL[0] == '/') {
    // An address made only of a path keeps the previous Host (see the check where Host is
    // assigned).
    host.clear();
  } else {
    host = Field(URL, '/', 1);
  }
  if (const size_t colon = host.find(':'); colon != std::string::npos) {
    const std::string portText = Field(host, ':', 2);
    const auto port = platform::ParseInt32(portText);
    // A port that is not an integer ends the request with an exception before anything is sent.
    if (!port) throw std::invalid_argument("'" + portText + "' is not a valid integer value");
    Port = *port;
    host.resize(colon);
  }
  if (!host.empty()) Host = host;
  if (RequestPath.empty()) {
    RequestPath.assign(1, '/');
    // The URL gets the same "/" so that it names what is actually requested.
    URL += "/";
  }
}

void THttpClient::BuildRequestHeader() {
  RequestHeaders.Clear();
  // Through the proxy, a TLS request travels in a tunnel: the server sees it as direct.
  const bool viaProxy = !Proxy.empty() && !Secure;
  // Link values may hold line breaks: they must not become header lines.
  const std::string target = EncodeRequestTarget(viaProxy ? URL : RequestPath);
  std::string hostLine;
  // Controls and blanks are dropped from Host so it cannot split the header.
  for (const char c : Host) {
    if (!IsControlOrSpace(static_cast<unsigned char>(c))) hostLine += c;
  }
  RequestHeaders.Add(RequestWord(CurrentCommand) + target +
                     (KeepAlive ? " HTTP/1.1" : " HTTP/1.0"));
  if (viaProxy) {
    RequestHeaders.Add("Proxy-Connection: Keep-Alive");
    RequestHeaders.Add("Host: " + hostLine);
  }
  // Through a proxy, this rewrites the Host line just added; directly, it appends one. An empty
  // host deletes that line.
  RequestHeaders.SetHeader("Host", hostLine);
  RequestHeaders.Add("Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff");
  RequestHeaders.Add("Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript");
  if (!HeaderInfo.LocalProgram.empty())
    RequestHeaders.SetHeader("User-Agent", HeaderInfo.LocalProgram);
  if (!HeaderInfo.LocalMailAddress.empty())
    RequestHeaders.SetHeader("From", HeaderInfo.LocalMailAddress);
  // A cookie set by the caller always wins. The chain cookie goes back only to the same scheme,
  // port and host (letter case ignored), and a Secure one never goes over plain HTTP.
  if (!HeaderInfo.Cookie.empty()) {
    RequestHeaders.SetHeader("Cookie", HeaderInfo.Cookie);
  } else if (!chainCookie_.empty() && chainCookieSecure_ == Secure && chainCookiePort_ == Port &&
             platform::EqualsIgnoringAsciiCase(Host, chainCookieHost_) &&
             (Secure || !IsSecureCookie(chainCookie_))) {
    RequestHeaders.SetHeader("Cookie", chainCookie_);
  }
  if (!HeaderInfo.Referer.empty()) RequestHeaders.SetHeader("Referer", HeaderInfo.Referer);
  if (!HeaderInfo.UserId.empty() && !HeaderInfo.Password.empty()) {
    RequestHeaders.SetHeader(
        "Authorization", "Basic " + Base64Unbroken(HeaderInfo.UserId + ":" + HeaderInfo.Password));
  }
  // This line is added to every request, GET included.
  RequestHeaders.Add("Content-type: application/x-www-form-urlencoded");
  if (CurrentCommand == CmdType::cmdCopy || CurrentCommand == CmdType::cmdMove) {
    RequestHeaders.Add("URI-header: " + RequestArgument);
  } else if (CurrentCommand == CmdType::cmdLink || CurrentCommand == CmdType::cmdUnlink) {
    RequestHeaders.Add("Link: " + RequestArgument);
  }
  if (AnnouncesLength(CurrentCommand)) {
    uintmax_t length = RequestData.size();
    if (OutputFileMode) {
      std::error_code error;
      // In file mode, RequestData names the file whose size is announced.
      length = std::filesystem::file_size(RequestData, error);
      if (error) throw std::runtime_error("Cannot open file \"" + RequestData + "\"");
    }
    RequestHeaders.Add("Content-Length: " + std::to_string(length));
  }
}

void THttpClient::SendRequest() {
  // The header and its closing blank line in one send (one TLS record): as
  // two, the second waits on a kept connection for the first one's
  // acknowledgement, which the server may hold back.
  std::string header = RequestHeaders.Text();
  // The blank line ends the header.
  header += "\r\n";
  Write(header);
  if (SendsBody(CurrentCommand)) {
    if (OutputFileMode) {
      SendFile(RequestData);
    } else {
      Write(RequestData);
    }
  }
}

void THttpClient::ReadResponseHeader() {
  // These are reset for each answer, so values from an earlier answer (on a kept connection or
  // earlier in the chain) do not carry over.
  ExpectedBytes = 0;
  AnnouncedLength = -1;
  ReceivedCookie.clear();
  locationInResponse_ = false;
  answerKeepsConnection_ = false;
  answerChunked_ = false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
  if (OutputFileMode) {
    // In file mode, Header holds a file name, and the header lines are written to that file.
    file.reset(std::fopen(Header.c_str(), "wb"));
    if (!file) throw std::runtime_error("Cannot create file \"" + Header + "\"");
  } else {
    Header.clear();
  }
  const auto store = [&](const std::string& line) {
    if (file) {
      std::fwrite(line.data(), 1, line.size(), file.get());
    } else {
      Header += line;
    }
  };

  std::string line = ReadLn();
  // "HTTP/1.1 404 Not Found" gives 404. An empty first line leaves ReplyCode at the 0 that
  // Exchange set.
  if (!line.empty()) ReplyCode = StatusCode(Field(WithoutLineEnd(line), ' ', 2));
  // An HTTP/1.1 answer keeps its connection unless it says otherwise.
  answerKeepsConnection_ = line.rfind("HTTP/1.1 ", 0) == 0;
  store(line);

  // The rest of the header has one time-out window, however it trickles in.
  platform::ScopeGuard resetLimit([this] { SetPhaseLimit(std::nullopt); });
  if (TimeOut > 0) SetPhaseLimit(TThreadTimer::Clock::now() + std::chrono::milliseconds(TimeOut));
  int lines = 1;
  size_t bytes = line.size();
  do {
    line = ReadLn();
    // Both the line count and the byte total are bounded; going past either aborts the read.
    if (++lines > kMaxHeaderLines || (bytes += line.size()) > kMaxHeaderBytes) {
      throw EAbortError("Socket readln aborted");
    }
    // The name keeps its colon and is uppercased. With "Set-Cookie: " being 12 bytes, the value
    // starts at offset 12 and is cut at 256; only the last Set-Cookie is kept.
    const std::string name = platform::AsciiUpper(Field(line, ' ', 1));
    if (name == "SET-COOKIE:") {
      ReceivedCookie = line.size() > 12 ? WithoutLineEnd(line).substr(12, 256) : std::string();
    } else if (name == "LOCATION:") {
      // "Location: " is 10 bytes long.
      Location = line.size() > 10 ? WithoutLineEnd(line).substr(10, 256) : std::string();
      locationInResponse_ = true;
    } else if (name == "CONTENT-LENGTH:") {
      const std::string value = WithoutLineEnd(line).substr(name.size());
      ExpectedBytes = ProgressLength(value);
      AnnouncedLength = AnnouncedContentLength(value);
    } else if (name == "TRANSFER-ENCODING:") {
      // The last coding is the one that frames the body.
      const std::string codings = platform::AsciiLower(WithoutLineEnd(line).substr(name.size()));
      const size_t end = codings.find_last_not_of(" \t");
      // "gzip, chunked " ends in chunked and is chunked; "chunked, gzip" is not.
      answerChunked_ = end != std::string::npos && end + 1 >= 7 &&
                       codings.compare(end + 1 - 7, 7, "chunked") == 0;
    } else if (name == "CONNECTION:") {
      const std::string value = platform::AsciiLower(WithoutLineEnd(line).substr(name.size()));
      // Any value that contains "close" ends reuse.
      if (value.find("close") != std::string::npos) answerKeepsConnection_ = false;
    }
    store(line);
  } while (!(line.empty() || line == "\n" || line == "\r\n"));
}

std::string THttpClient::ConnectionKey() const {
  return (Secure ? "https://" : "http://") + platform::AsciiLower(Host) + ":" +
         std::to_string(Port) + " " + Proxy + ":" + std::to_string(ProxyPort);
}

void THttpClient::Disconnect() {
  // The key is cleared so that a closed connection is never taken for a kept one.
  keptServer_.clear();
  TSockClient::Disconnect();
}

bool THttpClient::ConnectOrReuse() {
  const std::string server = ConnectionKey();
  // A connection is reused only for the same key and only while it has been idle for less than
  // KeptIdle.
  if (KeepAlive && IsConnected && keptServer_ == server &&
      std::chrono::steady_clock::now() - keptSince_ < KeptIdle) {
    StartOnKeptConnection();
    return true;
  }
  // Idle too long, or another server's: it goes.
  if (IsConnected || !keptServer_.empty()) Disconnect();
  Connect();
  return false;
}

void THttpClient::Exchange(bool reused) {
  const auto exchange = [this] {
    SendRequest();
    // ReplyCode is cleared after the send, so an answer with no status line shows 0.
    ReplyCode = 0;
    ReadResponseHeader();
  };
  if (!reused) {
    exchange();
    return;
  }
  // Header is cleared first, so if it is still empty afterwards, not a byte of the answer came.
  Header.clear();
  bool again = false;
  try {
    exchange();
    again = Header.empty();  // closed meanwhile: not a byte of answer
  } catch (const std::exception&) {
    // A retry happens only when the kept connection failed before any answer, with no cancel and
    // no time-out; otherwise the error goes to the caller.
    if (CancelRequested.load() || TimedOut || !Header.empty()) throw;
    again = true;
  }
  if (!again) return;
  // There is one retry, on a fresh connection; lastReused_ records that it was fresh.
  Disconnect();
  Connect();
  lastReused_ = false;
  exchange();
}

bool THttpClient::ReadBody(bool bodyWanted) {
  const int code = ReplyCode;
  // A body that is left unread leaves the connection unusable, hence false.
  if (!bodyWanted) {
    Body.clear();
    return false;
  }
  if (InputFileMode) {
    CaptureFile(Body);
    return false;
  }
  // Without KeepAlive, the body runs to the close.
  if (!KeepAlive) {
    CaptureString(Body, BodyLimit);
    return false;
  }
  // The connection is reusable for an HTTP/1.1 answer without a close and with a final status.
  const bool reusable = answerKeepsConnection_ && code >= 200;
  // These answers have no body by rule; 1xx answers are included.
  if (CurrentCommand == CmdType::cmdHead || code == 204 || code == 304 || code < 200) {
    Body.clear();
    return reusable;
  }
  Body.clear();
  // A negative BodyLimit means no limit beyond kMaxCapture.
  const size_t limit =
      std::min<size_t>(kMaxCapture, BodyLimit < 0 ? kMaxCapture : static_cast<size_t>(BodyLimit));
  if (answerChunked_) {
    // The decoder's limit is kMaxCapture, not `limit`, so going past BodyLimit only stops the
    // reading and is not a failure.
    ChunkedDecoder decoder(kMaxCapture);
    CaptureFramed(
        [&](const char* data, size_t n) {
          // Past the body limit the rest is not read: the connection goes.
          if (Body.size() >= limit) return size_t{0};
          return decoder.Feed(data, n, Body);
        },
        [&] { return decoder.Done() || decoder.Failed() || Body.size() >= limit; });
    if (decoder.Failed()) {
      throw ESockError(std::string("Malformed chunked body: ") + decoder.Error(),
                       std::string_view(decoder.Error()) == "body too large"
                           ? Failure::kTooLarge
                           : Failure::kMalformedBody);
    }
    // Closed in the middle of the coding: not the whole page.
    if (!decoder.Done() && Body.size() < limit)
      throw ESockError(kBodyCutShort, Failure::kBodyCutShort);
    // One Feed call may append past `limit`; the extra is cut off here.
    if (Body.size() > limit) Body.resize(limit);
    // Reuse needs the decoder to have reached the end of the body.
    return reusable && decoder.Done();
  }
  if (AnnouncedLength >= 0) {
    // This throws only when no BodyLimit was set; with one, the first `limit` bytes are read.
    if (static_cast<uint64_t>(AnnouncedLength) > kMaxCapture && BodyLimit < 0)
      throw EAbortError("Socket capture aborted", Failure::kTooLarge);
    const size_t want = std::min<size_t>(limit, static_cast<size_t>(AnnouncedLength));
    CaptureFramed(
        [&](const char* data, size_t n) {
          // The take never underflows, because reading stops once Body reaches `want`.
          const size_t take = std::min(n, want - Body.size());
          Body.append(data, take);
          return take;
        },
        [&] { return Body.size() >= want; });
    // A body cut short by the limit leaves bytes unread on the socket, so the connection is
    // closed.
    return reusable && Body.size() == static_cast<size_t>(AnnouncedLength);
  }
  // Neither: the close ends the body, and the connection with it.
  CaptureString(Body, BodyLimit);
  return false;
}

void THttpClient::DoRequest() {
  // The redirection count and the chain cookie start afresh with each call.
  int redirections = 0;
  chainCookie_.clear();
  chainCookieHost_.clear();
  for (;;) {
    ParseURL();
    BuildRequestHeader();
    // The callback sees the built header before anything is sent.
    if (OnAboutToSend) OnAboutToSend(*this);
    bool follow = false;
    bool keep = false;
    try {
      lastReused_ = ConnectOrReuse();
      Exchange(lastReused_);
      const bool bodyWanted = !OnHeader || OnHeader(*this);
      // Reuse is never kept in either file mode.
      keep = ReadBody(bodyWanted) && KeepAlive && !OutputFileMode && !InputFileMode;
      const int code = ReplyCode;
      // A body that stops short of its announced length (a close without
      // close_notify, a dropped connection) is not the page: the server's
      // words are not all there. Without a length, the close ends the body.
      const bool bodyExpected = bodyWanted && CurrentCommand != CmdType::cmdHead &&
                                !InputFileMode && code >= 200 && code != 204 && code != 304;
      // A short body is an error only if the limit allowed more: with a length of 1000, a
      // BodyLimit of 500 and 500 bytes read, it passes.
      if (bodyExpected && AnnouncedLength >= 0 &&
          static_cast<int64_t>(Body.size()) < AnnouncedLength &&
          (BodyLimit < 0 || Body.size() < static_cast<size_t>(BodyLimit))) {
        throw ESockError(kBodyCutShort, Failure::kBodyCutShort);
      }
      // 300 to 303, 307 and 308 are followed when they name a location; without
      // one the answer is final rather than sent to an earlier Location.
      follow = ((code >= 300 && code <= 303) || code == 307 || code == 308) && locationInResponse_;
      // Answers above 399 count as failures; 3xx answers that are not followed get neither
      // callback.
      if (code < 299) {
        if (OnSuccess) OnSuccess(CurrentCommand);
        ReportStatus(2, "Transaction Completed");
      } else if (code > 399) {
        if (OnFailure) OnFailure(CurrentCommand);
      } else if (follow) {
        // Against the address that answered: an https page's relative
        // location stays https, on that page's port.
        URL = ResolveLocation(Location, Secure, Host, Port);
      }
    } catch (...) {
      // Any error closes the connection so that it is not reused in a half-read state.
      Disconnect();
      throw;
    }
    if (keep) {
      // The key is recorded after the answer, so the next request to the same server can reuse the
      // connection.
      keptServer_ = ConnectionKey();
      keptSince_ = std::chrono::steady_clock::now();
    } else {
      Disconnect();
    }

    if (follow) {
      if (++redirections > kMaxRedirections) throw ESockError("Too many redirections");
      bool handled = false;
      // The cookie of this answer is carried to the next hop only when it has no control bytes,
      // and it stays bound to this host, port and scheme.
      if (!ReceivedCookie.empty() && !HasControlByte(ReceivedCookie)) {
        chainCookie_ = ReceivedCookie;
        chainCookieHost_ = Host;
        chainCookiePort_ = Port;
        chainCookieSecure_ = Secure;
      }
      // OnRedirect can set handled to stop the chain here.
      if (OnRedirect) OnRedirect(handled);
      if (handled) return;
    }
    // A 401 is never followed, so the loop returns right after this callback.
    if (ReplyCode == 401 && OnAuthenticationNeeded) OnAuthenticationNeeded(*this);
    if (!follow) return;
  }
}

}  // namespace tramo::http
