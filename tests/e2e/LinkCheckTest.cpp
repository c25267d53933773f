// SPDX-License-Identifier: MIT
// The check before download against loopback servers: what each kind of
// answer gives, the referring page sent, Stop in the middle, and
// tramo-cli's --check-list with its table and --drop-broken.

#include "check/LinkCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "crawl/CrawlSession.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "e2e/CoreFront.h"
#include "platform/LockedUiThread.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/SiteServer.h"

namespace tramo {
namespace {

using testing::SiteServer;

// Exercises the link check end to end against loopback servers, nginx and tramo-cli. Front builds
// a LinkCheck from the crawl context, then each test starts it, waits, and reads one result per
// address. Result(i) belongs to the i-th address given to Check. The tests cover how each kind of
// answer maps to status text, type, size, final address and Ok; Cancel with requests in flight;
// that a Referer the check sent never reaches a later crawl; and the command line's table and
// --drop-broken.
struct Front : e2e::CoreFront<crawl::NullCrawlView> {
  // CheckItems runs inside ui.call, so it reads ctx on the UI thread. The check then works on a
  // copy of ctx that holds the session's gate, so it shares per-server pacing with crawls. It also
  // gets one client per worker, numbered from 1 to kWorkers inclusive.
  std::unique_ptr<crawl::LinkCheck> Check(const std::vector<std::string>& addresses) {
    std::vector<crawl::CheckItem> items;
    ui.call([&] { items = crawl::CheckItems(ctx, addresses); });
    crawl::CrawlContext checked = ctx;
    checked.gate = &session.Gate();
    std::vector<http::THttpClient*> clients;
    for (int n = 1; n <= crawl::kWorkers; ++n) clients.push_back(&session.Http(n));
    return std::make_unique<crawl::LinkCheck>(checked, clients, std::move(items));
  }
};

// The trailing "\r\n" ends the header block, so each entry in lines must end with its own "\r\n".
// For example, Head("404 Not Found") gives "HTTP/1.0 404 Not Found\r\n\r\n".
std::string Head(const std::string& status, const std::string& lines = "") {
  return "HTTP/1.0 " + status + "\r\n" + lines + "\r\n";
}

TEST(LinkCheck, EachKindOfAnswer) {
  // A name server that answers not-found makes nowhere.invalid end as host-not-found, without
  // depending on outside DNS.
  testing::NameServer names(testing::NameServer::Mode::kNotFound);
  testing::NameServerOverride useNames(names.Address());
  const std::string jpeg = "Content-Type: image/jpeg\r\nContent-Length: 5\r\n";
  // Each path gets its replies in order. For nohead.jpg the 405 answers the HEAD and the 200
  // answers the GET that follows. An empty reply stays silent, and the third field closes the
  // connection without an answer.
  SiteServer site(
      "127.0.0.1",
      {{"/img.jpg", {{Head("200 OK", jpeg)}}},
       {"/missing.jpg", {{Head("404 Not Found")}}},
       {"/moved.jpg", {{Head("302 Found", "Location: /img.jpg\r\n")}}},
       {"/login.jpg", {{Head("302 Found", "Location: /login.html\r\n")}}},
       {"/login.html", {{Head("200 OK", "Content-Type: text/html\r\n")}}},
       {"/fake.jpg", {{Head("200 OK", "Content-Type: text/html; charset=utf-8\r\n")}}},
       {"/nohead.jpg",
        {{Head("405 Method Not Allowed")},
         {Head("200 OK", "Content-Type: image/png\r\nContent-Length: 9\r\n") +
          "the body, never read"}}},
       {"/silent.jpg", {{""}}},
       {"/none.jpg", {{Head("204 No Content")}}},
       {"/empty.jpg", {{Head("200 OK", "Content-Type: image/jpeg\r\nContent-Length: 0\r\n")}}},
       {"/ftp.jpg", {{Head("302 Found", "Location: ftp://127.0.0.1/x.jpg\r\n")}}},
       {"/file.jpg", {{Head("301 Moved", "Location: file:///etc/passwd\r\n")}}},
       {"/garbage.jpg", {{"SSH-2.0-OpenSSH\r\n\r\n"}}},
       {"/closed.jpg", {{"", std::chrono::milliseconds(0), true}}}});
  testing::TempDir root;
  root.Write("img/guarded.jpg", "guarded");
  testing::Nginx nginx(root.path(),
                       "    location /img/ {\n"
                       "      valid_referers ~^127\\.0\\.0\\.1:[0-9]+/;\n"
                       "      if ($invalid_referer) { return 403; }\n"
                       "    }\n");
  const std::string b = site.base();
  const std::string guarded = nginx.base() + "/img/guarded.jpg";
  Front f;
  // One second lets silent.jpg end as time-out quickly.
  f.hensu.TimeOutSec = 1;
  f.ui.call([&] {
    // Recording the index page as referrer for guarded makes CheckItems send it as the Referer,
    // which is what gets past nginx's rule.
    f.lists.ListBox3.Add(guarded);
    f.lists.Referrers.Record(guarded, nginx.base() + "/index.html", 1, f.lists.ListBox3, 20000);
  });
  struct Row {
    std::string address;
    std::string status;
    std::string type;
    int64_t size;
    std::string finalAddress;
    bool ok;
  };
  // Rows follow the order of addresses, so row i is compared with Result(i). A zero-length 200 and
  // a redirect to an HTML page both count as not Ok, even though their status is 200.
  const std::vector<Row> rows = {
      {b + "/img.jpg", "200", "image/jpeg", 5, b + "/img.jpg", true},
      {b + "/missing.jpg", "404", "", -1, b + "/missing.jpg", false},
      {b + "/moved.jpg", "200", "image/jpeg", 5, b + "/img.jpg", true},
      {b + "/login.jpg", "200", "text/html", -1, b + "/login.html", false},
      {b + "/fake.jpg", "200", "text/html; charset=utf-8", -1, b + "/fake.jpg", false},
      {b + "/nohead.jpg", "200", "image/png", 9, b + "/nohead.jpg", true},
      {b + "/silent.jpg", "time-out", "", -1, b + "/silent.jpg", false},
      {"http://nowhere.invalid/x.jpg", "host-not-found", "", -1, "http://nowhere.invalid/x.jpg",
       false},
      // Nothing to download.
      {b + "/none.jpg", "204", "", -1, b + "/none.jpg", false},
      {b + "/empty.jpg", "200", "image/jpeg", 0, b + "/empty.jpg", false},
      {b + "/ftp.jpg", "other scheme", "", -1, "ftp://127.0.0.1/x.jpg", false},
      {b + "/file.jpg", "other scheme", "", -1, "file:///etc/passwd", false},
      {b + "/garbage.jpg", "bad answer", "", -1, b + "/garbage.jpg", false},
      {b + "/closed.jpg", "no answer", "", -1, b + "/closed.jpg", false},
      {"  dir=/tmp/x", "not an address", "", -1, "", false},
      {"mailto:a@b", "not an address", "", -1, "", false},
      {guarded, "200", "", 7, guarded, true},
  };
  std::vector<std::string> addresses;
  for (const Row& row : rows) addresses.push_back(row.address);
  // The query string makes an address with no recorded referrer. It sits at index rows.size() and
  // should get 403.
  addresses.push_back(nginx.base() + "/img/guarded.jpg?no-referer");
  auto check = f.Check(addresses);
  check->Start();
  check->Wait();
  for (size_t i = 0; i < rows.size(); ++i) {
    const crawl::CheckResult& result = check->Result(i);
    const Row& row = rows[i];
    EXPECT_TRUE(result.done) << row.address;
    EXPECT_EQ(result.StatusText(), row.status) << row.address;
    // The content type of guarded comes from nginx, so only its size is compared.
    if (row.address != guarded) {
      EXPECT_EQ(result.type, row.type) << row.address;
    }
    EXPECT_EQ(result.size, row.size) << row.address;
    EXPECT_EQ(result.finalAddress, row.finalAddress) << row.address;
    EXPECT_EQ(result.Ok(), row.ok) << row.address;
  }
  EXPECT_EQ(check->Result(rows.size()).StatusText(), "403");  // the referer is what opens it
  // HEAD first; GET only where HEAD is refused.
  std::map<std::string, std::vector<std::string>> methods;
  for (const auto& request : site.requests())
    methods[request.path].push_back(request.text.substr(0, request.text.find(' ')));
  // img.jpg is asked twice, once directly and once at the end of the redirect from moved.jpg.
  EXPECT_EQ(methods["/img.jpg"], (std::vector<std::string>{"HEAD", "HEAD"}));  // and via moved.jpg
  EXPECT_EQ(methods["/nohead.jpg"], (std::vector<std::string>{"HEAD", "GET"}));
  // Nothing in any list changed.
  f.ui.call([&] { EXPECT_EQ(f.lists.ListBox3.Lines(), std::vector<std::string>{guarded}); });
}

// Stop in the middle: the addresses in flight end at once, the rest are
// never asked for and count as not checked.
TEST(LinkCheck, CancelEndsItAtOnce) {
  std::map<std::string, std::vector<SiteServer::Reply>> silent;
  // Twenty pages that never answer keep every request in flight until Cancel.
  for (int i = 0; i < 20; ++i) silent["/s" + std::to_string(i) + ".jpg"] = {{""}};
  SiteServer site("127.0.0.1", silent);
  Front f;
  std::vector<std::string> addresses;
  for (int i = 0; i < 20; ++i) addresses.push_back(site.base() + "/s" + std::to_string(i) + ".jpg");
  auto check = f.Check(addresses);
  check->Start();
  // Cancelling after five requests, and finding exactly five afterwards, shows that the remaining
  // addresses were never sent.
  site.WaitRequests(5);
  const auto cancelled = std::chrono::steady_clock::now();
  check->Cancel();
  check->Wait();
  // Without cancellation the silent requests would hold until their time-out, so the five-second
  // bound shows they ended at once.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
  EXPECT_EQ(site.requests().size(), 5u);
  // In-flight and never-started addresses alike stay not done.
  for (size_t i = 0; i < addresses.size(); ++i)
    EXPECT_FALSE(check->Result(i).done) << i << " " << check->Result(i).StatusText();
}

// The check and the crawl share the clients: a referring page the check
// sent never goes with a crawl's request afterwards.
TEST(LinkCheck, CrawlAfterACheckSendsNoReferer) {
  SiteServer site("127.0.0.1", {{"/a.jpg", {{Head("200 OK")}}},
                                {"/index.html", {{testing::Ok("<img src=a.jpg>")}}}});
  Front f;
  f.ui.call([&] {
    f.lists.ListBox3.Add(site.base() + "/a.jpg");
    // The recorded referrer makes the check send a Referer for a.jpg on whichever clients take the
    // five items.
    f.lists.Referrers.Record(site.base() + "/a.jpg", "http://h/from.html", 1, f.lists.ListBox3,
                             20000);
  });
  // Five copies of the same address give several shared clients the chance to carry that Referer.
  auto check = f.Check({site.base() + "/a.jpg", site.base() + "/a.jpg", site.base() + "/a.jpg",
                        site.base() + "/a.jpg", site.base() + "/a.jpg"});
  check->Start();
  check->Wait();
  f.ui.call([&] { f.session.Start(site.base() + "/index.html"); });
  f.session.WaitForRun();
  // Only the crawl's start page must come without a Referer. The check's requests and the crawl's
  // request for a.jpg carry one.
  for (const auto& request : site.requests()) {
    const bool page = request.path == "/index.html";
    EXPECT_EQ(request.text.find("Referer:") != std::string::npos, !page) << request.text;
  }
}

TEST(LinkCheck, CliCheckListTableAndDropBroken) {
  SiteServer site(
      "127.0.0.1",
      {{"/a.jpg", {{Head("200 OK", "Content-Type: image/jpeg\r\nContent-Length: 3\r\n")}}},
       {"/b.jpg", {{Head("404 Not Found")}}}});
  testing::TempDir dir;
  dir.Write("list.txt", site.base() + "/a.jpg\n" + site.base() + "/b.jpg\n");
  // --drop-broken writes only the Ok addresses to -o, and --tsv writes one row per address under a
  // header.
  const testing::ProgramResult r = testing::RunProgram(
      {TRAMO_CLI_PATH, "--check-list", dir.path() + "/list.txt", "--drop-broken", "--tsv",
       dir.path() + "/check.tsv", "-o", dir.path() + "/good.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The summary line on stderr counts broken answers by status.
  EXPECT_NE(r.err.find("checked 2: ok 1, broken 1 (404 1)"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("good.txt"), site.base() + "/a.jpg\n");
  // The referer and level columns stay empty because a plain list file carries neither. The 404
  // row also leaves type and size empty.
  EXPECT_EQ(dir.Read("check.tsv"), "address\treferer\tlevel\tstatus\ttype\tsize\tfinal address\n" +
                                       site.base() + "/a.jpg\t\t\t200\timage/jpeg\t3\t" +
                                       site.base() + "/a.jpg\n" + site.base() +
                                       "/b.jpg\t\t\t404\t\t\t" + site.base() + "/b.jpg\n");
}

}  // namespace
}  // namespace tramo
