// What the command line's tests share: zanthery-cli run in this process on a scripted terminal,
// and whole texts of lines.
#pragma once

#include <string>
#include <vector>

#include "cli.h"
#include "enginetest.h"

namespace zanthery::test {

// 64tass's ROM, as Intel HEX: reset code at E000-E00A, the three vectors at FFFA-FFFF.
inline const std::string ROM = fixture("intelhex/64tass-rom-e000-vectors.hex");
inline const std::string ROMCODE = "\x78\xD8\xA2\xFF\x9A\xEE\x20\xD0\x4C\x05\xE0";
inline const std::string ROMVECTORS{"\x00\xE0\x00\xE0\x00\xE0", 6};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// A terminal that keeps what is written and answers with the lines it was given.
class ScriptedConsole final : public cli::Console {
 public:
  ScriptedConsole(bool interactive, std::vector<std::string> answers)
      : interactive_(interactive), answers_(std::move(answers)) {}
  void out(std::string_view text) override { out_ += text; }
  void err(std::string_view text) override { err_ += text; }
  std::string readLine() override {
    if (answers_.empty()) return "";
    std::string answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  }
  bool interactive() override { return interactive_; }
  Outcome outcome(int status) const { return {status, out_, err_}; }

 private:
  bool interactive_;
  std::vector<std::string> answers_;
  std::string out_;
  std::string err_;
};

// zanthery-cli run in this process, with `answer` typed at a terminal when `interactive`.
inline Outcome runCli(const std::vector<std::string>& args, bool interactive = false,
                      const std::string& answer = "") {
  resetEngine();
  ScriptedConsole console(interactive, {answer});
  return console.outcome(cli::run(args, console));
}

inline std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all)
    text += line + "\n";
  return text;
}

// What a run that failed says on standard error, quiet or not: each failure line of its status
// after "not converted: ".
inline std::string notConverted(const std::vector<std::string>& failures) {
  std::string text;
  for (const std::string& line : failures)
    text += "zanthery-cli: not converted: " + line + "\n";
  return text;
}

// What a usage error says on standard error: its text, and the line that ends every one.
inline std::string usageError(const std::string& text) {
  return "zanthery-cli: " + text + "\nTry 'zanthery-cli --help' for more information.\n";
}

// A call of the command line that is a usage error, and its text.
struct UsageCase {
  std::vector<std::string> args;
  std::string text;
};

// Each call ends with exit status 2, nothing on standard output and its usage error.
inline void expectUsageErrors(const std::vector<UsageCase>& calls) {
  for (const UsageCase& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call.args));
    const Outcome result = runCli(call.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, usageError(call.text));
  }
}

// What a run whose read of `name` failed with `reason` at `place` says on standard error.
inline std::string readFailed(const std::string& name, const std::string& reason,
                              const std::string& place) {
  return notConverted({"File is not a valid hex file, not loaded", "Error is " + reason}) +
         "zanthery-cli: " + name + ": error at " + place + "\n";
}

// The status lines of a run that converted: the header, then each part as {start, end} and the
// total, then the output's name.
inline std::vector<std::string> convertedLines(const std::string& in, const std::string& out,
                                               const std::vector<TBUFFERPARTS>& parts,
                                               const std::string& start = "0000") {
  std::vector<std::string> all = {
      "Conversion started",         "File to convert : ",       in,
      "Start address   : " + start, "Save to         : " + out, "Start address read  " + start,
      "Conversion write started"};
  int32_t total = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    const int32_t size = parts[i].BUFFEREND - parts[i].BUFFERSTART + 1;
    all.push_back("File part " + number +
                  " loaded, startaddress = " + INTTOHEX(parts[i].BUFFERSTART, 4) +
                  " endaddress = " + INTTOHEX(parts[i].BUFFEREND, 4));
    all.push_back("Bytes in part " + number + " " + std::to_string(size));
    total += size;
  }
  all.push_back("Total bytes " + std::to_string(total));
  all.push_back("Conversion finished to ");
  all.push_back(out);
  return all;
}

}  // namespace zanthery::test
