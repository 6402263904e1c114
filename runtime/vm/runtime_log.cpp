// Writing the runtime log: standard output and kvlog.txt within its budget.
#include "runtime/vm/runtime_log.h"

#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace kv {
namespace {

constexpr int32_t kInitialLimit = 1024;

int gLogFd = -1;
bool gShut = false;  // the budget was spent; the log never opens again
int32_t gTotal = 0;
int32_t gLimit = kInitialLimit;
// Where the last whole line of the file ends, and the lines that could not be written
// since (a full disk): a line is written whole or not at all, and the next line that
// can be written is preceded by a note of the gap.
off_t gGoodEnd = 0;
int64_t gLostLines = 0;
int gLostErrno = 0;
// Standard output that has gone away (a closed pipe or terminal) is left alone for the
// rest of the run; the file still gets every line.
bool gStdoutGone = false;

// Byte length of the line's first character in the narrow code page. The
// C locale counts as UTF-8, like every UTF-8 locale.
int32_t firstCharLength(const char* line) {
  unsigned char c = static_cast<unsigned char>(line[0]);
  if (c == 0) return 0;
  if (c < 0x80) return 1;
  const char* codeset = nl_langinfo(CODESET);
  bool utf8 = std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
  if (!utf8) {
    std::mbstate_t st{};
    size_t n = std::mbrlen(line, MB_CUR_MAX, &st);
    return n == 0 || n > MB_CUR_MAX ? 1 : static_cast<int32_t>(n);
  }
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

void appendFour(std::string& s, int32_t n) {
  char buf[5];
  s += formatFourDigits(buf, n);
}

void closeFd() {
  if (gLogFd >= 0) ::close(gLogFd);
  gLogFd = -1;
}

// Writes all of text, or leaves the file as it was: a short write on a full disk is
// cut back to the last whole line, so the file never holds half a line.
bool writeWhole(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(gLogFd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    gLostErrno = n < 0 ? errno : ENOSPC;
    if (done > 0 && ::ftruncate(gLogFd, gGoodEnd) == 0) ::lseek(gLogFd, gGoodEnd, SEEK_SET);
    return false;
  }
  gGoodEnd += static_cast<off_t>(done);
  return true;
}

void writeStdout(const char* line) {
  if (gStdoutGone) return;
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  if (std::fflush(stdout) == 0) return;
  // A reader that went away (a pipe's far end closed, a terminal hung up) never comes
  // back; anything else may pass, so the line is dropped but later ones are tried.
  if (errno == EPIPE || errno == EIO || errno == EBADF) gStdoutGone = true;
  std::clearerr(stdout);
}

}  // namespace

bool openLogFile(const char* name) {
  if (gLogFd >= 0 || gShut) return false;
  int fd = ::open(name ? name : "kvlog.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  gLogFd = fd;
  gGoodEnd = 0;
  gLostLines = 0;
  return true;
}

void closeLogFile() {
  closeFd();
  gShut = false;
  gTotal = 0;
  gLimit = kInitialLimit;
  gLostLines = 0;
}

void writeLogLine(const char* line) {
  writeStdout(line);
  if (gLogFd < 0) return;
  int32_t total = gTotal + 2 + firstCharLength(line);
  if (total >= gLimit) {
    // The budget is spent: the log stays shut for the rest of the run.
    closeFd();
    gShut = true;
    return;
  }
  // A line lost to a full disk still counts against the budget, so the log ends where
  // it would have ended had the disk had room.
  gTotal = total;
  if (gLostLines > 0) {
    std::string note = "System: " + std::to_string(gLostLines) + (gLostLines == 1 ? " line" : " lines") +
                       " of this log could not be written (" + std::strerror(gLostErrno) + ")\n";
    if (!writeWhole(note)) {
      ++gLostLines;
      return;
    }
    gLostLines = 0;
  }
  std::string text = line;
  text += '\n';
  if (!writeWhole(text)) ++gLostLines;
}

void doubleLogLimit() { gLimit *= 2; }
int32_t logLimit() { return gLimit; }
int32_t logTotal() { return gTotal; }

void logSystem(const char* text) { writeLogLine((std::string("System: ") + text).c_str()); }
void logObjFile(const char* text) { writeLogLine((std::string("OBJ-file: ") + text).c_str()); }
void logModule(const char* text) { writeLogLine((std::string("Module: ") + text).c_str()); }
void logSystemWarning(const char* text) { writeLogLine((std::string("warning: (System) ") + text).c_str()); }

void logCompiler(const char* text, int32_t file, int32_t line) {
  std::string s = "Compiler: ";
  s += text;
  s += "  F:" + std::to_string(file) + " L:" + std::to_string(line);
  writeLogLine(s.c_str());
}

void logSystemError(int32_t code) {
  std::string s = "ERROR: (Ex";
  appendFour(s, 2000 + code);
  s += ") ";
  s += runtimePositionText();
  s += ' ';
  s += systemErrorText(code);
  writeLogLine(s.c_str());
}

void logCompileError(const CompileError& e) {
  std::string s = "ERROR: (Ec";
  appendFour(s, e.code);
  s += ") " + std::string(compilePositionText()) + ' ' + compileErrorText(e);
  writeLogLine(s.c_str());
  // The line's text is fixed; an unknown key name is named on a line of its own.
  if (e.code == 32 && !e.text.empty()) writeLogLine(("  unknown key name: " + e.text).c_str());
}

void logObjfileError(const ObjfileError& e) {
  std::string s = "ERROR: (Ex";
  appendFour(s, 8000 + e.kind);
  s += ") ";
  s += objfileErrorText(e.kind);
  if (e.detail >= 0) s += "(" + std::to_string(e.detail) + ")";
  writeLogLine(s.c_str());
}

void logCompileWarning(int32_t code, const char* name) {
  std::string s = "warning: (Wc";
  appendFour(s, code);
  s += ") " + std::string(compilePositionText()) + ' ' + compileWarningText(code) + " (" + (name ? name : "") + ")";
  writeLogLine(s.c_str());
}

void logBadTokenWarning(int32_t line) {
  std::string s = "warning: (Wc0001) ";
  s += compilePositionText(line);
  s += " bad token detected";
  writeLogLine(s.c_str());
}

void logRuntimeWarning(int32_t code, const char* extra) {
  std::string s = "warning: (Wr";
  appendFour(s, code);
  s += ") ";
  s += runtimePositionText();
  s += ' ';
  s += runtimeErrorText(code);
  if (extra) {
    s += ": ";
    s += extra;
  }
  writeLogLine(s.c_str());
}

}  // namespace kv
