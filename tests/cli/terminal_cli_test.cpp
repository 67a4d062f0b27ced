// File names as the built program shows them: on a terminal, a control character or a character
// that turns the text's direction in a name is shown escaped, so that a name cannot set the
// terminal's title, clear its screen, move the cursor back over a question or show reversed.
// Status lines written to a file or a pipe keep the name's bytes; notes on standard error are
// escaped wherever they go.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "clitest.h"

namespace zanthery {
namespace {

using test::cliPath;
using test::runProcess;
using test::TempDir;
using test::writeFile;

// A pseudo-terminal that passes bytes as they are, its other end to be a child's descriptors.
class Terminal {
 public:
  Terminal() {
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) master_ = slave_ = -1;
  }
  ~Terminal() {
    for (const int fd : {master_, slave_})
      if (fd >= 0) ::close(fd);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  bool opened() const { return master_ >= 0; }
  int slave() const { return slave_; }
  // What the child will read from it, as if typed.
  void type(const std::string& text) {
    if (::write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "could not type " << text;
    }
  }
  // What the child wrote to it, once the child has ended.
  std::string shown() {
    ::close(slave_);
    slave_ = -1;
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<size_t>(got));
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(TerminalNames, ShowControlAndDirectionCharactersEscapedOnATerminalOnly) {
  TempDir dir;
  // ESC ] 0 ; ... BEL sets a terminal's title, CR goes back to the start of the line, U+202E
  // shows what follows reversed, ESC [ 2 J clears the screen, 9B is CSI to a terminal of 8-bit
  // codes. A backslash of the name's own is doubled, so that "x\033" does not look like x ESC.
  const std::string name = dir.file("in\\033\x1b]0;owned\x07\rX\xe2\x80\xaenib\x1b[2J\x9b.bin");
  const std::string shown =
      dir.file("in\\\\033\\033]0;owned\\007\\015X\\u202Enib\\033[2J\\233.bin");
  writeFile(name, "\x01\x02\x03");
  const std::string out = dir.file("out.ihex");
  const auto linesFor = [&out](const std::string& in) {
    return test::lines(test::convertedLines(in, out, {{0, 2}}));
  };

  Terminal terminal;
  if (!terminal.opened()) GTEST_SKIP() << "no pseudo-terminal to be had";
  const test::ProcessResult onTerminal = runProcess({cliPath(), "-y", name, out}, "", [&terminal] {
    ::dup2(terminal.slave(), 1);
    ::dup2(terminal.slave(), 2);
  });
  EXPECT_EQ(onTerminal.status, 0);
  EXPECT_EQ(terminal.shown(), linesFor(shown));

  // To a pipe, the status lines keep the name's bytes; the note on standard error is escaped.
  writeFile(dir.file("out.bin"), "old");
  const test::ProcessResult toPipe = runProcess({cliPath(), "-y", name, out});
  EXPECT_EQ(toPipe.status, 0);
  EXPECT_EQ(toPipe.out, linesFor(name));
  EXPECT_EQ(toPipe.err, "");
  const std::string bare = dir.file("bare\\033\x1b[2J");
  const std::string bareShown = dir.file("bare\\\\033\\033[2J");
  writeFile(bare, "\x01");
  const test::ProcessResult noted = runProcess({cliPath(), "-y", bare, out});
  EXPECT_EQ(noted.status, 0);
  EXPECT_EQ(noted.err, "zanthery-cli: " + bareShown +
                           ": read as bin, raw binary: neither its content nor its extension names "
                           "a format; give --from FORMAT to name one\n");

  // JSON escapes by backslashes of its own, which a terminal shows as they are: what it shows
  // is the JSON a pipe takes.
  Terminal jsonTerminal;
  const test::ProcessResult json =
      runProcess({cliPath(), "--info", "--json", "-f", "bin", bare}, "",
                 [&jsonTerminal] { ::dup2(jsonTerminal.slave(), 1); });
  EXPECT_EQ(json.status, 0);
  const std::string jsonName = "\"input\": \"" + dir.file("bare\\\\033\\u001B[2J") + "\"";
  EXPECT_NE(jsonTerminal.shown().find(jsonName), std::string::npos) << jsonName;
}

// A control character that JSON takes as it is, as DEL, is still escaped on a terminal: in JSON
// by JSON's own escape, which keeps it JSON; in text by its octal digits.
TEST(TerminalNames, StayJsonOnATerminalWhereTextShowsItsEscapes) {
  TempDir dir;
  const std::string name = dir.file("del\x7f.bin");
  const std::string other = dir.file("other.bin");
  writeFile(name, "\x01");
  writeFile(other, "\x02");
  const auto shownOnTerminal = [](const std::vector<std::string>& args) {
    Terminal terminal;
    if (!terminal.opened()) return std::string("no pseudo-terminal");
    std::vector<std::string> argv{cliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::ProcessResult result =
        runProcess(argv, "", [&terminal] { ::dup2(terminal.slave(), 1); });
    EXPECT_EQ(result.status, 0) << result.err;
    return terminal.shown();
  };
  const std::string json = shownOnTerminal({"--info", "--json", "-f", "bin", name});
  EXPECT_NE(json.find("\"input\": \"" + dir.file("del\\u007F.bin") + "\""), std::string::npos)
      << json;
  EXPECT_EQ(json.find("\\177"), std::string::npos) << json;
  const std::string text = shownOnTerminal({"--info", "-m", "-f", "bin", name, other + "@10"});
  EXPECT_NE(text.find("Format   bin, raw binary, " + dir.file("del\\177.bin") + "\n"),
            std::string::npos)
      << text;
}

// The question about a file that is there names it escaped, so that a name cannot rewrite the
// question to show another, wherever standard error goes.
TEST(TerminalNames, AreEscapedInTheQuestion) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01");
  const std::string out = dir.file("\rvictim\\.bin\x1b[K");
  writeFile(out, "old");
  Terminal terminal;
  if (!terminal.opened()) GTEST_SKIP() << "no pseudo-terminal to be had";
  const std::string question = "zanthery-cli: Overwrite existing file " + dir.path() +
                               "/\\015victim\\\\.bin\\033[K ? [y/N] ";
  terminal.type("n\n");
  const test::ProcessResult asked =
      runProcess({cliPath(), "-q", "-t", "bin", in, out}, "", [&terminal] {
        ::dup2(terminal.slave(), 0);
        ::dup2(terminal.slave(), 2);
      });
  EXPECT_EQ(asked.status, 1);
  EXPECT_EQ(terminal.shown(), question);
  Terminal answering;
  answering.type("n\n");
  const test::ProcessResult toPipe = runProcess({cliPath(), "-q", "-t", "bin", in, out}, "",
                                                [&answering] { ::dup2(answering.slave(), 0); });
  EXPECT_EQ(toPipe.status, 1);
  EXPECT_EQ(toPipe.err, question);
  EXPECT_EQ(test::readFile(out), "old");
}

}  // namespace
}  // namespace zanthery
