// Tests of runtime/vm/log: the runtime log "kvlog.txt".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/vm/errors.h"
#include "runtime/vm/runtime_log.h"

using namespace kv;

namespace {

class RuntimeLog : public ::testing::Test {
 protected:
  // Log state is global and outlives each test, so any file a prior test left open is closed
  // first; both positions are zeroed because writers print them as F: and L:.
  void SetUp() override {
    closeLogFile();
    char tmpl[] = "/tmp/kvlog-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/kvlog.txt";
    gRunPosition = {0, 0};
    gCompilePosition = {0, 0};
  }
  // The log is closed before its file is removed, so the directory is empty for rmdir; other.txt
  // is removed too in case an open of it succeeded.
  void TearDown() override {
    closeLogFile();
    std::remove(path_.c_str());
    std::remove((dir_ + "/other.txt").c_str());
    rmdir(dir_.c_str());
  }
  // Binary mode keeps any '\r' in the text, so the LF check below can see it.
  std::string file() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> fileLines() const {
    std::vector<std::string> lines;
    std::stringstream s(file());
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
  std::string dir_, path_;
};

// Expected lines show that runtime messages take F:/L: from gRunPosition and compile messages from
// gCompilePosition, except the bad-token warning, which uses its argument 77 as the line.
TEST_F(RuntimeLog, WritersBuildTheirLines) {
  ASSERT_TRUE(openLogFile(path_.c_str()));
  logSystem("logfile open.");
  logObjfileError({1, 12});
  // A negative second value gives the cannot-open text with no number, unlike {1, 12} above.
  logObjfileError({0, -1});
  logCompiler("error at if-test", 0, 12);
  gRunPosition = {1, 40};
  logSystemError(6);
  logSystemError(11);
  logRuntimeWarning(4, nullptr);
  logRuntimeWarning(4, "abc");
  gCompilePosition = {2, 9};
  logCompileWarning(0, "x");
  logCompileWarning(0, "");
  logBadTokenWarning(77);
  logCompileError(CompileError(7, "foo"));
  logObjFile("reading.");
  logModule("lib");
  logSystemWarning("w");
  EXPECT_EQ(fileLines(), (std::vector<std::string>{
                             "System: logfile open.",
                             "ERROR: (Ex8001) obj-file corrupted(12)",
                             "ERROR: (Ex8000) obj-file cannot open",
                             "Compiler: error at if-test  F:0 L:12",
                             "ERROR: (Ex2006) F:1 L:40 main window was closed",
                             "ERROR: (Ex2011) F:1 L:40 ",
                             "warning: (Wr0004) F:1 L:40 wrong argument",
                             "warning: (Wr0004) F:1 L:40 wrong argument: abc",
                             "warning: (Wc0000) F:2 L:9 undeclared variable (x)",
                             "warning: (Wc0000) F:2 L:9 undeclared variable ()",
                             "warning: (Wc0001) F:2 L:77 bad token detected",
                             "ERROR: (Ec0007) F:2 L:9 unresolved symbol (foo)",
                             "OBJ-file: reading.",
                             "Module: lib",
                             "warning: (System) w",
                         }));
  EXPECT_EQ(file().find('\r'), std::string::npos);  // LF line ends
}

// Lines written before any file is open still reach standard output, but only lines written after
// opening reach the file.
TEST_F(RuntimeLog, EveryLineReachesStandardOutput) {
  ::testing::internal::CaptureStdout();
  writeLogLine("System: entry");
  ASSERT_TRUE(openLogFile(path_.c_str()));
  writeLogLine("one");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "System: entry\none\n");
  EXPECT_EQ(file(), "one\n");
}

// A second open while one is active returns false and does not create the other file; lines keep
// going to the first.
TEST_F(RuntimeLog, SecondOpenKeepsTheFirstFileAndBadPathsFail) {
  ASSERT_TRUE(openLogFile(path_.c_str()));
  std::string other = dir_ + "/other.txt";
  EXPECT_FALSE(openLogFile(other.c_str()));
  writeLogLine("kept");
  EXPECT_EQ(file(), "kept\n");
  struct stat st;
  EXPECT_NE(stat(other.c_str(), &st), 0);

  closeLogFile();
  std::string bad = dir_ + "/missing/kvlog.txt";
  // A path in a directory that does not exist fails to open.
  EXPECT_FALSE(openLogFile(bad.c_str()));
  EXPECT_TRUE(openLogFile(path_.c_str()));  // nothing was left open by the failure
}

// Standard output keeps all 400 lines while the file stops at the budget.
TEST_F(RuntimeLog, BudgetShutsTheFileExactlyAtTheLimit) {
  ASSERT_TRUE(openLogFile(path_.c_str()));
  ::testing::internal::CaptureStdout();
  // Each line costs 2 plus one byte for its first character: 341 lines make
  // 1023, and the 342nd would reach 1024.
  for (int i = 0; i < 400; ++i) writeLogLine(("line " + std::to_string(i)).c_str());
  std::string out = ::testing::internal::GetCapturedStdout();
  auto lines = fileLines();
  ASSERT_EQ(lines.size(), 341u);
  EXPECT_EQ(lines.back(), "line 340");
  EXPECT_NE(out.find("line 399\n"), std::string::npos);
  writeLogLine("x");
  EXPECT_EQ(fileLines().size(), 341u);
  // Once the budget has shut the file, reopening even the same path is refused.
  EXPECT_FALSE(openLogFile(path_.c_str()));  // shut for the rest of the run
  EXPECT_EQ(fileLines().size(), 341u);
}

TEST_F(RuntimeLog, DoubledBudgetAndCharacterWidths) {
  ASSERT_TRUE(openLogFile(path_.c_str()));
  doubleLogLimit();
  EXPECT_EQ(logLimit(), 2048);
  ::testing::internal::CaptureStdout();
  writeLogLine("");               // 2
  writeLogLine("\xC3\xA9t\xC3\xA9");  // 2 + 2
  EXPECT_EQ(logTotal(), 6);
  // Each "a" costs 3, and the 681st would bring the total to 2049, past the doubled limit.
  for (int i = 0; i < 800; ++i) writeLogLine("a");
  ::testing::internal::GetCapturedStdout();
  // 6 + 3k < 2048 holds up to k = 680.
  EXPECT_EQ(fileLines().size(), 2u + 680u);
}

// A disk that fills and empties again, made with the file-size limit: the lines that
// find no room are left out whole, the file notes how many once it can write again,
// and standard output keeps every line.
TEST_F(RuntimeLog, FullDiskLeavesANotedGap) {
  ASSERT_TRUE(openLogFile(path_.c_str()));
  // Standard output goes to a pipe, which the file-size limit does not reach.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Buffered stdout is flushed before fd 1 is swapped, so earlier text is not sent into the pipe.
  std::fflush(stdout);
  int savedOut = dup(1);
  dup2(pipeFds[1], 1);
  writeLogLine("before 1");
  writeLogLine("before 2");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
  // process.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit tight = saved;
  // "before 1\n" and "before 2\n" are 9 bytes each, so 18 bytes fill the file and only a partial
  // line fits after them.
  tight.rlim_cur = 18 + 5;  // the two lines and five bytes of the next: it is cut back
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  // Every one of these 67 lines hits the limit, and the file is expected to leave each one out
  // whole.
  for (int i = 1; i <= 67; ++i) writeLogLine(("lost " + std::to_string(i)).c_str());
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  // The first write after the limit is lifted is expected to be preceded in the file by the note
  // counting the 67 lost lines, with the EFBIG error text.
  writeLogLine("after");
  writeLogLine("after 2");
  sigaction(SIGXFSZ, &old, nullptr);
  std::fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  // Closing the last write end lets read below return 0 at end of data.
  close(pipeFds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  std::vector<std::string> expect = {"before 1", "before 2",
                                     "System: 67 lines of this log could not be written (File too large)",
                                     "after", "after 2"};
  EXPECT_EQ(fileLines(), expect);
  EXPECT_NE(out.find("before 2\nlost 1\n"), std::string::npos);
  EXPECT_NE(out.find("lost 67\nafter\nafter 2\n"), std::string::npos);
  // The gap note is written only to the file, never to standard output.
  EXPECT_EQ(out.find("could not be written"), std::string::npos);
}

}  // namespace
