// SPDX-License-Identifier: MIT
// TLS in the socket component, against nginx speaking TLS on loopback with
// a certificate authority made by the test.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "http/HttpClient.h"
#include "http/ScriptedServer.h"
#include "http/SockClient.h"
#include "http/TlsConnection.h"
#include "support/ExternalServer.h"
#include "support/TestCertificates.h"
#include "support/TlsServer.h"

namespace tramo::http {
namespace {

class Client : public TSockClient {
 public:
  using TSockClient::TSockClient;
};

// Points `client` at a TLS server on 127.0.0.1:`port`.
void Aim(Client& client, int port, int timeOut = 5000) {
  client.Host = "127.0.0.1";
  client.Port = port;
  client.Secure = true;
  client.TimeOut = timeOut;
}

// An HTTP client with HTTPS pages on, checking against `caFile`.
void AllowHttps(THttpClient& http, const std::string& caFile) {
  http.TimeOut = 5000;
  http.AllowHttps = true;
  http.Tls.caFile = caFile;
}

// The error text of a Connect that must fail.
// The error text, with the failure's kind after it unless it is kOther.
std::string ConnectError(Client& client) {
  try {
    client.Connect();
    return "connected";
  } catch (const ESockError& e) {
    switch (e.kind()) {
      case Failure::kCertificateUntrusted:
        return std::string(e.what()) + " (untrusted)";
      case Failure::kCertificateExpired:
        return std::string(e.what()) + " (expired)";
      case Failure::kCertificateHostMismatch:
        return std::string(e.what()) + " (host mismatch)";
      default:
        return e.what();
    }
  }
}

// GET / over TLS; the status line, or the error text.
std::string StatusLine(Client& client, int port) {
  Aim(client, port);
  try {
    client.Connect();
    client.Write("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    std::string line = client.ReadLn();
    client.Disconnect();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  } catch (const ESockError& e) {
    return e.what();
  }
}

// A folder with index.html served by nginx over TLS, with a certificate for
// 127.0.0.1 valid for `days` (negative: expired) from an authority made for the test.
struct TlsSite {
  explicit TlsSite(const std::string& index = "x", const std::string& extraServerLines = "",
                   int days = 2)
      : served(certificates.Issue("served", days)),
        nginx(root.path(), extraServerLines, served + ".crt", served + ".key") {
    root.Write("index.html", index);
  }
  tramo::testing::TempDir root;
  tramo::testing::TestCertificates certificates;
  std::string served;  // the certificate's files, without their endings
  tramo::testing::Nginx nginx;
};

TEST(Tls, FetchesOverTlsAndResumesTheSession) {
  TlsSite site;
  Client client;
  client.Tls.caFile = site.certificates.caFile();
  EXPECT_EQ(StatusLine(client, site.nginx.port()), "HTTP/1.1 200 OK");
  EXPECT_FALSE(client.TlsResumed);
  EXPECT_EQ(StatusLine(client, site.nginx.port()), "HTTP/1.1 200 OK");
  EXPECT_TRUE(client.TlsResumed) << "the second connection to the host resumes its session";
}

TEST(Tls, UntrustedAuthorityIsRefused) {
  TlsSite site;
  Client strict;  // the system's trust store does not know the test authority
  EXPECT_EQ(StatusLine(strict, site.nginx.port()), "Certificate not trusted");
  Client lax;
  lax.Tls.verify = false;
  EXPECT_EQ(StatusLine(lax, site.nginx.port()), "HTTP/1.1 200 OK");
  // The session the unchecked connection made must not let a checked one through.
  Client strictAgain;
  EXPECT_EQ(StatusLine(strictAgain, site.nginx.port()), "Certificate not trusted");
}

TEST(Tls, HostNameMismatchIsRefused) {
  TlsSite site;  // its certificate names 127.0.0.1 only
  Client client;
  client.Tls.caFile = site.certificates.caFile();
  Aim(client, site.nginx.port());
  client.Host = "localhost";
  EXPECT_EQ(ConnectError(client), "Certificate host name mismatch (host mismatch)");
}

TEST(Tls, ExpiredCertificateIsRefused) {
  TlsSite site("x", "", -1);
  Client client;
  client.Tls.caFile = site.certificates.caFile();
  Aim(client, site.nginx.port());
  EXPECT_EQ(ConnectError(client), "Certificate expired (expired)");
}

TEST(Tls, SilentOrPlainServerEndsTheHandshake) {
  using namespace http::testing;
  ScriptedServer silent({{Sleep(30000)}});
  Client waiting;
  Aim(waiting, silent.port(), 300);
  EXPECT_EQ(ConnectError(waiting), "TLS handshake timed out");
  ScriptedServer plain({{Send("HTTP/1.0 200 OK\r\n\r\nplain text"), Close()}});
  Client client;
  EXPECT_EQ(StatusLine(client, plain.port()), "TLS handshake failed");
}

TEST(Tls, CancelEndsTheHandshake) {
  using namespace http::testing;
  ScriptedServer silent({{Sleep(30000)}});
  Client client;
  Aim(client, silent.port(), 30000);
  std::thread canceller([&] {
    silent.WaitConnections(1);
    client.Cancel();
  });
  EXPECT_EQ(ConnectError(client), "Connection Canceled");
  canceller.join();
}

// With the option on, the HTTP client fetches "https" addresses over TLS and
// follows redirections between http and https both ways; with it off it
// refuses them as before.
TEST(Tls, HttpClientFetchesHttpsAndRedirectsBothWays) {
  using namespace http::testing;
  TlsSite site("secure body",
               "    location = /to-plain { return 302 http://127.0.0.1:$arg_port/plain; }\n");
  const tramo::testing::Nginx& nginx = site.nginx;
  ScriptedServer toSecure(
      {Reply("HTTP/1.0 302 Found\r\nLocation: " + nginx.tlsBase() + "/index.html\r\n\r\n")});
  ScriptedServer plain({Reply("HTTP/1.0 200 OK\r\n\r\nplain body")});

  THttpClient http;
  AllowHttps(http, site.certificates.caFile());
  http.Get(nginx.tlsBase() + "/index.html");
  EXPECT_EQ(http.ReplyCode, 200);
  EXPECT_EQ(http.Body, "secure body");

  http.Get(toSecure.base() + "/start");  // http to https
  EXPECT_EQ(http.Body, "secure body");

  http.Get(nginx.tlsBase() + "/to-plain?port=" + std::to_string(plain.port()));  // https to http
  EXPECT_EQ(http.Body, "plain body");
  EXPECT_EQ(plain.connections(), 1);

  THttpClient off;
  try {
    off.Get(nginx.tlsBase() + "/index.html");
    FAIL() << "fetched with the option off";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "HTTP Secure Socket is not supported");
  }
}

// Kept connections over TLS: the requests to one server share one TLS
// connection (nginx's connection number), directly and through the proxy's tunnel.
TEST(Tls, KeptConnectionCarriesTheRequests) {
  TlsSite site("kept body");
  tramo::testing::TinyProxy proxy;
  for (const bool viaProxy : {false, true}) {
    SCOPED_TRACE(viaProxy ? "through the proxy" : "direct");
    THttpClient http;
    AllowHttps(http, site.certificates.caFile());
    http.KeepAlive = true;
    if (viaProxy) {
      http.Proxy = "127.0.0.1";
      http.ProxyPort = proxy.port();
    }
    const size_t before = site.nginx.AccessLog().size();
    for (int i = 0; i < 3; ++i) {
      http.Get(site.nginx.tlsBase() + "/index.html");
      EXPECT_EQ(http.Body, "kept body");
    }
    EXPECT_TRUE(http.LastRequestReused());
    http.Disconnect();
    const std::vector<std::string> log = site.nginx.AccessLog(before + 3);
    ASSERT_EQ(log.size(), before + 3);
    const auto connection = [](const std::string& line) { return line.substr(line.rfind(' ')); };
    for (size_t i = before; i < log.size(); ++i) {
      EXPECT_NE(log[i].find("HTTP/1.1\" 200"), std::string::npos) << log[i];
      EXPECT_EQ(connection(log[i]), connection(log[before])) << log[i];
    }
  }
}

// Through the HTTP proxy an https fetch asks for a tunnel (CONNECT) and runs
// TLS inside it; the request inside names only the path, as a direct one does.
TEST(Tls, HttpsThroughTheProxyTunnel) {
  TlsSite site("tunnelled body");
  const tramo::testing::Nginx& nginx = site.nginx;
  tramo::testing::TinyProxy proxy;
  THttpClient http;
  AllowHttps(http, site.certificates.caFile());
  http.Proxy = "127.0.0.1";
  http.ProxyPort = proxy.port();
  http.Get(nginx.tlsBase() + "/index.html");
  EXPECT_EQ(http.ReplyCode, 200);
  EXPECT_EQ(http.Body, "tunnelled body");
  const std::vector<std::string> log = nginx.AccessLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("\"GET /index.html HTTP/1.0\" 200"), std::string::npos) << log[0];
}

TEST(Tls, ProxyAnswersToTheTunnelRequest) {
  using namespace http::testing;
  struct Case {
    std::string answer;
    std::string error;
  };
  const Case cases[] = {
      {"HTTP/1.0 403 Forbidden\r\n\r\n", "Proxy refused the tunnel"},
      {"garbage\r\n\r\n", "Proxy refused the tunnel"},
      {"HTTP/1.0 200 Connection established\r\n",
       "Proxy refused the tunnel"},  // closed in the header
      {"HTTP/1.0 200 Connection established\r\n\r\nnot tls", "TLS handshake failed"},
  };
  for (const Case& c : cases) {
    ScriptedServer proxy({{ReadRequest(), Send(c.answer), Close()}});
    THttpClient http;
    AllowHttps(http, "");
    http.Proxy = "127.0.0.1";
    http.ProxyPort = proxy.port();
    try {
      http.Get("https://127.0.0.1:1/index.html");
      ADD_FAILURE() << "fetched through " << c.answer;
    } catch (const ESockError& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.answer;
    }
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0], "CONNECT 127.0.0.1:1 HTTP/1.0\r\nHost: 127.0.0.1:1\r\n\r\n");
  }
}

// How a TLS server ends the body: a close with or without close_notify is
// the end of an HTTP/1.0 body; a reset is a failure, as it is without TLS.
TEST(Tls, HowTheServerEndsTheConnection) {
  using End = tramo::testing::TlsServer::End;
  tramo::testing::TestCertificates certificates;
  for (const End end : {End::kCloseNotify, End::kCloseWithoutNotify, End::kReset}) {
    tramo::testing::TlsServer server(certificates.certificateFile(), certificates.keyFile(),
                                     "HTTP/1.0 200 OK\r\n\r\nthe body", end);
    THttpClient http;
    AllowHttps(http, certificates.caFile());
    std::string error;
    try {
      http.Get(server.base() + "/");
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (end == End::kReset) {
      EXPECT_EQ(error, "10054:Connection reset by peer");  // as without TLS
    } else {
      EXPECT_EQ(error, "") << static_cast<int>(end);
      EXPECT_EQ(http.Body, "the body") << static_cast<int>(end);
    }
  }
}

// A body that ends before its Content-Length is not the page, however the
// server ends the connection; one that reaches it is.
TEST(Tls, BodyCutShortOfItsLengthFails) {
  using End = tramo::testing::TlsServer::End;
  tramo::testing::TestCertificates certificates;
  const std::string part(256 << 10, 'x');
  for (const End end : {End::kCloseNotify, End::kCloseWithoutNotify}) {
    tramo::testing::TlsServer server(certificates.certificateFile(), certificates.keyFile(),
                                     {"HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n" + part,
                                      "HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\nthe body"},
                                     end);
    THttpClient http;
    AllowHttps(http, certificates.caFile());
    try {
      http.Get(server.base() + "/");
      ADD_FAILURE() << "a quarter of the body passed as the page";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), http::kBodyCutShort);
    }
    http.Get(server.base() + "/");
    EXPECT_EQ(http.Body, "the body");
  }
}

// Whatever a peer sends in place of a handshake ends the connection with an
// error, within the time-out.
TEST(Tls, HostileHandshakesFail) {
  using namespace http::testing;
  const Script scripts[] = {
      {Sleep(200), Send("\x16\x03\x03\x00\x50\x02\x00"), Close()},  // a record cut short
      {Sleep(200), Reset()},                                        // reset after the hello
      {Sleep(200), Send(std::string(300, '\x15')), Close()},        // alerts of nonsense
      {Sleep(200), Send("\x16\x03\x03\xff\xff"), RepeatSend("x", 70000), Close()},
  };
  for (const Script& script : scripts) {
    ScriptedServer server({script});
    Client client;
    Aim(client, server.port(), 3000);
    const std::string error = ConnectError(client);
    EXPECT_EQ(error, "TLS handshake failed");
    EXPECT_FALSE(client.TimedOut);
  }
}

// An https page's redirection stays on TLS, at that page's port, whatever
// form its Location takes, and the cookie it sets (Secure among its
// attributes) goes only back to that server over TLS: a plain server never
// hears from the chain, and the TLS server never receives plain text.
TEST(Tls, RedirectionsFromHttpsStayOnTls) {
  using namespace http::testing;
  tramo::testing::TestCertificates certificates;
  ScriptedServer plain({Reply("HTTP/1.0 200 OK\r\n\r\nplain body")});
  struct Case {
    std::string location;  // "PORT" stands for the TLS server's port
    std::string target;    // what the second request asks for
  };
  const Case cases[] = {
      {"/next.html", "/next.html"},
      {"next.html", "/next.html"},
      {"sub/next.html", "/sub/next.html"},
      {"//127.0.0.1:PORT/other.html", "/other.html"},
      {"https://127.0.0.1:PORT/abs.html", "/abs.html"},
  };
  for (const Case& c : cases) {
    // Absolute and "//" values name this second server.
    tramo::testing::TlsServer server(
        certificates.certificateFile(), certificates.keyFile(),
        std::vector<std::string>{"HTTP/1.0 200 OK\r\n\r\nsecure body"});
    std::string location = c.location;
    if (const size_t at = location.find("PORT"); at != std::string::npos)
      location.replace(at, 4, std::to_string(server.port()));
    tramo::testing::TlsServer redirecting(
        certificates.certificateFile(), certificates.keyFile(),
        std::vector<std::string>{"HTTP/1.0 302 Found\r\nSet-Cookie: SID=secret; Secure\r\n"
                                 "Location: " +
                                     location + "\r\n\r\n",
                                 "HTTP/1.0 200 OK\r\n\r\nsecure body"});
    // Relative values are resolved against the redirecting server itself.
    const bool sameServer = c.location.find("PORT") == std::string::npos;
    tramo::testing::TlsServer& second = sameServer ? redirecting : server;
    THttpClient http;
    AllowHttps(http, certificates.caFile());
    http.Get(redirecting.base() + "/start.html");
    EXPECT_EQ(http.ReplyCode, 200) << c.location;
    EXPECT_EQ(http.Body, "secure body") << c.location;
    EXPECT_EQ(redirecting.failedHandshakes(), 0) << c.location << ": plain text to a TLS port";
    const std::vector<std::string> requests = second.requests();
    ASSERT_EQ(requests.size(), sameServer ? 2u : 1u) << c.location;
    const std::string& request = requests.back();
    EXPECT_EQ(request.rfind("GET " + c.target + " HTTP/1.0\r\n", 0), 0u) << request;
    // The cookie goes back only to the server (scheme, host and port) that set it.
    EXPECT_EQ(request.find("Cookie: SID=secret; Secure\r\n") != std::string::npos, sameServer)
        << request;
  }
  // Absolute https to http: followed, but the https cookie stays behind.
  tramo::testing::TlsServer toPlain(
      certificates.certificateFile(), certificates.keyFile(),
      std::vector<std::string>{
          "HTTP/1.0 302 Found\r\nSet-Cookie: SID=secret; Secure\r\nLocation: " + plain.base() +
          "/p.html\r\n\r\n"});
  THttpClient http;
  AllowHttps(http, certificates.caFile());
  http.Get(toPlain.base() + "/start.html");
  EXPECT_EQ(http.Body, "plain body");
  ASSERT_EQ(plain.requests().size(), 1u);
  EXPECT_EQ(plain.requests()[0].find("Cookie:"), std::string::npos) << plain.requests()[0];
}

// A cookie set over plain HTTP with Secure among its attributes is never
// sent back over plain HTTP; one without it is, as ever.
TEST(Tls, SecureCookieNeverGoesOverPlainHttp) {
  using namespace http::testing;
  for (const char* attributes : {"; Secure", "; path=/; secure ", ""}) {
    ScriptedServer server({Reply(std::string("HTTP/1.0 302 Found\r\nSet-Cookie: SID=s") +
                                 attributes + "\r\nLocation: /next.html\r\n\r\n"),
                           Reply("HTTP/1.0 200 OK\r\n\r\nnext")});
    THttpClient http;
    http.TimeOut = 5000;
    http.Get(server.base() + "/start.html");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].find("Cookie: SID=s") != std::string::npos, *attributes == 0)
        << attributes << "\n"
        << server.requests()[1];
  }
}

TEST(Tls, LocationResolvesAgainstTheAnsweringAddress) {
  struct Case {
    std::string location;
    bool secure;
    int port;
    std::string address;
  };
  const Case cases[] = {
      {"/a.html", true, 443, "https://h/a.html"},
      {"/a.html", true, 8443, "https://h:8443/a.html"},
      {"a.html", false, 8080, "http://h:8080/a.html"},
      {"//x:1/y", true, 8443, "https://x:1/y"},
      {"//x/y", false, 80, "http://x/y"},
      {"http://x/y", true, 443, "http://x/y"},
      {"HTTPS://x/y", false, 80, "HTTPS://x/y"},
      {"ftp://x/y", false, 80, "ftp://x/y"},
      {"", true, 443, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveLocation(c.location, c.secure, "h", c.port), c.address) << c.location;
  }
}

// A server name OpenSSL refuses (longer than SNI allows, or with a NUL) fails
// the connection before a byte is sent: it must never go on without the
// check of the certificate's name.
TEST(Tls, NameOpenSslRefusesFailsTheConnection) {
  for (const std::string& host : {std::string(300, 'a') + ".example", std::string("a\0b", 3)}) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    {
      TlsConnection tls(fds[0], host, 443, TlsSettings{});
      EXPECT_EQ(tls.Handshake(), TlsConnection::Want::kError);
      EXPECT_EQ(tls.ErrorText(), "TLS could not be set up");
      char byte;
      EXPECT_EQ(::recv(fds[1], &byte, 1, MSG_DONTWAIT), -1) << "a hello was sent";
    }
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

}  // namespace
}  // namespace tramo::http
