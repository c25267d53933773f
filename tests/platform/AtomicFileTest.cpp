// SPDX-License-Identifier: MIT
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <thread>

#include "platform/FileRead.h"
#include "support/TempDir.h"

namespace tramo::platform {
namespace {

// Uses lstat, so for a symbolic link this returns the link's own mode rather than its target's. If
// lstat fails, info stays zeroed and the mode is 0.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode;
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporary) {
  testing::TempDir dir;
  dir.Write("list.txt", "old content that is longer");
  ASSERT_EQ(WriteFileAtomically(dir.path() + "/list.txt", "new"), "");
  EXPECT_EQ(dir.Read("list.txt"), "new");
  EXPECT_EQ(dir.Names(), "list.txt");
}

// New files take the process's umask, also when two threads save at once
// (a save must never set the mask to read it).
TEST(AtomicFile, NewFilesTakeTheUmaskUnderConcurrentSaves) {
  testing::TempDir dir;
  // With mask 027, a new file created with 0666 comes out as 0666 & ~027 = 0640, which is what
  // every file is checked for below.
  const mode_t old = ::umask(027);
  std::thread other([&] {
    for (int i = 0; i < 300; ++i) WriteFileAtomically(dir.path() + "/b" + std::to_string(i), "b");
  });
  for (int i = 0; i < 300; ++i) WriteFileAtomically(dir.path() + "/a" + std::to_string(i), "a");
  other.join();
  // Restoring the old mask returns the one in force, so this proves neither thread's saves changed
  // it.
  EXPECT_EQ(::umask(old), 027);
  for (int i = 0; i < 300; ++i) {
    for (const char* name : {"/a", "/b"}) {
      ASSERT_EQ(ModeOf(dir.path() + name + std::to_string(i)) & 0777, 0640u) << name << i;
    }
  }
}

// A save removes what killed saves of the same file left behind, and only that.
TEST(AtomicFile, RemovesStrayTemporaryFilesOfTheSameFile) {
  testing::TempDir dir;
  // Only this name is both a temporary of crawl.session and old. The Now456 one keeps a recent
  // time, and the other two old ones belong to other names, so all three must survive the save.
  const std::string past = ".crawl.session.tramo-AbC123";
  for (const std::string& name : {past, std::string(".crawl.session.tramo-Now456"),
                                  std::string(".other.tramo-Old789"), std::string(".tramo-Old000")})
    dir.Write(name, "stray");
  // The same old time is used for both access and modification times.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const std::string& name :
       {past, std::string(".other.tramo-Old789"), std::string(".tramo-Old000")})
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() + "/" + name).c_str(), old, 0), 0);
  ASSERT_EQ(WriteFileAtomically(dir.path() + "/crawl.session", "saved"), "");
  EXPECT_EQ(dir.Names(),
            ".crawl.session.tramo-Now456 .other.tramo-Old789 .tramo-Old000 crawl.session");
}

TEST(AtomicFile, KeepsModeOfExistingFile) {
  testing::TempDir dir;
  dir.Write("f", "x");
  ::chmod((dir.path() + "/f").c_str(), 0600);
  ASSERT_EQ(WriteFileAtomically(dir.path() + "/f", "y"), "");
  // Masking with 07777 rather than 0777 also compares the setuid, setgid and sticky bits.
  EXPECT_EQ(ModeOf(dir.path() + "/f") & 07777, 0600u);
}

TEST(AtomicFile, WritesTargetOfSymbolicLink) {
  testing::TempDir dir;
  dir.Write("target", "old");
  ASSERT_EQ(::symlink("target", (dir.path() + "/link").c_str()), 0);
  ASSERT_EQ(WriteFileAtomically(dir.path() + "/link", "new"), "");
  // The link must still be a link afterwards, not a regular file put in its place.
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.path() + "/link")));
  EXPECT_EQ(dir.Read("target"), "new");
}

TEST(AtomicFile, WritesFifoInPlace) {
  testing::TempDir dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing blocks until a reader has it open, so the reader must run on its
  // own thread before the save.
  std::thread reader([&] { ReadFileBytes(fifo, 1024, received); });
  EXPECT_EQ(WriteFileAtomically(fifo, "through the pipe"), "");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST(AtomicFile, RefusesFolder) {
  testing::TempDir dir;
  EXPECT_NE(WriteFileAtomically(dir.path(), "x"), "");
}

// A write that fails half-way (here: the file size limit) leaves the old
// file as it was and no temporary file behind.
TEST(AtomicFile, FailedWriteKeepsOldFile) {
  testing::TempDir dir;
  dir.Write("keep.txt", "old");
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // A 4096-byte soft limit, while 100000 bytes are written, so the write fails part-way.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = WriteFileAtomically(dir.path() + "/keep.txt", std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(error, "");
  EXPECT_EQ(dir.Read("keep.txt"), "old");
  EXPECT_EQ(dir.Names(), "keep.txt");
}

TEST(AtomicFile, LongestFileNameWorks) {
  testing::TempDir dir;
  // 255 bytes is the usual per-name limit on Linux file systems, so the save must work for a name
  // already at that limit.
  const std::string name(255, 'n');
  EXPECT_EQ(WriteFileAtomically(dir.path() + "/" + name, "x"), "");
  EXPECT_EQ(dir.Read(name), "x");
}

TEST(FileRead, RefusesFolderAndOversizedInput) {
  testing::TempDir dir;
  std::string bytes = "kept";
  EXPECT_EQ(ReadFileBytes(dir.path(), 100, bytes), "Is a directory");
  // /dev/zero never ends, so only the limit of 1 << 20 = 1048576 bytes stops the read, and that
  // number appears in the error text.
  EXPECT_EQ(ReadFileBytes("/dev/zero", 1 << 20, bytes), "file is larger than 1048576 bytes");
  EXPECT_NE(ReadFileBytes(dir.path() + "/missing", 100, bytes), "");
  // None of the three failed reads touched the output string.
  EXPECT_EQ(bytes, "kept");
  dir.Write("f", "12345");
  EXPECT_EQ(ReadFileBytes(dir.path() + "/f", 5, bytes), "");
  EXPECT_EQ(bytes, "12345");
}

}  // namespace
}  // namespace tramo::platform
