// SPDX-License-Identifier: MIT
#include "http/SockClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include "http/ScriptedServer.h"
#include "support/NameServer.h"

namespace tramo::http {
namespace {

using namespace testing;
using tramo::testing::NameServer;
using tramo::testing::NameServerOverride;

class Client : public TSockClient {
 public:
  using TSockClient::TSockClient;
};

// A client connected to `server`, each waiting phase limited to `timeOut` ms.
std::unique_ptr<Client> ConnectedTo(ScriptedServer& server, int timeOut) {
  auto client = std::make_unique<Client>();
  client->Host = "127.0.0.1";
  // Connect throws ESockError when it fails, so a test built on this helper fails before its own
  // checks.
  client->Port = server.port();
  client->TimeOut = timeOut;
  client->Connect();
  return client;
}

TEST(SockClient, ReadLnTakesOneLineAndLeavesTheRest) {
  // There is no ReadRequest step, so the bytes go out as soon as the connection is accepted.
  ScriptedServer server({{Send("HTTP/1.0 200 OK\r\nbare\nrest of it"), Close()}});
  auto connected = ConnectedTo(server, 5000);
  Client& client = *connected;
  EXPECT_TRUE(client.IsConnected);
  // ReadLn keeps the line's terminator, whether it is CRLF or a bare LF.
  EXPECT_EQ(client.ReadLn(), "HTTP/1.0 200 OK\r\n");
  EXPECT_EQ(client.ReadLn(), "bare\n");
  std::string rest;
  client.CaptureString(rest, -1);
  EXPECT_EQ(rest, "rest of it");
  // ReceivedBytes is 10, the length of "rest of it" alone, so the bytes of the two lines read
  // earlier are not counted in it.
  EXPECT_EQ(client.ReceivedBytes, 10);
  EXPECT_EQ(client.ReadLn(), "");  // the peer has closed
  client.Disconnect();
  EXPECT_FALSE(client.IsConnected);
  EXPECT_GE(client.SocketHandle, 0);  // a fresh socket for the next Connect
}

TEST(SockClient, ReconnectsAfterDisconnect) {
  // Each connection takes the next script, so the second Connect reads "two".
  ScriptedServer server({{Send("one\n"), Close()}, {Send("two\n"), Close()}});
  Client client;
  client.Host = "127.0.0.1";
  client.Port = server.port();
  client.Connect();
  EXPECT_EQ(client.ReadLn(), "one\n");
  EXPECT_THROW(client.Connect(), ESockError);  // "Already connected"
  client.Disconnect();
  client.Connect();
  EXPECT_EQ(client.ReadLn(), "two\n");
}

// Connect must fail with exactly `text`.
void ExpectConnectError(Client& client, const char* text) {
  try {
    client.Connect();
    // If Connect succeeds, the test records a failure and goes on. The error text is compared
    // exactly.
    ADD_FAILURE() << "connected to " << client.Host;
  } catch (const ESockError& e) {
    EXPECT_STREQ(e.what(), text);
  }
}

TEST(SockClient, RefusedConnectionRaisesConnectionFailed) {
  Client client;
  client.Host = "127.0.0.1";
  client.Port = ClosedPort();
  int failed = 0;
  client.OnConnectionFailed = [&](TSockClient&) { ++failed; };
  ExpectConnectError(client, "Connection Failed");
  EXPECT_EQ(failed, 1);
  // 10061 is the refusal code that WinsockCode gives for ECONNREFUSED.
  EXPECT_EQ(client.LastSocketError, 10061);
}

TEST(SockClient, UnknownHostIsNullRemoteAddressAfterOneRetry) {
  NameServer names(NameServer::Mode::kNotFound);
  // For this scope, lookups go to the local name server, which answers every query with not found.
  NameServerOverride use(names.Address());
  Client client;
  client.Host = "no-such-host.test";
  client.Port = 80;
  int asked = 0;
  int resolved = 0;
  client.OnHostResolved = [&](TSockClient&) { ++resolved; };
  client.OnInvalidHost = [&](bool& handled) {
    ++asked;
    handled = true;  // claims a fix but changes nothing: one more lookup, then the error
  };
  ExpectConnectError(client, "Null Remote Address");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(resolved, 0);
  // Setting handled causes exactly one more lookup, so the server sees two queries. OnHostResolved
  // never fires.
  EXPECT_EQ(names.Queries(), 2);
}

TEST(SockClient, DottedAddressNeedsNoLookupAndNameDoes) {
  // The single script is reused for the second connection, so the "localhost" Connect is also
  // accepted.
  ScriptedServer server({{Close()}});
  Client client;
  int resolved = 0;
  client.OnHostResolved = [&](TSockClient&) { ++resolved; };
  client.Host = "127.0.0.1";
  client.Port = server.port();
  client.Connect();
  client.Disconnect();
  EXPECT_EQ(resolved, 0);
  client.Host = "localhost";
  client.Connect();
  client.Disconnect();
  // A dotted address is used as it is, while a name is looked up; only the lookup fires
  // OnHostResolved.
  EXPECT_EQ(resolved, 1);
}

// The lookup runs in the socket's own poll loop: a cancel from another
// thread ends it at once, whatever the name server does.
TEST(HostLookup, CancelEndsLookupOnSilentNameServer) {
  NameServer names(NameServer::Mode::kSilent);
  NameServerOverride use(names.Address());
  Client client;
  client.Host = "never.answers.test";
  client.Port = 80;
  std::thread canceller([&] {
    // Waiting for the first query makes sure the cancel lands during the lookup and not before
    // Connect starts it.
    names.WaitQueries(1);
    client.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  ExpectConnectError(client, kHostLookupCanceled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  canceller.join();
}

TEST(HostLookup, SilentNameServerEndsByTimeOut) {
  NameServer names(NameServer::Mode::kSilent);
  NameServerOverride use(names.Address());
  Client client;
  client.Host = "never.answers.test";
  client.Port = 80;
  client.TimeOut = 300;
  ExpectConnectError(client, kHostLookupTimedOut);
  // The 300 ms limit ends the lookup. The query count is only bounded below, as retries may be
  // sent.
  EXPECT_GE(names.Queries(), 1);
}

struct NameServerCase {
  const char* name;
  NameServer::Mode mode;
  const char* error;  // "" when the lookup succeeds
};
void PrintTo(const NameServerCase& c, std::ostream* os) { *os << c.name; }

class NameServerReply : public ::testing::TestWithParam<NameServerCase> {};
TEST_P(NameServerReply, EndsLookupWithinItsTimeOut) {
  ScriptedServer server({{Close()}});
  NameServer names(GetParam().mode);
  NameServerOverride use(names.Address());
  Client client;
  client.Host = "www.example.test";
  client.Port = server.port();
  client.TimeOut = 1000;
  // An empty expected error marks the row in which Connect must succeed.
  if (GetParam().error[0] == '\0') {
    client.Connect();
    EXPECT_TRUE(client.IsConnected);
    // s_addr is in network order, hence htonl. The answered address is the loopback one, so the
    // connection reaches the server.
    EXPECT_EQ(client.RemoteAddress.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  } else {
    ExpectConnectError(client, GetParam().error);
  }
}
// Garbage and truncated replies do not end the lookup with an error. It runs on until the 1000 ms
// limit, whereas not found ends it with "Null Remote Address".
INSTANTIATE_TEST_SUITE_P(Table, NameServerReply,
                         ::testing::Values(NameServerCase{"Answer", NameServer::Mode::kAnswer, ""},
                                           NameServerCase{"NotFound", NameServer::Mode::kNotFound,
                                                          "Null Remote Address"},
                                           NameServerCase{"Garbage", NameServer::Mode::kGarbage,
                                                          kHostLookupTimedOut},
                                           NameServerCase{"Truncated", NameServer::Mode::kTruncated,
                                                          kHostLookupTimedOut}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SockClient, ProxySettingChoosesTheConnection) {
  ScriptedServer proxy({{Send("via proxy\n"), Close()}});
  Client client;
  client.Host = "127.0.0.1";
  // Nothing listens on Port, so reading "via proxy" shows that Connect used Proxy and ProxyPort.
  client.Port = ClosedPort();
  client.Proxy = "127.0.0.1";
  client.ProxyPort = proxy.port();
  client.Connect();
  EXPECT_EQ(client.ReadLn(), "via proxy\n");
}

TEST(SockClient, SilentServerTimesOutReadLn) {
  // The server never sends, so only the 200 ms limit can end ReadLn.
  ScriptedServer server({{Sleep(30000)}});
  auto connected = ConnectedTo(server, 200);
  Client& client = *connected;
  try {
    client.ReadLn();
    FAIL();
  } catch (const EAbortError& e) {
    EXPECT_STREQ(e.what(), "Socket readln aborted");
  }
  EXPECT_TRUE(client.TimedOut);
  EXPECT_FALSE(client.CancelRequested.load());  // consumed by the raise
}

TEST(SockClient, CaptureTimeOutCoversWholeCaptureNotEachBlock) {
  // A line arrives every 20 ms, well within 300 ms. The abort therefore shows that the limit
  // counts over the whole capture, since the trickle itself never ends.
  ScriptedServer server({{TrickleLines("x", 20)}});
  auto connected = ConnectedTo(server, 300);
  Client& client = *connected;
  std::string body;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(client.CaptureString(body, -1), EAbortError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(body.empty());  // what arrived is kept
}

TEST(SockClient, CancelFromAnotherThreadEndsTheWait) {
  ScriptedServer server({{Sleep(30000)}});
  Client client;
  client.Host = "127.0.0.1";
  client.Port = server.port();
  client.TimeOut = 0;  // only the cancel can end it
  // Level 8 makes the client report "ReadLn". The other thread waits for that status, so Abort
  // comes only after ReadLn has begun waiting.
  client.ReportLevel = 8;
  std::mutex mutex;
  std::condition_variable reading;
  bool inReadLn = false;
  client.OnStatus = [&](TSockClient&, const std::string& status) {
    if (status != "ReadLn") return;
    std::lock_guard lock(mutex);
    inReadLn = true;
    reading.notify_all();
  };
  client.Connect();
  std::thread canceller([&] {
    {
      std::unique_lock lock(mutex);
      while (!inReadLn) reading.wait(lock);
    }
    client.Abort();
  });
  EXPECT_THROW(client.ReadLn(), EAbortError);
  canceller.join();
}

// The status texts one connect and disconnect report at `level`.
std::vector<std::string> StatusTextsAt(int level) {
  ScriptedServer server({{Close()}});
  Client client;
  client.ReportLevel = level;
  std::vector<std::string> seen;
  client.OnStatus = [&](TSockClient&, const std::string& status) { seen.push_back(status); };
  client.Host = "127.0.0.1";
  client.Port = server.port();
  client.Connect();
  client.Disconnect();
  return seen;
}

// At level 2, neither Connect nor Disconnect reports any text.
TEST(SockClient, StatusTextsHiddenBelowTheirLevel) { EXPECT_TRUE(StatusTextsAt(2).empty()); }

TEST(SockClient, StatusTextsShownAtLevelEight) {
  const std::vector<std::string> seen = StatusTextsAt(8);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Connecting");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Request Close Socket"), seen.end());
}

// Ten digits overflow an int; the reply code keeps the low 16 bits.
TEST(SockClient, TransactionReplyCodeOfTenDigits) {
  // The sleep keeps the connection open after the reply line, so Transaction ends on the line and
  // not on a close.
  ScriptedServer server({{Send("4294967295 big\r\n"), Sleep(5000)}});
  auto connected = ConnectedTo(server, 5000);
  EXPECT_EQ(connected->Transaction("HELLO"), "4294967295 big\r\n");
  // 4294967295 is 0xFFFFFFFF; its low 16 bits 0xFFFF, taken as a signed 16-bit value, give -1.
  EXPECT_EQ(connected->ReplyCode, -1);
}

TEST(SockClient, ResetDuringReadRaisesLookedUpText) {
  // The 50 ms pause lets "partial" arrive before the reset.
  ScriptedServer server({{Send("partial"), Sleep(50), Reset()}});
  auto connected = ConnectedTo(server, 5000);
  Client& client = *connected;
  std::string body;
  try {
    client.CaptureString(body, -1);
    FAIL();
  } catch (const EAbortError&) {
    FAIL() << "a reset is not an abort";
  } catch (const ESockError& e) {
    EXPECT_STREQ(e.what(), "10054:Connection reset by peer");
  }
}

struct ErrorCase {
  const char* name;
  uint16_t code;
  const char* text;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorText : public ::testing::TestWithParam<ErrorCase> {};
TEST_P(ErrorText, LookedUp) {
  // Code 0 gives an empty text, a known code "code:text", and any other code "Unknown Error No. "
  // followed by the code.
  EXPECT_EQ(Client().LookupErrorMessage(GetParam().code), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    ::testing::Values(ErrorCase{"NoError", 0, ""},
                      ErrorCase{"Refused", 10061, "10061:Connection refused"},
                      ErrorCase{"WouldBlock", 10035, "10035:Operation would block"},
                      ErrorCase{"NoData", 11004,
                                "11004:Valid name, no data record of requested type"},
                      ErrorCase{"NotInTable", 10101, "Unknown Error No. 10101"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SockClient, ErrnoMapsToWinsockCodes) {
  EXPECT_EQ(WinsockCode(ECONNREFUSED), 10061);
  EXPECT_EQ(WinsockCode(EAGAIN), 10035);
  EXPECT_EQ(WinsockCode(ENOTCONN), 10057);
}

// The deadline is empty while disabled. Setting the same interval and enabled state again keeps it
// unchanged, and an interval of 0 clears it. FireTimer calls the handler directly.
TEST(ThreadTimer, UnchangedStartDoesNotRestart) {
  TThreadTimer timer;
  int fired = 0;
  timer.SetEnabled(false);
  timer.SetOnTimer([&] { ++fired; });
  timer.SetInterval(1000);
  EXPECT_FALSE(timer.Deadline());
  timer.SetEnabled(true);
  const auto first = timer.Deadline();
  ASSERT_TRUE(first);
  timer.SetInterval(1000);
  timer.SetEnabled(true);
  EXPECT_EQ(timer.Deadline(), first);
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Deadline());  // an interval of 0 runs no timer
  timer.FireTimer();
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace tramo::http

namespace tramo::http {
namespace {

// Closing the program holds a cancel on every client while their threads
// may be starting a phase. However the two interleave, once HoldCancel has
// returned the cancel must stand: a phase that began must not run on.
TEST(SockClient, HoldCancelRacingConnectIsNeverLost) {
  // ThreadSanitizer checks the ordering itself, so its build runs more rounds.
#if defined(__SANITIZE_THREAD__)
  constexpr int kRounds = 2000;
#else
  constexpr int kRounds = 500;
#endif
  // One closed port serves every round. Connect then ends either refused or cancelled, depending
  // on which thread goes first.
  const int closedPort = testing::ClosedPort();
  for (int round = 0; round < kRounds; ++round) {
    Client client;
    client.Host = "127.0.0.1";
    client.Port = closedPort;
    // Both threads leave the latch together, so the two calls interleave.
    std::latch start(2);
    std::thread closer([&] {
      start.arrive_and_wait();
      client.HoldCancel(true);
    });
    start.arrive_and_wait();
    try {
      client.Connect();
    } catch (const ESockError&) {
      // refused or cancelled, depending on the order
    }
    closer.join();
    // Unlike the timeout case, where raising consumes the cancel, a held cancel must survive
    // Connect's failure in either order.
    ASSERT_TRUE(client.CancelRequested.load()) << "cancel lost in round " << round;
  }
}

}  // namespace
}  // namespace tramo::http
