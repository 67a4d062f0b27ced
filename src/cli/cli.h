// zanthery-cli: the conversion run of the window, driven from a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zanthery::cli {

// What the command line writes to and reads from. The program's is its standard input and
// output, without iostreams: their set-up alone would cost a short conversion a fifth of its time.
class Console {
 public:
  virtual ~Console() = default;
  virtual void out(std::string_view text) = 0;  // status lines, help, version
  // JSON, whose own escapes start with a backslash: a terminal shows its controls by JSON's
  // escapes and its backslashes as they are.
  virtual void outJson(std::string_view text) { out(text); }
  // Messages, questions, errors, as they are to be shown: their names escaped already.
  virtual void err(std::string_view text) = 0;
  // Status lines on standard error, where standard output takes the file written: the names as
  // they are, for a terminal to show escaped.
  virtual void errLines(std::string_view text) { err(text); }
  // A line typed in answer to a question, without its line end; empty at the end of the input.
  virtual std::string readLine() = 0;
  // Whether a question can be answered: standard input is a terminal.
  virtual bool interactive() = 0;
};

// What the program says, on standard error, when it runs out of memory.
inline constexpr std::string_view OUTOFMEMORYTEXT = "zanthery-cli: out of memory\n";

// Runs the command line `args` (without the program name) and returns its exit status:
// 0 converted, 1 not converted, 2 usage error.
int run(const std::vector<std::string>& args, Console& console);

}  // namespace zanthery::cli
