#include <unistd.h>

#include <cerrno>
#include <new>

#include "bytefile.h"
#include "cli.h"
#include "terminal.h"

namespace {

// Standard output is gathered and written before anything goes to standard error, when a
// question is asked, and at the end, so a terminal shows both streams in the order of the run.
// A write to it that fails is remembered, for the program to report and end with.
class StandardConsole final : public zanthery::cli::Console {
 public:
  // What goes to a terminal shows the names in it escaped; a file or a pipe takes the bytes.
  void out(std::string_view text) override {
    out_ += isTerminal(STDOUT_FILENO, outIsTerminal_) ? zanthery::cli::terminalText(text, true)
                                                      : std::string(text);
  }
  void outJson(std::string_view text) override {
    out_ += isTerminal(STDOUT_FILENO, outIsTerminal_)
                ? zanthery::cli::terminalText(text, true, false)
                : std::string(text);
  }
  // Escaped once, where it was made: a second escaping would double each backslash.
  void err(std::string_view text) override {
    flushOut();
    writeAll(STDERR_FILENO, text);
  }
  void errLines(std::string_view text) override {
    flushOut();
    writeAll(STDERR_FILENO, isTerminal(STDERR_FILENO, errIsTerminal_)
                                ? zanthery::cli::terminalText(text, true)
                                : std::string(text));
  }
  std::string readLine() override {
    flushOut();
    std::string line;
    char c;
    while (readByte(c) && c != '\n')
      line.push_back(c);
    return line;
  }
  bool interactive() override { return ::isatty(STDIN_FILENO) == 1; }
  void flushOut() {
    const int error = writeAll(STDOUT_FILENO, out_);
    if (error != 0 && outError_ == 0) outError_ = error;
    out_.clear();
  }
  // Why standard output could not take what was written to it; 0 when it took everything.
  int outError() const { return outError_; }

 private:
  static bool readByte(char& c) {
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &c, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1;
  }
  static int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
      const ssize_t put = ::write(fd, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      text.remove_prefix(static_cast<size_t>(put));
    }
    return 0;
  }

  // Asked once, on the first text: a quiet run asks nothing.
  static bool isTerminal(int fd, int& known) {
    if (known < 0) known = ::isatty(fd) == 1;
    return known == 1;
  }

  std::string out_;
  int outError_ = 0;
  int outIsTerminal_ = -1;
  int errIsTerminal_ = -1;
};

int runCommandLine(int argc, char** argv, StandardConsole& console) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return zanthery::cli::run(args, console);
  } catch (const std::bad_alloc&) {
    console.err(zanthery::cli::OUTOFMEMORYTEXT);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  zanthery::openClosedStandardDescriptors();
  zanthery::removeUnfinishedOutputOnSignals();
  StandardConsole console;
  int status = runCommandLine(argc, argv, console);
  console.flushOut();
  if (const int error = console.outError(); error != 0) {
    console.err(
        "zanthery-cli: cannot write standard output: " + zanthery::systemDescription(error) + "\n");
    if (status == 0) status = 1;
  }
  return status;
}
