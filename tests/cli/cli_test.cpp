#include "cli.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "enginetest.h"

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// zanthery-cli run in this process, with `answer` typed at a terminal when `interactive`.
Outcome runCli(const std::vector<std::string>& args, bool interactive = false,
               const std::string& answer = "") {
  test::resetEngine();
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in(answer);
  const int status = cli::run(args, out, err, in, interactive);
  return {status, out.str(), err.str()};
}

std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all)
    text += line + "\n";
  return text;
}

TEST(CommandLine, ConvertsBinaryToPrgWithTheRunsStatusLines) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  const std::string out = dir.file("out.prg");
  writeFile(in, "\x01\x02\x03");
  const Outcome result = runCli({"-s", "c000", in, out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      lines({"Conversion started", "File to convert : ", in, "Start address   : C000",
             "Save to         : " + out, "Start address read  C000", "Conversion write started",
             "File part 1 loaded, startaddress = C000 endaddress = C002", "Bytes in part 1 3",
             "Total bytes 3", "Conversion finished to ", out}));
  EXPECT_EQ(readFile(out), std::string("\x00\xC0\x01\x02\x03", 5));
}

}  // namespace
}  // namespace zanthery
