// SPDX-License-Identifier: MIT
#include "http/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "http/ScriptedServer.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"

namespace tramo::http {
namespace {

using namespace testing;

// A client with every event recorded in order.
struct Recorded {
  // Five-second timeout for every test that uses this recorder, unless the test overrides it.
  THttpClient http;
  std::vector<std::string> events;
  Recorded() {
    http.TimeOut = 5000;
    http.OnAboutToSend = [this](TSockClient&) { events.push_back("AboutToSend"); };
    http.OnConnect = [this](TSockClient&) { events.push_back("Connect"); };
    // Consecutive packet events collapse into one entry. Event lists then do not depend on how
    // many reads the reply took.
    http.OnPacketRecvd = [this](TSockClient&) {
      if (events.back() != "PacketRecvd") events.push_back("PacketRecvd");
    };
    http.OnSuccess = [this](CmdType) { events.push_back("Success"); };
    http.OnFailure = [this](CmdType) { events.push_back("Failure"); };
    http.OnDisconnect = [this](TSockClient&) { events.push_back("Disconnect"); };
    http.OnRedirect = [this](bool&) { events.push_back("Redirect"); };
    http.OnAuthenticationNeeded = [this](TSockClient&) {
      events.push_back("AuthenticationNeeded");
    };
  }
};

// Pins down the exact HTTP/1.0 request: Host without a port, two Accept lines, and a form
// Content-type even on a GET. It also checks that ExpectedBytes comes from Content-Length and that
// Header keeps the blank line ending the header.
TEST(HttpClient, PlainGetSendsExactRequestAndReceivesBody) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello")});
  Recorded r;
  r.http.Get(server.base() + "/dir/page.html");
  EXPECT_EQ(server.requests().at(0),
            "GET /dir/page.html HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  EXPECT_EQ(r.http.Body, "hello");
  EXPECT_EQ(r.http.ReplyCode, 200);
  EXPECT_EQ(r.http.ExpectedBytes, 5);
  EXPECT_EQ(r.http.Port, server.port());  // the explicit port of the URL
  EXPECT_EQ(r.http.Header, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n");
  EXPECT_EQ(r.events, (std::vector<std::string>{"AboutToSend", "Connect", "PacketRecvd", "Success",
                                                "Disconnect"}));
}

// A URL with no path is stored back with "/" added, and that path is what goes on the request
// line.
TEST(HttpClient, HostWithoutPathGetsSlash) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
  Recorded r;
  r.http.Get(server.base());
  EXPECT_EQ(r.http.URL, server.base() + "/");
  EXPECT_EQ(server.requests().at(0).substr(0, 16), "GET / HTTP/1.0\r\n");
}

// Through a proxy, the request line carries the absolute URL including its port, and a
// Proxy-Connection line precedes Host. Host still omits the port.
TEST(HttpClient, ProxiedGetCarriesWholeUrl) {
  ScriptedServer proxy({Reply("HTTP/1.0 200 OK\r\n\r\nproxied")});
  Recorded r;
  r.http.Proxy = "127.0.0.1";
  r.http.ProxyPort = proxy.port();
  r.http.Get("http://www.example.invalid:8080/a.html");
  EXPECT_EQ(proxy.requests().at(0),
            "GET http://www.example.invalid:8080/a.html HTTP/1.0\r\n"
            "Proxy-Connection: Keep-Alive\r\n"
            "Host: www.example.invalid\r\n"
            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  EXPECT_EQ(r.http.Body, "proxied");
}

class SecureScheme : public ::testing::TestWithParam<const char*> {};
// The secure scheme is refused in either letter case. No event fires and the server is never
// connected.
TEST_P(SecureScheme, RefusedBeforeConnecting) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
  Recorded r;
  try {
    r.http.Get(std::string(GetParam()) + "://127.0.0.1:" + std::to_string(server.port()) + "/");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "HTTP Secure Socket is not supported");
  }
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(server.connections(), 0);
}
INSTANTIATE_TEST_SUITE_P(Table, SecureScheme, ::testing::Values("https", "HTTPS"),
                         [](const auto& row) { return std::string(row.param); });

// An empty URL throws before any event fires.
TEST(HttpClient, EmptyUrlRefused) {
  Recorded r;
  EXPECT_THROW(r.http.Get(""), std::runtime_error);
  EXPECT_TRUE(r.events.empty());
}

// A port that is not all digits throws std::invalid_argument during URL parsing, before any event
// fires.
TEST(HttpClient, NonNumericPortIsConversionError) {
  Recorded r;
  EXPECT_THROW(r.http.Get("http://127.0.0.1:8o/"), std::invalid_argument);
  EXPECT_TRUE(r.events.empty());
}

// A cookie set by a redirection goes with the rest of that chain, to the
// host that set it, and with nothing after it.
TEST(HttpClient, RedirectCookieStaysWithinItsChain) {
  // One scripted server answers all three requests in order: the 302, the 200 for /final.html, and
  // then /later.html.
  ScriptedServer server(
      {Reply("HTTP/1.0 302 Found\r\nSet-Cookie: id=42\r\nLocation: /final.html\r\n\r\nmoved"),
       Reply("HTTP/1.0 200 OK\r\n\r\nfinal body")});
  Recorded r;
  r.http.Get(server.base() + "/start.html");
  r.http.Get(server.base() + "/later.html");
  const std::vector<std::string> requests = server.requests();
  // Three requests: the start, the followed redirection carrying "Cookie: id=42", and the later
  // Get without it.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1],
            "GET /final.html HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "Cookie: id=42\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  EXPECT_EQ(requests[2],
            "GET /later.html HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  EXPECT_EQ(r.http.Body, "final body");
  // Success fires once per Get and Redirect once for the one followed 302.
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "Success"), 2);
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "Redirect"), 1);
}

TEST(HttpClient, RedirectCookieNotSentToAnotherHost) {
  ScriptedServer second({Reply("HTTP/1.0 200 OK\r\n\r\nfinal body")});
  // The redirection points to "localhost" instead of 127.0.0.1. The cookie is withheld because the
  // host name differs, even though it is the same machine.
  ScriptedServer first(
      {Reply("HTTP/1.0 302 Found\r\nSet-Cookie: id=42\r\nLocation: http://localhost:" +
             std::to_string(second.port()) + "/final.html\r\n\r\nmoved")});
  Recorded r;
  r.http.Get(first.base() + "/start.html");
  EXPECT_EQ(second.requests().at(0),
            "GET /final.html HTTP/1.0\r\n"
            "Host: localhost\r\n"
            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  EXPECT_EQ(r.http.Body, "final body");
}

// A zero byte or a bare CR in a cookie would cut the next request short or
// split a header line: such a cookie is not kept.
TEST(HttpClient, RedirectCookieWithControlByteNotKept) {
  // The explicit length of 40 keeps the embedded zero byte, which a plain C string would cut. It
  // spans the 20-byte status line and "Set-Cookie: a=" (14) plus the six bytes \0 b \r c \r \n.
  ScriptedServer server({Reply(std::string("HTTP/1.0 302 Found\r\nSet-Cookie: a=\0b\rc\r\n", 40) +
                               "Location: /final.html\r\n\r\n"),
                         Reply("HTTP/1.0 200 OK\r\n\r\nfinal body")});
  Recorded r;
  r.http.Get(server.base() + "/start.html");
  EXPECT_EQ(server.requests().at(1),
            "GET /final.html HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
            "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n"
            "Content-type: application/x-www-form-urlencoded\r\n"
            "\r\n");
  EXPECT_EQ(r.http.Body, "final body");
}

struct StatusCase {
  const char* name;
  std::string statusLine;
  int code;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusLine : public ::testing::TestWithParam<StatusCase> {};
// The status code must be plain decimal digits within range. Hex, a sign, 99999, or an empty field
// (the double space) all leave ReplyCode at 0.
TEST_P(StatusLine, CodeIsDecimalDigitsOnly) {
  ScriptedServer server({Reply(GetParam().statusLine + "\r\n\r\n")});
  Recorded r;
  r.http.Get(server.base() + "/");
  EXPECT_EQ(r.http.ReplyCode, GetParam().code);
}
INSTANTIATE_TEST_SUITE_P(Table, StatusLine,
                         ::testing::Values(StatusCase{"Plain", "HTTP/1.0 404 Not Found", 404},
                                           StatusCase{"NoReason", "HTTP/1.0 404", 404},
                                           StatusCase{"HexIsNotACode", "HTTP/1.0 0x194 X", 0},
                                           StatusCase{"SignIsNotACode", "HTTP/1.0 +404 X", 0},
                                           StatusCase{"TooLargeIsNotACode", "HTTP/1.0 99999 X", 0},
                                           StatusCase{"Empty", "HTTP/1.0  404", 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The handler records each URL about to be sent and throws on the second one. The exception leaves
// Get, so the redirected request is never sent but its URL is captured.
TEST(HttpClient, LocationWithoutSlashGoesToCurrentHost) {
  ScriptedServer server({Reply("HTTP/1.0 302 Found\r\nLocation: next.html\r\n\r\n")});
  Recorded r;
  std::vector<std::string> urls;
  r.http.OnAboutToSend = [&](TSockClient&) {
    urls.push_back(r.http.URL);
    if (urls.size() == 2) throw std::runtime_error("stop");
  };
  EXPECT_THROW(r.http.Get(server.base() + "/a.html"), std::runtime_error);
  ASSERT_EQ(urls.size(), 2u);
  // At the server's root, on the port that answered (not port 80).
  EXPECT_EQ(urls[1], server.base() + "/next.html");
}

// A handler that sets `handled` stops the client before it follows. The 301 body stays in Body,
// one connection is made, and no Success fires.
TEST(HttpClient, RedirectHandledStopsTheRequest) {
  ScriptedServer server({Reply("HTTP/1.0 301 Moved\r\nLocation: /x\r\n\r\nold")});
  Recorded r;
  r.http.OnRedirect = [&](bool& handled) { handled = true; };
  r.http.Get(server.base() + "/a");
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(r.http.Body, "old");
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "Success"), 0);
}

// A 404 still keeps its body and fires Failure. A 401 fires Failure with no packet event, and
// AuthenticationNeeded comes last, after Disconnect.
TEST(HttpClient, FailureAndAuthenticationEventOrder) {
  ScriptedServer server({Reply("HTTP/1.0 404 Not Found\r\n\r\n<a href=x.html>gone</a>"),
                         Reply("HTTP/1.0 401 Unauthorized\r\n\r\n")});
  Recorded r;
  r.http.Get(server.base() + "/missing");
  EXPECT_EQ(r.http.Body, "<a href=x.html>gone</a>");
  EXPECT_EQ(r.events, (std::vector<std::string>{"AboutToSend", "Connect", "PacketRecvd", "Failure",
                                                "Disconnect"}));
  r.events.clear();
  r.http.Get(server.base() + "/private");
  EXPECT_EQ(r.events, (std::vector<std::string>{"AboutToSend", "Connect", "Failure", "Disconnect",
                                                "AuthenticationNeeded"}));
}

// A server that closes without replying yields code 0, an empty header and an empty body, and this
// still counts as Success.
TEST(HttpClient, CloseWithoutReplyIsSuccessWithNothing) {
  ScriptedServer server({{ReadRequest(), Close()}});
  Recorded r;
  r.http.Get(server.base() + "/");
  EXPECT_EQ(r.http.ReplyCode, 0);
  EXPECT_EQ(r.http.Header, "");
  EXPECT_EQ(r.http.Body, "");
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "Success"), 1);
}

// Whether a body that ends at the close is whole, by what the header announced.
TEST(HttpClient, BodyShortOfItsAnnouncedLengthFails) {
  // kBodyCutShort is thrown only when fewer bytes than Content-Length arrive. That covers error
  // pages too, but not HEAD, not 304, and not a read stopped by a positive BodyLimit. A longer
  // body, or a Content-Length that is not a number, is accepted as whole. Every row but the last
  // uses BodyLimit -1.
  struct Case {
    const char* name;
    std::string response;
    bool head;
    int32_t limit;
    bool whole;
  };
  const Case cases[] = {
      {"Short", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(50, 'x'), false, -1,
       false},
      {"Exact", "HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\n" + std::string(50, 'x'), false, -1,
       true},
      {"Longer", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n" + std::string(50, 'x'), false, -1,
       true},
      {"NoLength", "HTTP/1.0 200 OK\r\n\r\n" + std::string(50, 'x'), false, -1, true},
      {"ZeroLength", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", false, -1, true},
      {"BadLength", "HTTP/1.0 200 OK\r\nContent-Length: 1x0\r\n\r\nabc", false, -1, true},
      {"ErrorPageShort", "HTTP/1.0 404 No\r\nContent-Length: 100\r\n\r\nabc", false, -1, false},
      {"Head", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", true, -1, true},
      {"NotModified", "HTTP/1.0 304 Same\r\nContent-Length: 100\r\n\r\n", false, -1, true},
      {"ReadToItsLimit", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(60, 'x'),
       false, 10, true},
  };
  for (const Case& c : cases) {
    ScriptedServer server({Reply(c.response)});
    Recorded r;
    r.http.BodyLimit = c.limit;
    std::string error;
    try {
      if (c.head) {
        r.http.Head(server.base() + "/");
      } else {
        r.http.Get(server.base() + "/");
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.whole ? "" : kBodyCutShort) << c.name;
  }
}

TEST(HttpClient, NoContentLengthKeepsExpectedBytesZero) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n" + std::string(200000, 'x'))});
  Recorded r;
  std::vector<std::pair<int, int>> progress;
  // Replacing OnPacketRecvd drops the recorder's event list for this test. Only the progress
  // counters are collected.
  r.http.OnPacketRecvd = [&](TSockClient& c) {
    progress.emplace_back(c.ReceivedBytes, c.ExpectedBytes);
  };
  r.http.Get(server.base() + "/");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().first, 200000);
  // Without Content-Length, ExpectedBytes stays 0 at every packet, while ReceivedBytes reaches the
  // full 200000.
  for (const auto& p : progress) EXPECT_EQ(p.second, 0);
}

// One hostile script, the abort text it must cause, and the body expected afterwards.
struct AbortCase {
  const char* name;
  Script script;
  const char* text;
  const char* body;  // null: what arrived depends on the timing
};
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

// Each row with kept connections off and on.
class HostileServer : public ::testing::TestWithParam<std::tuple<AbortCase, bool>> {};

// With a 300 ms timeout, each script must end in EAbortError with the expected text well inside 10
// seconds, even where the server sleeps 30 s. The connection must be closed afterwards.
TEST_P(HostileServer, CannotHoldTheFetch) {
  const AbortCase& c = std::get<0>(GetParam());
  ScriptedServer server({c.script});
  Recorded r;
  r.http.TimeOut = 300;
  r.http.KeepAlive = std::get<1>(GetParam());
  const auto start = std::chrono::steady_clock::now();
  try {
    r.http.Get(server.base() + "/");
    FAIL();
  } catch (const EAbortError& e) {
    EXPECT_STREQ(e.what(), c.text);
  }
  if (c.body != nullptr) {
    EXPECT_EQ(r.http.Body, c.body);  // what arrived is kept
  }
  EXPECT_FALSE(r.http.IsConnected);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Each row runs with KeepAlive off and on. The header limits are exceeded by small margins: 70000
// bytes in one line (over 65536), 1001 lines (over 1000), and 130 lines of 9009 bytes, which is
// 1,171,170 bytes, over 1,048,576.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileServer,
    ::testing::Combine(
        ::testing::Values(
            AbortCase{"KeepsConnectionOpenAfterBody",
                      {ReadRequest(), Send("HTTP/1.0 200 OK\r\n\r\nbody"), Sleep(30000)},
                      "Socket capture aborted",
                      "body"},
            // No body was begun: Body keeps what it held.
            AbortCase{
                "Silent", {ReadRequest(), Sleep(30000)}, "Socket readln aborted", "Default.htm"},
            AbortCase{"HeaderLineOver64KiB",
                      Reply("HTTP/1.0 200 OK\r\nX-Long: " + std::string(70000, 'a') + "\r\n\r\n"),
                      "Socket readln aborted", "Default.htm"},
            AbortCase{
                "MoreThan1000HeaderLines",
                {ReadRequest(), Send("HTTP/1.0 200 OK\r\n"), RepeatSend("X: y\r\n", 1001), Close()},
                "Socket readln aborted",
                "Default.htm"},
            AbortCase{"HeaderOver1MiB",
                      {ReadRequest(), Send("HTTP/1.0 200 OK\r\n"),
                       RepeatSend("X-Big: " + std::string(9000, 'b') + "\r\n", 130), Close()},
                      "Socket readln aborted",
                      "Default.htm"},
            AbortCase{
                "TricklingHeader",
                {ReadRequest(), Send("HTTP/1.0 200 OK\r\n"), TrickleLines("X-Drip: 1\r\n", 10)},
                "Socket readln aborted",
                "Default.htm"},
            // Kept connections: a chunked body that never ends, a length never reached.
            AbortCase{"ChunksWithoutEnd",
                      {ReadRequest(), Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"),
                       TrickleLines("1\r\nx\r\n", 10)},
                      "Socket capture aborted",
                      nullptr},
            AbortCase{"LengthNeverReached",
                      {ReadRequest(), Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"),
                       Sleep(30000)},
                      "Socket capture aborted",
                      "abc"}),
        ::testing::Bool()),
    [](const auto& row) {
      // The kept-connection runs get the "KeptConnection" suffix, so both variants of each row
      // have distinct names.
      return std::string(std::get<0>(row.param).name) +
             (std::get<1>(row.param) ? "KeptConnection" : "");
    });

// A refused connection and an unknown host give distinct ESockError texts. The second case
// resolves through the local name server, which answers not-found.
TEST(HttpClient, RefusedAndUnknownHostTexts) {
  Recorded r;
  try {
    r.http.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    FAIL();
  } catch (const ESockError& e) {
    EXPECT_STREQ(e.what(), "Connection Failed");
  }
  tramo::testing::NameServer names(tramo::testing::NameServer::Mode::kNotFound);
  tramo::testing::NameServerOverride use(names.Address());
  try {
    r.http.Get("http://no-such-host.test/");
    FAIL();
  } catch (const ESockError& e) {
    EXPECT_STREQ(e.what(), "Null Remote Address");
  }
}

// ---- what a hostile server or page cannot do ----

TEST(HttpClient, AtMostTwentyRedirections) {
  // The server repeats the same 302 to every request. 21 connections are the first request plus 20
  // followed redirections; the next redirection throws instead of connecting.
  ScriptedServer server({Reply("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n")});
  Recorded r;
  try {
    r.http.Get(server.base() + "/start");
    FAIL();
  } catch (const ESockError& e) {
    EXPECT_STREQ(e.what(), "Too many redirections");
  }
  EXPECT_EQ(server.connections(), 21);
}

struct RedirectCase {
  const char* name;
  std::string response;
  int connections;
};
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

// 303, 307 and 308 with a location are followed like 302; other 3xx
// answers, and a redirection without a location, end the request as final.
class RedirectStatus : public ::testing::TestWithParam<RedirectCase> {};
// Two connections mean the redirection was followed to /b. One means the 3xx answer was taken as
// final.
TEST_P(RedirectStatus, FollowedOrFinal) {
  ScriptedServer server({Reply(GetParam().response), Reply("HTTP/1.0 200 OK\r\n\r\nB")});
  Recorded r;
  r.http.Get(server.base() + "/a");
  EXPECT_EQ(server.connections(), GetParam().connections);
  if (GetParam().connections == 2) {
    EXPECT_EQ(r.http.Body, "B");
  }
}
INSTANTIATE_TEST_SUITE_P(
    Table, RedirectStatus,
    ::testing::Values(
        RedirectCase{"SeeOther", "HTTP/1.0 303 See Other\r\nLocation: /b\r\n\r\n", 2},
        RedirectCase{"Temporary", "HTTP/1.0 307 Temporary Redirect\r\nLocation: /b\r\n\r\n", 2},
        RedirectCase{"Permanent", "HTTP/1.0 308 Permanent Redirect\r\nLocation: /b\r\n\r\n", 2},
        RedirectCase{"NotModifiedIsFinal", "HTTP/1.0 304 Not Modified\r\n\r\n", 1},
        RedirectCase{"SeeOtherWithoutLocation", "HTTP/1.0 303 See Other\r\n\r\n", 1},
        RedirectCase{"FoundWithoutLocation", "HTTP/1.0 302 Found\r\n\r\n", 1},
        RedirectCase{"ChoicesWithoutLocation", "HTTP/1.0 300 Multiple Choices\r\n\r\n", 1},
        RedirectCase{"UnknownThreeHundred", "HTTP/1.0 399 Odd\r\nLocation: /b\r\n\r\n", 1}),
    [](const auto& row) { return std::string(row.param.name); });

// A redirection without a Location must not go to the one an earlier
// response named, perhaps on another page or in an earlier run.
TEST(HttpClient, RedirectWithoutLocationNeverUsesAStaleOne) {
  // The first chain visits the stale server once. The second 302 has no Location, so it must end
  // as final with its own code and body instead of reusing the earlier target.
  ScriptedServer stale({Reply("HTTP/1.0 200 OK\r\n\r\nstale")});
  ScriptedServer server({Reply("HTTP/1.0 302 Found\r\nLocation: " + stale.base() + "/old\r\n\r\n"),
                         Reply("HTTP/1.0 302 Found\r\n\r\nno location")});
  Recorded r;
  r.http.Get(server.base() + "/first");
  ASSERT_EQ(stale.connections(), 1);
  r.http.Get(server.base() + "/second");
  EXPECT_EQ(stale.connections(), 1);
  EXPECT_EQ(r.http.ReplyCode, 302);
  EXPECT_EQ(r.http.Body, "no location");
}

// 65 MiB are sent. The body must stop at exactly 64 MiB (67,108,864 bytes) with an abort. The 60 s
// timeout rules out slowness as the cause.
TEST(HttpClient, BodyIsCappedAt64MiB) {
  const std::string chunk(1 << 20, 'z');
  ScriptedServer server(
      {{ReadRequest(), Send("HTTP/1.0 200 OK\r\n\r\n"), RepeatSend(chunk, 65), Close()}});
  Recorded r;
  r.http.TimeOut = 60000;
  try {
    r.http.Get(server.base() + "/big");
    FAIL();
  } catch (const EAbortError& e) {
    EXPECT_STREQ(e.what(), "Socket capture aborted");
  }
  EXPECT_EQ(r.http.Body.size(), size_t{64} << 20);
}

TEST(HttpClient, LineBreaksInUrlCannotInjectHeaders) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
  Recorded r;
  // The space, CR and LF are percent-encoded, so the request line stays one line and no extra
  // header appears.
  r.http.Get(server.base() + "/a b\r\nX-Injected: 1");
  const std::string request = server.requests().at(0);
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /a%20b%0D%0AX-Injected:%201 HTTP/1.0");
  EXPECT_EQ(request.find("\r\nX-Injected"), std::string::npos);
}

// The request line is ASCII: a UTF-8 or Shift_JIS path goes out as %XX.
TEST(HttpClient, PathBytesAboveAsciiArePercentEncoded) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
  Recorded r;
  // Bytes above 0x7F become %XX in uppercase hex. ASCII, the query string and the existing "%41"
  // are sent unchanged.
  r.http.Get(server.base() + "/\xe7\x94\xbb/\x83\x41.jpg?q=%41");
  const std::string request = server.requests().at(0);
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /%E7%94%BB/%83A.jpg?q=%41 HTTP/1.0");
}

TEST(HttpClient, PostSendsEncodedBody) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
  Recorded r;
  // Post form-encodes its body, so "a b" is sent as "a+b". Content-Length 3 counts the encoded
  // bytes.
  r.http.Post(server.base() + "/form", "a b");
  const std::string request = server.requests().at(0);
  EXPECT_EQ(request.substr(0, 21), "POST /form HTTP/1.0\r\n");
  EXPECT_NE(request.find("\r\nContent-Length: 3\r\n\r\na+b"), std::string::npos);
}

TEST(HttpClient, FileModesSendAndReceiveFiles) {
  tramo::testing::TempDir dir;
  dir.Write("payload.txt", "file body");
  ScriptedServer server({Reply("HTTP/1.0 201 Created\r\nX-A: b\r\n\r\nstored")});
  Recorded r;
  int sentPackets = 0;
  r.http.OnPacketSent = [&](TSockClient&) { ++sentPackets; };
  // In file modes, Body and Header hold the paths of the files the reply is written to, and Put's
  // second argument names the file whose content is sent.
  r.http.OutputFileMode = true;
  r.http.InputFileMode = true;
  r.http.Body = dir.path() + "/body.out";
  r.http.Header = dir.path() + "/header.out";
  r.http.Put(server.base() + "/up", dir.path() + "/payload.txt");
  const std::string request = server.requests().at(0);
  EXPECT_NE(request.find("\r\nContent-Length: 9\r\n\r\nfile body"), std::string::npos);
  EXPECT_GE(sentPackets, 1);
  // SentBytes counts only the 9 body bytes read from the file.
  EXPECT_EQ(r.http.SentBytes, 9);
  std::ifstream body(r.http.Body), header(r.http.Header);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(body), {}), "stored");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(header), {}),
            "HTTP/1.0 201 Created\r\nX-A: b\r\n\r\n");
}

// A user id alone adds no Authorization line. Once the password is set too, the second request
// carries Basic authorization.
TEST(HttpClient, AuthorizationOnlyWithBothCredentials) {
  ScriptedServer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
  Recorded r;
  r.http.HeaderInfo.UserId = "user";
  r.http.Get(server.base() + "/");
  EXPECT_EQ(server.requests().at(0).find("Authorization"), std::string::npos);
  r.http.HeaderInfo.Password = "pass";
  r.http.Get(server.base() + "/");
  EXPECT_NE(server.requests().at(1).find("Authorization: Basic dXNlcjpwYXNz\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tramo::http

namespace tramo::http {
namespace {

// Through a real HTTP proxy from Debian, started here on 127.0.0.1.
TEST(HttpClient, FetchThroughTinyproxy) {
  // A real proxy process forwards to the scripted origin. The origin's one request must name the
  // requested path.
  tramo::testing::TinyProxy proxy;
  ScriptedServer origin({Reply("HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\nfrom origin!")});
  THttpClient http;
  http.TimeOut = 10000;
  http.Proxy = "127.0.0.1";
  http.ProxyPort = proxy.port();
  http.Get(origin.base() + "/page.html");
  EXPECT_EQ(http.ReplyCode, 200);
  EXPECT_EQ(http.Body, "from origin!");
  ASSERT_EQ(origin.requests().size(), 1u);
  EXPECT_NE(origin.requests()[0].find("/page.html"), std::string::npos);
}

}  // namespace
}  // namespace tramo::http
