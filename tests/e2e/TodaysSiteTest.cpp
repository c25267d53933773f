// SPDX-License-Identifier: MIT
// A crawl of a loopback site of today's shape (clean addresses, query
// pages, a picture and a download known only by their answer, a sitemap,
// a link and a redirection to another server), with the option for
// today's addresses on and off.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "e2e/CliRun.h"
#include "support/SiteServer.h"

namespace tramo::e2e {
namespace {

using testing::Ok;
using testing::SiteServer;

// Wraps a body in a complete HTTP/1.0 200 reply marked as UTF-8 HTML. No Content-Length is sent,
// so the body's length is set only by where the reply ends.
std::string Html(const std::string& body) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + body;
}

// Maps each path to the replies served for it. `other` is the second server's base address; it
// goes into the start page's link and into the Location of /go/elsewhere, so the crawl is offered
// a second host two ways. The start page links clean addresses, query pages, files whose type
// shows only in the answer, images with and without query strings, a PDF, a plain-text note and a
// redirection. The pages one step below link images a to g.
std::map<std::string, std::vector<SiteServer::Reply>> Blog(const std::string& other) {
  return {
      {"/",
       {{Html("<a href=/blog/first-post/>1</a><a href=/blog/second-post>2</a>"
              "<a href=\"/?p=7\">p7</a><a href=\"/list.php?page=2\">list</a>"
              "<a href=/media/12345>pic</a><a href=\"/download?id=7\">dl</a>"
              "<img src=\"/img/photo.jpg?ver=2\"><img src=/img/new.webp>"
              "<a href=\"/docs/guide.pdf?dl=1\">pdf</a><a href=/notes/readme>notes</a>"
              "<a href=/go/elsewhere>go</a><a href=" +
              other +
              "/blog/>other</a><a href=/about.html>about</a>"
              "<link href=\"/style.css?v=1\" rel=stylesheet>")}}},
      {"/blog/first-post/", {{Html("<img src=/img/a.jpg><a href=/blog/third/>3</a>")}}},
      {"/blog/second-post", {{Html("<img src=/img/b.jpg>")}}},
      {"/?p=7", {{Html("<img src=/img/c.jpg>")}}},
      {"/list.php?page=2", {{Html("<img src=/img/d.jpg>")}}},
      {"/blog/third/", {{Html("<img src=/img/e.jpg>")}}},
      {"/about.html", {{Html("<img src=/img/g.jpg>")}}},
      {"/blog/from-sitemap/", {{Html("<img src=/img/f.jpg>")}}},
      {"/sitemap.xml",
       {{"HTTP/1.0 200 OK\r\nContent-Type: application/xml\r\n\r\n"
         "<?xml version=\"1.0\"?><urlset><url><loc>/blog/from-sitemap/</loc></url></urlset>"}}},
      // A picture known by its type alone: 2 MB the crawl never reads.
      {"/media/12345",
       {{"HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 2000000\r\n\r\n" +
         std::string(2000000, 'J')}}},
      {"/download?id=7",
       {{"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
         "Content-Disposition: attachment; filename=\"tool.zip\"\r\n\r\nPK"}}},
      {"/notes/readme", {{"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello"}}},
      {"/go/elsewhere", {{"HTTP/1.0 302 Found\r\nLocation: " + other + "/landing/\r\n\r\n"}}},
  };
}

// The log's lines by address: outcome and bytes read.
std::map<std::string, std::pair<std::string, std::string>> Outcomes(const std::string& log) {
  // Lines with fewer than four tab-separated fields are skipped. If an address is logged twice,
  // the later line wins, since the map entry is overwritten.
  std::map<std::string, std::pair<std::string, std::string>> outcomes;
  for (const std::string& line : SplitLines(log)) {
    const Lines fields = SplitLines(line, "\t");
    if (fields.size() >= 4) outcomes[fields[0]] = {fields[1], fields[3]};
  }
  return outcomes;
}

// Checks the full option set: added extensions (".webp" among them), four levels, the sitemap, the
// log and the TSV list. The listed set includes img/f.jpg, which is reachable only through the
// sitemap's entry, and media/12345 and download?id=7, which carry no extension and are known only
// by their reply headers.
TEST(TodaysSite, EveryPostAndFileWithTheOption) {
  SiteServer other("127.0.0.2", {{"/blog/", {{Html("<img src=/x.jpg>")}}}});
  SiteServer site("127.0.0.1", Blog(other.base()));
  TempDir out;
  const ProgramResult run =
      Cli({"-q", "--modern-urls", "--sitemap", "-e", "jpg,gif,exe,.webp", "-l", "4", "--log",
           out.path() + "/log", "--tsv", out.path() + "/list.tsv", site.base() + "/"});
  // ASSERT rather than EXPECT: if the run failed, the log and list files read below may not exist.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Lines listed = SplitLines(run.out);
  // Sorting makes the comparison independent of the order in which the crawl reached each address.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed,
            Prefixed(site.base(), {"docs/guide.pdf?dl=1", "download?id=7", "img/a.jpg", "img/b.jpg",
                                   "img/c.jpg", "img/d.jpg", "img/e.jpg", "img/f.jpg", "img/g.jpg",
                                   "img/new.webp", "img/photo.jpg?ver=2", "media/12345"}));
  // The other server must see no request at all. Neither the link to its /blog/ nor the
  // redirection to its /landing/ may lead to a fetch there.
  EXPECT_TRUE(other.requests().empty()) << "another server's clean address widened the crawl";

  const auto outcomes = Outcomes(ReadFile(out.path() + "/log"));
  // The 2,000,000-byte JPEG is logged as "file" with "0" in the bytes field. Its type is taken
  // from the header without the body being read.
  EXPECT_EQ(outcomes.at(site.base() + "/media/12345"),
            (std::pair<std::string, std::string>{"file", "0"}));
  EXPECT_EQ(outcomes.at(site.base() + "/download?id=7").first, "file");
  // A text/plain answer is neither a page to parse nor a wanted file, so it is logged "not-page"
  // with no bytes read.
  EXPECT_EQ(outcomes.at(site.base() + "/notes/readme"),
            (std::pair<std::string, std::string>{"not-page", "0"}));
  // The 302 to the other host is logged as off-site instead of being followed.
  EXPECT_EQ(outcomes.at(site.base() + "/go/elsewhere").first, "off-site");
  EXPECT_EQ(outcomes.at(site.base() + "/blog/from-sitemap/").first, "fetched");
  // A file known by its answer has its referring page like any other.
  const std::string tsv = ReadFile(out.path() + "/list.tsv");
  // The TSV row is address, referring page, then a number. For these two rows that number matches
  // the referrer's depth: 1 for the start page, and 3 for /blog/third/, which is reached through
  // /blog/first-post/.
  EXPECT_NE(tsv.find(site.base() + "/media/12345\t" + site.base() + "/\t1\n"), std::string::npos)
      << tsv;
  EXPECT_NE(tsv.find(site.base() + "/img/e.jpg\t" + site.base() + "/blog/third/\t3\n"),
            std::string::npos)
      << tsv;
}

// The same site without --modern-urls, --sitemap, --log or --tsv. Only the .html page is followed;
// clean addresses, query pages and the sitemap are never requested. Of the start page's images,
// only new.webp is listed; the jpg with "?ver=2" is not.
TEST(TodaysSite, WithoutTheOptionTheRoutingIsAsEver) {
  SiteServer other("127.0.0.2", {{"/blog/", {{Html("<img src=/x.jpg>")}}}});
  SiteServer site("127.0.0.1", Blog(other.base()));
  const ProgramResult run = Cli({"-q", "-e", "jpg,gif,exe,.webp", "-l", "4", site.base() + "/"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Lines listed = SplitLines(run.out);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, Prefixed(site.base(), {"img/g.jpg", "img/new.webp"}));
  Lines paths;
  for (const SiteServer::Request& request : site.requests()) paths.push_back(request.path);
  std::sort(paths.begin(), paths.end());
  // The server's own request log proves that nothing else was fetched, not merely that nothing
  // else was listed.
  EXPECT_EQ(paths, (Lines{"/", "/about.html"}));
  EXPECT_TRUE(other.requests().empty());
}

// With --robots the start server's Sitemap lines join the first level; a
// missing /sitemap.xml is not an error, another server's sitemap is not fetched.
TEST(TodaysSite, SitemapLinesOfRobotsTxt) {
  // The other server offers a sitemap that would add /y/ if it were fetched. Its emptiness at the
  // end shows that a Sitemap line naming another host is ignored.
  SiteServer other("127.0.0.2", {{"/x.xml", {{Ok("<urlset><loc>/y/</loc></urlset>")}}}});
  SiteServer site("127.0.0.1", {{"/", {{Html("<p>nothing linked</p>")}}},
                                {"/robots.txt",
                                 {{Ok("Sitemap: {base}/maps/posts.xml\nSitemap: " + other.base() +
                                      "/x.xml\nUser-agent: *\nDisallow: /private/\n")}}},
                                {"/maps/posts.xml",
                                 {{Ok("<urlset><url><loc>/blog/hidden/</loc></url></urlset>")}}},
                                {"/blog/hidden/", {{Html("<img src=/img/h.jpg>")}}}});
  // Only three levels are allowed. The hidden post must still be reached, because sitemap entries
  // join the first level.
  const ProgramResult run =
      Cli({"-q", "--modern-urls", "--sitemap", "--robots", "-l", "3", site.base() + "/"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The start page links nothing, so the one listed image comes entirely from the robots.txt
  // sitemap chain.
  EXPECT_EQ(SplitLines(run.out), Prefixed(site.base(), {"img/h.jpg"}));
  Lines paths;
  for (const SiteServer::Request& request : site.requests()) paths.push_back(request.path);
  std::sort(paths.begin(), paths.end());
  // /sitemap.xml is requested even though the site has none. The run still exits 0, which shows a
  // 404 there is not fatal.
  EXPECT_EQ(paths, (Lines{"/", "/blog/hidden/", "/maps/posts.xml", "/robots.txt", "/sitemap.xml"}));
  EXPECT_TRUE(other.requests().empty());
}

// The site of the window's test (MainFormTest) gives the same list here.
TEST(TodaysSite, SameListAsTheWindow) {
  // The pages here use Ok(...) instead of Html(...). /media/9 is known as an image only by its
  // image/webp content type.
  SiteServer site("127.0.0.1",
                  {{"/",
                    {{Ok("<a href=/blog/post/>p</a><a href=\"/?p=2\">2</a>"
                         "<a href=/media/9>m</a><img src=/img/x.webp>")}}},
                   {"/blog/post/", {{Ok("<img src=/img/a.jpg>")}}},
                   {"/?p=2", {{Ok("<img src=/img/b.jpg>")}}},
                   {"/media/9", {{"HTTP/1.0 200 OK\r\nContent-Type: image/webp\r\n\r\nRIFF"}}}});
  const ProgramResult run =
      Cli({"-q", "--modern-urls", "-e", "jpg,.webp", "-l", "3", site.base() + "/"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Lines listed = SplitLines(run.out);
  std::sort(listed.begin(), listed.end());
  // x.webp is listed by its added extension, and media/9 by its answer's type.
  EXPECT_EQ(listed, Prefixed(site.base(), {"img/a.jpg", "img/b.jpg", "img/x.webp", "media/9"}));
}

// Added extensions are checked like every argument.
TEST(TodaysSite, BadAddedExtensionIsABadArgument) {
  // Each list holds at least one malformed added extension. Each must stop the run with exit code
  // 2 and a single-line error containing "bad extension".
  for (const char* list : {"jpg,.x", "jpg,.toolong", ".we-b"}) {
    const ProgramResult run = Cli({"-e", list, "http://127.0.0.1:1/"});
    EXPECT_EQ(run.exitCode, 2) << list;
    EXPECT_NE(run.err.find("bad extension"), std::string::npos) << run.err;
    // Exactly one newline in stderr: the error is reported once, with no usage text or extra
    // lines.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
}  // namespace tramo::e2e
