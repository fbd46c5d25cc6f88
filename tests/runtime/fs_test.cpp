/*
 * Checks path splitting, line reading and writing in a code page, whole-file writes and the errors
 * they raise, mostly on real files in a scratch folder. LineWriter and WriteAllBytes must never
 * leave a half-written target: lines go to a temporary file beside it, and only close puts that
 * file in its place. The tests therefore look at the target before close, after a writer is
 * dropped and after a writing process is killed.
 */
#include "runtime/fs.hpp"

#include <gtest/gtest.h>

#include "support/scratch.hpp"

#include "support/raises.hpp"
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runtime/error.hpp"

namespace {

namespace fs = rt::fs;

class TempDir : public ::testing::Test {
 protected:
  testing_support::ScratchDir scratch_{"kestrin-fs"};
  // Initialised from scratch_, so it must stay declared after it.
  const std::filesystem::path& dir_ = scratch_.path();
  std::string path(const std::string& name) const { return scratch_.file(name); }
};

using testing_support::errorOf;

TEST(PathParts, Table) {
  struct Case {
    const char* path;
    const char* parent;
    const char* file;
    const char* base;
    const char* ext;
  } cases[] = {
      {"/a/b/c.xml", "/a/b", "c.xml", "c", "xml"},
      {"c.tar.gz", "", "c.tar.gz", "c.tar", "gz"},
      {"/a/b/", "/a", "b", "b", ""},
      {"/x", "/", "x", "x", ""},
      {"dir\\name.msd", "dir", "name.msd", "name", "msd"},
  };
  // Only the last dot splits a name: "c.tar.gz" gives "c.tar" and "gz". A slash at the end is
  // ignored, so "/a/b/" has the parent "/a" and the name "b"; a backslash separates like a slash.
  for (const Case& c : cases) {
    EXPECT_EQ(fs::GetParentFolderName(c.path), c.parent) << c.path;
    EXPECT_EQ(fs::GetFileName(c.path), c.file) << c.path;
    EXPECT_EQ(fs::GetBaseName(c.path), c.base) << c.path;
    EXPECT_EQ(fs::GetExtensionName(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(fs::BuildPath("/a/b", "c"), "/a/b/c");
  EXPECT_EQ(fs::BuildPath("/a/b/", "c"), "/a/b/c");
  EXPECT_EQ(fs::BuildPath("", "c"), "c");
}

TEST_F(TempDir, LinesEndInLfCrLfOrCrAlone) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\nthree\r\n\r\nlast \xE9", {"one", "two", "three", "", "last \xC3\xA9"}},
      // A file whose lines end in CR alone, empty lines and a CR at its end.
      {"one\rtwo\r\rthree\r", {"one", "two", "", "three"}},
      // CRs in front of an LF count with it; a CR inside an LF file ends a
      // line too.
      {"one\r\r\ntwo\r\r\r\nthree\rfour\n", {"one", "two", "three", "four"}},
      {"\r\r\r", {"", "", ""}},
  };
  for (const auto& c : cases) {
    {
      // The stream's own block closes it, so the bytes are in the file before the reader opens it.
      std::ofstream f(path("in.txt"), std::ios::binary);
      f << c.bytes;
    }
    fs::LineReader r(path("in.txt"), 1252);
    // A line end closes a line and does not open another: "\r\r\r" gives three empty lines, not
    // four. Text after the last line end still counts as a line, and its byte E9 arrives as the
    // UTF-8 pair C3 A9.
    std::vector<std::string> lines;
    while (!r.atEnd()) lines.push_back(r.readLine());
    EXPECT_EQ(lines, c.lines) << c.bytes;
    EXPECT_EQ(errorOf([&] { r.readLine(); }), rt::err::InputPastEnd);
  }
}

TEST_F(TempDir, WriterWritesCrLfInTheCodePageOnlyWhenClosed) {
  {
    fs::LineWriter w(path("out.txt"), 1252);
    w.writeLine("caf\xC3\xA9");
    // A Cyrillic letter that code page 1252 has no byte for; it is written as "?".
    w.writeLine("\xD0\x96");
    EXPECT_FALSE(fs::FileExists(path("out.txt")));
    w.close();
  }
  EXPECT_EQ(fs::ReadAllBytes(path("out.txt")), "caf\xE9\r\n?\r\n");
  {
    fs::LineWriter w(path("out.txt"), 1252);
    w.writeLine("half a file");
    // dropped without close: the old content stays
  }
  EXPECT_EQ(fs::ReadAllBytes(path("out.txt")), "caf\xE9\r\n?\r\n");
  // One entry means that the dropped writer took its temporary file with it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// The rename replaces the file, so the writer carries the permissions over:
// a private score stays private; a new file gets the usual ones.
TEST_F(TempDir, AReplacedFileKeepsItsPermissions) {
  auto modeOf = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // Drops the file type bits of st_mode, leaving the permissions to compare.
    return st.st_mode & 07777;
  };
  fs::WriteAllBytes(path("private.xml"), "old");
  ASSERT_EQ(::chmod(path("private.xml").c_str(), 0600), 0);
  fs::WriteAllBytes(path("private.xml"), "new");
  EXPECT_EQ(modeOf(path("private.xml")), 0600u);
  // The mask belongs to the whole process, so it is fixed for this one write and then put back.
  // With 022 a new file gets 0666 less 022, which is 0644, whatever the environment had set.
  const mode_t mask = ::umask(022);
  fs::WriteAllBytes(path("fresh.xml"), "new");
  ::umask(mask);
  EXPECT_EQ(modeOf(path("fresh.xml")), 0644u);
}

TEST_F(TempDir, FailuresAreRuntimeErrors) {
  EXPECT_EQ(errorOf([&] { fs::LineReader r(path("missing.txt")); }), rt::err::FileNotFound);
  EXPECT_EQ(errorOf([&] { fs::LineReader r(path("no/such/file.txt")); }), rt::err::PathNotFound);
  // The constructor itself raises; a bad target is known before any line is written.
  EXPECT_EQ(errorOf([&] { fs::LineWriter w(path("no/such/file.txt")); }), rt::err::PathNotFound);
  {
    std::ofstream f(path("exists.txt"));
  }
  EXPECT_EQ(errorOf([&] { fs::LineWriter w(path("exists.txt"), 1252, false); }), rt::err::FileAlreadyExists);
  EXPECT_TRUE(fs::FileExists(path("exists.txt")));
  EXPECT_FALSE(fs::FileExists(dir_.string()));
  EXPECT_TRUE(fs::FolderExists(dir_.string()));
  // Root is not bound by permission bits, so the refusal below could not be expected.
  if (::geteuid() != 0) {
    ::chmod(path("exists.txt").c_str(), 0444);
    // A rename needs write permission on the folder, not on the file it replaces, so mode 0444
    // alone would not stop it. The writer has to refuse a read-only target itself.
    EXPECT_EQ(errorOf([&] { fs::LineWriter w(path("exists.txt")); }), rt::err::PermissionDenied);
  }
}

// A process killed while it writes leaves the target as it was: the old
// content of an existing file, no file where there was none. Only the
// writer's hidden temporary file can remain.
TEST_F(TempDir, KilledWriterLeavesTheTargetAsItWas) {
  fs::WriteAllBytes(path("score.xml"), "old content\r\n");
  for (const std::string& target : {path("score.xml"), path("new.xml")}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // The child must leave through _exit on every path; otherwise it would go on running the
      // tests as a second copy of the process.
      try {
        fs::LineWriter w(target, 1252);
        w.writeLine("<half>");
        const char go = 'w';
        // Tells the parent that the writer is open and has taken a line, so the kill cannot come
        // too early.
        if (::write(ready[1], &go, 1) != 1) ::_exit(2);
        for (;;) w.writeLine(std::string(4096, 'x'));  // until it is killed
      } catch (...) {
      }
      ::_exit(1);
    }
    ::close(ready[1]);
    char got = 0;
    // If the child ends before it signals, read returns 0 and the test fails instead of hanging.
    // This needs the parent's own write end closed first.
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if the child had ended by itself, in which case nothing was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  EXPECT_EQ(fs::ReadAllBytes(path("score.xml")), "old content\r\n");
  EXPECT_FALSE(fs::FileExists(path("new.xml")));
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 matches only at the start, so these are prefix tests.
    EXPECT_TRUE(name == "score.xml" || name.rfind(".score.xml.", 0) == 0 || name.rfind(".new.xml.", 0) == 0) << name;
  }
}

}  // namespace
