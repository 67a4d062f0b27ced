#include <unistd.h>

#include <cerrno>

#include "bytefile.h"
#include "cli.h"

namespace {

// Standard output is gathered and written before anything goes to standard error, when a
// question is asked, and at the end, so a terminal shows both streams in the order of the run.
class StandardConsole final : public zanthery::cli::Console {
 public:
  ~StandardConsole() override { flushOut(); }
  void out(std::string_view text) override { out_ += text; }
  void err(std::string_view text) override {
    flushOut();
    writeAll(STDERR_FILENO, text);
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
    writeAll(STDOUT_FILENO, out_);
    out_.clear();
  }

 private:
  static bool readByte(char& c) {
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, &c, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1;
  }
  static void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
      const ssize_t put = ::write(fd, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      text.remove_prefix(static_cast<size_t>(put));
    }
  }

  std::string out_;
};

}  // namespace

int main(int argc, char** argv) {
  zanthery::removeUnfinishedOutputOnSignals();
  StandardConsole console;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = zanthery::cli::run(args, console);
  console.flushOut();
  return status;
}
