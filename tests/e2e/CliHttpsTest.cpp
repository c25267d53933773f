// SPDX-License-Identifier: MIT
// tramo-cli with --https: TLS sites beside plain ones, certificates refused.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "crawl/CrawlSession.h"
#include "crawl/CrawlView.h"
#include "crawl/Hensu.h"
#include "e2e/CliRun.h"
#include "http/ScriptedServer.h"
#include "platform/LockedUiThread.h"
#include "support/ExternalServer.h"
#include "support/NameServer.h"
#include "support/TestCertificates.h"

namespace tramo::e2e {
namespace {

// With --https: a TLS site (127.0.0.1) beside a plain one, links between
// them both ways, a redirection from https to http, and three TLS servers
// that must be refused (a certificate of another authority, an expired one,
// and a name the certificate does not hold: the site's own server reached as
// 127.0.0.2). Each refused page fails with its reason; the crawl goes on.
TEST(CliHttps, CrawlsMixedSitesAndRefusesBadCertificates) {
  testing::TestCertificates certificates;
  testing::TestCertificates otherAuthority;
  const std::string expired = certificates.Issue("expired", -1);
  TempDir secureRoot, plainRoot, badRoot;
  Nginx plain(plainRoot.path());
  Nginx secure(secureRoot.path(),
               "    location = /moved.html { return 302 " + plain.base() + "/landed.html; }\n",
               certificates.certificateFile(), certificates.keyFile());
  Nginx untrusted(badRoot.path(), "", otherAuthority.certificateFile(), otherAuthority.keyFile());
  Nginx outdated(badRoot.path(), "", expired + ".crt", expired + ".key");
  const std::string s = secure.tlsBase();
  const std::string mismatch = "https://127.0.0.2:" + std::to_string(secure.port());
  badRoot.Write("bad.html", "<img src=bad.jpg>");
  secureRoot.Write(
      "index.html",
      "<img src=x.jpg><a href=a.html><a href='//127.0.0.1:" + std::to_string(secure.port()) +
          "/b.html'><a href='" + plain.base() + "/plain.html'><a href='" + mismatch +
          "/a.html'><a href='" + untrusted.tlsBase() + "/bad.html'><a href='" + outdated.tlsBase() +
          "/bad.html'><a href=moved.html>");
  secureRoot.Write("a.html", "<img src=a.jpg>");
  secureRoot.Write("b.html", "<img src=/img/b.jpg>");
  // http and https addresses of the same file are different lines.
  plainRoot.Write("plain.html",
                  "<img src=p.jpg><img src='https://127.0.0.1:" + std::to_string(plain.port()) +
                      "/p.jpg'><a href='" + s + "/c.html'>");
  plainRoot.Write("landed.html", "<img src='" + plain.base() + "/landed.jpg'>");

  TempDir out;
  const ProgramResult r = Cli({"-v", "-l", "2", "--https", "--ca-file", certificates.caFile(),
                               "--next", out.path() + "/next.txt", s + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Lines listed = SplitLines(r.out);
  std::sort(listed.begin(), listed.end());
  Lines expected = {s + "/a.jpg",
                    s + "/img/b.jpg",
                    s + "/x.jpg",
                    plain.base() + "/p.jpg",
                    "https://127.0.0.1:" + std::to_string(plain.port()) + "/p.jpg",
                    plain.base() + "/landed.jpg"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(SplitLines(out.Read("next.txt")), Lines{s + "/c.html"});

  // One line per page: the refused ones with their reasons, the rest fetched.
  std::map<std::string, std::string> outcomes;
  for (const std::string& line : SplitLines(r.err)) {
    const Lines fields = SplitLines(line, "\t");
    if (fields.size() >= 5)
      outcomes[fields[0]] = fields[1] + (fields.size() > 5 ? " " + fields[5] : "");
  }
  const std::map<std::string, std::string> expectedOutcomes = {
      {s + "/index.html", "fetched"},
      {s + "/a.html", "fetched"},
      {s + "/b.html", "fetched"},
      {s + "/moved.html", "fetched"},
      {plain.base() + "/plain.html", "fetched"},
      {mismatch + "/a.html", "certificate Certificate host name mismatch"},
      {untrusted.tlsBase() + "/bad.html", "certificate Certificate not trusted"},
      {outdated.tlsBase() + "/bad.html", "certificate Certificate expired"}};
  EXPECT_EQ(outcomes, expectedOutcomes) << r.err;
  // No request reaches a refused server.
  EXPECT_EQ(untrusted.AccessLog(), Lines{});
  EXPECT_EQ(outdated.AccessLog(), Lines{});
}

// --no-check-certificate takes any certificate, and says so once.
TEST(CliHttps, NoCheckAcceptsAnyCertificateWithOneWarning) {
  testing::TestCertificates certificates;  // an authority the system does not know
  TempDir root;
  root.Write("index.html", "<img src=x.jpg><a href=a.html>");
  root.Write("a.html", "<img src=a.jpg>");
  Nginx secure(root.path(), "", certificates.certificateFile(), certificates.keyFile());
  const ProgramResult checked = Cli({"-q", "--https", secure.tlsBase() + "/index.html"});
  EXPECT_EQ(checked.exitCode, 3) << "no page passes the system's check";
  const ProgramResult r =
      Cli({"--https", "--no-check-certificate", "-l", "2", secure.tlsBase() + "/index.html"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SplitLines(r.out), Prefixed(secure.tlsBase(), {"a.jpg", "x.jpg"}));
  size_t warnings = 0;
  for (size_t at = r.err.find("warning"); at != std::string::npos;
       at = r.err.find("warning", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u) << r.err;
}

}  // namespace
}  // namespace tramo::e2e
