// SPDX-License-Identifier: MIT
// Kept connections (an option, off by default): HTTP/1.1 requests, bodies
// framed by their length or their chunked coding, one connection for the
// requests to one server, and the one retry when a kept connection closed.

#include <gtest/gtest.h>

#include <string>

#include "http/HttpClient.h"
#include "http/ScriptedServer.h"

namespace tramo::http {
namespace {

using namespace testing;

std::string Answer(const std::string& body, const std::string& more = "") {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + more +
         "\r\n" + body;
}

// A client with kept connections.
struct Kept : THttpClient {
  Kept() {
    TimeOut = 5000;
    KeepAlive = true;
  }
};

TEST(KeepAlive, OneConnectionServesTheRequestsToItsServer) {
  ScriptedServer server(
      {{ReadRequest(), Send(Answer("abc")), ReadRequest(),
        Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
             "3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n"),
        ReadRequest(), Send("HTTP/1.1 301 Moved\r\nLocation: /d\r\nContent-Length: 0\r\n\r\n"),
        ReadRequest(), Send(Answer("moved here")), Hold()}});
  Kept http;
  http.Get(server.base() + "/a");
  EXPECT_EQ(http.Body, "abc");
  EXPECT_FALSE(http.LastRequestReused());
  EXPECT_TRUE(http.IsConnected);
  http.Get(server.base() + "/b");
  EXPECT_EQ(http.Body, "hello");
  EXPECT_TRUE(http.LastRequestReused());
  http.Get(server.base() + "/c");  // the redirection on the same connection
  EXPECT_EQ(http.Body, "moved here");
  EXPECT_EQ(http.URL, server.base() + "/d");
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(server.requests()[0].rfind("GET /d HTTP/1.1\r\n", 0), 0u) << server.requests()[0];
  http.Disconnect();
  EXPECT_FALSE(http.IsConnected);
  server.Release();
}

// The server closed the kept connection before the next request: that
// request goes once more, on a new connection, and succeeds.
TEST(KeepAlive, ClosedMeanwhileIsAskedOnceMore) {
  ScriptedServer server({{ReadRequest(), Send(Answer("first")), Close()},
                         {ReadRequest(), Send(Answer("second")), Close()}});
  Kept http;
  http.Get(server.base() + "/1");
  EXPECT_EQ(http.Body, "first");
  http.Get(server.base() + "/2");
  EXPECT_EQ(http.Body, "second");
  EXPECT_FALSE(http.LastRequestReused());
  EXPECT_EQ(server.connections(), 2);
}

struct EndCase {
  const char* name;
  std::string answer;  // the first answer; the connection must not serve a second
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class NotKept : public ::testing::TestWithParam<EndCase> {};

TEST_P(NotKept, TheNextRequestConnectsAnew) {
  ScriptedServer server({{ReadRequest(), Send(GetParam().answer), Close()},
                         {ReadRequest(), Send(Answer("next")), Close()}});
  Kept http;
  http.Get(server.base() + "/1");
  EXPECT_EQ(http.Body, "body");
  EXPECT_FALSE(http.IsConnected);  // not kept: closed as the answer ended
  http.Get(server.base() + "/2");
  EXPECT_EQ(http.Body, "next");
  EXPECT_FALSE(http.LastRequestReused());
  EXPECT_EQ(server.connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotKept,
    ::testing::Values(EndCase{"ConnectionClose", Answer("body", "Connection: close\r\n")},
                      EndCase{"ConnectionCloseAnyCase", Answer("body", "connection: Close\r\n")},
                      EndCase{"Http10Answer", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody"},
                      EndCase{"NoLengthEndsAtTheClose", "HTTP/1.1 200 OK\r\n\r\nbody"}),
    [](const auto& row) { return std::string(row.param.name); });

// Another server's request closes the kept connection first.
TEST(KeepAlive, AnotherServerTakesANewConnection) {
  ScriptedServer one({{ReadRequest(), Send(Answer("one")), Hold()},
                      {ReadRequest(), Send(Answer("one again")), Hold()}});
  ScriptedServer two({{ReadRequest(), Send(Answer("two")), Hold()}});
  Kept http;
  http.Get(one.base() + "/");
  http.Get(two.base() + "/");
  http.Get(one.base() + "/");
  EXPECT_EQ(http.Body, "one again");
  EXPECT_EQ(one.connections(), 2);
  one.Release();
  two.Release();
}

struct BadCase {
  const char* name;
  std::string answer;
  Failure kind;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadBody : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadBody, FailsThePage) {
  ScriptedServer server({{ReadRequest(), Send(GetParam().answer), Close()}});
  Kept http;
  try {
    http.Get(server.base() + "/");
    FAIL() << "no failure";
  } catch (const ESockError& e) {
    EXPECT_EQ(e.kind(), GetParam().kind) << e.what();
  }
  EXPECT_FALSE(http.IsConnected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadBody,
    ::testing::Values(
        BadCase{"NotHex",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
                Failure::kMalformedBody},
        BadCase{"CutInAChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc",
                Failure::kBodyCutShort},
        BadCase{"OverlongSize",
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000000000000001\r\n",
                Failure::kMalformedBody},
        BadCase{"PastTheCap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000000\r\n",
                Failure::kTooLarge},
        BadCase{"LengthCutShort", Answer("abcdef").substr(0, 40), Failure::kBodyCutShort}),
    [](const auto& row) { return std::string(row.param.name); });

// Off, the client is as ever: HTTP/1.0 and a connection per request.
TEST(KeepAlive, OffByDefault) {
  ScriptedServer server({Reply(Answer("a")), Reply(Answer("b"))});
  THttpClient http;
  http.TimeOut = 5000;
  http.Get(server.base() + "/1");
  http.Get(server.base() + "/2");
  EXPECT_EQ(http.Body, "b");
  EXPECT_EQ(server.connections(), 2);
  EXPECT_EQ(server.requests()[1].rfind("GET /2 HTTP/1.0\r\n", 0), 0u);
}

}  // namespace
}  // namespace tramo::http
