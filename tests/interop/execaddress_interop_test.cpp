// The execution address between zanthery-cli and srec_cat, objcopy and Python's intelhex: the
// start addresses they write are read, and the one we carry through every pair of formats that
// holds one is read back by them as the start address.
#include <algorithm>
#include <fstream>

#include "enginetest.h"

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;
using Args = std::vector<std::string>;

// A program that must succeed; its standard output.
std::string run(const Args& argv) {
  const test::ProcessResult result = test::runProcess(argv);
  EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
  return result.out;
}

// The interpreter that Python's intelhex scripts name on their first line, which has the
// module; empty where the scripts are not installed.
std::string intelhexPython() {
  const std::string script = ZANTHERY_HEXINFO;
  if (script.empty()) return "";
  std::ifstream in(script);
  std::string first;
  std::getline(in, first);
  return first.starts_with("#!") ? first.substr(2) : "";
}

// What follows `label` in `text` up to the line end; "none" where `label` is not there.
std::string afterLabel(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return "none";
  const size_t from = at + label.size();
  return text.substr(from, text.find('\n', from) - from);
}

// The start address srec_info, objcopy and, for Intel HEX, hexinfo.py read from `file`.
std::string startAddressesRead(const TempDir& dir, const std::string& file, bool intel) {
  std::string read =
      "srec_info " + afterLabel(run({"srec_info", file, intel ? "-intel" : "-motorola"}),
                                "Execution Start Address: ");
  // objcopy writes the entry point it read into its own S9 record.
  const std::string srec = dir.file("objcopy.srec");
  run({"objcopy", "-I", intel ? "ihex" : "srec", "-O", "srec", file, srec});
  read += ", objcopy S9 " + afterLabel(readFile(srec), "S903").substr(0, 4);
  if (intel && !std::string(ZANTHERY_HEXINFO).empty()) {
    read += ", hexinfo.py " + afterLabel(run({ZANTHERY_HEXINFO, file}), "entry: ");
  }
  return read;
}

// What they read of the address C123.
std::string readsOfC123(bool intel) {
  const bool hexinfo = intel && !std::string(ZANTHERY_HEXINFO).empty();
  return "srec_info 0000C123, objcopy S9 C123" +
         std::string(hexinfo ? ", hexinfo.py 0x0000C123" : "");
}

// What --info says of the execution address of `file`.
std::string execShown(const std::string& file) {
  return afterLabel(run({test::cliPath(), "--info", file}), "Exec     ");
}

// An image at 0300 that starts at C123 goes from each format that holds an execution address
// into each, with --exec keep, and keeps it; the peers read it back from every Intel HEX and
// S-record file, ours from Apple 1 hex.
TEST(ExecutionAddresses, GoThroughEveryPairOfFormatsThatHoldOne) {
  TempDir dir;
  const std::string image = test::fixture("binary/forty-five-bytes.bin");
  const struct {
    const char* key;
    const char* extension;
    bool peers;
    bool intel;
    const char* source;  // of the address, as --info names it
  } formats[] = {{"ihex", ".ihex", true, true, "type 05 record"},
                 {"srec", ".srec", true, false, "S9 record"},
                 {"apple1", ".ahex", false, false, "run line"}};
  for (const auto& from : formats) {
    const std::string first = dir.file(std::string("first") + from.extension);
    run({test::cliPath(), "-q", "-y", "-s", "0300", "--exec", "C123", image, first});
    for (const auto& to : formats) {
      SCOPED_TRACE(std::string(from.key) + " to " + to.key);
      const std::string second = dir.file(std::string("second") + to.extension);
      run({test::cliPath(), "-q", "-y", "--exec", "keep", first, second});
      if (to.peers) {
        EXPECT_EQ(startAddressesRead(dir, second, to.intel), readsOfC123(to.intel));
      }
      EXPECT_EQ(execShown(second), std::string("C123, ") + to.source);
      ASSERT_EQ(run({test::cliPath(), "-q", "-y", "-t", "bin", second, dir.file("back.bin")}), "");
      EXPECT_EQ(readFile(dir.file("back.bin")), readFile(image));
    }
  }
}

// One rule for every output: --exec's address where it is given; else the input's own, moved
// with the image; else the start address, in an S9 record that always holds one. --no-exec
// writes 0000 there, and no start record where one is only written when asked for. The peers
// read each back; an S-record converted to S-records is the same image to --diff.
TEST(ExecutionAddresses, FollowOneRuleThatThePeersReadBack) {
  TempDir dir;
  const std::string srec = test::fixture("srecord/objcopy-start-0300.srec");
  const std::string ihex = test::fixture("intelhex/objcopy-start-0300.hex");
  const std::string prg = test::fixture("binary/ld65-c64.prg");
  const std::string image = test::fixture("binary/forty-five-bytes.bin");
  const bool hexinfo = !std::string(ZANTHERY_HEXINFO).empty();
  const std::string none =
      "srec_info none, objcopy S9 0000" + std::string(hexinfo ? ", hexinfo.py none" : "");
  const struct {
    const char* name;
    Args args;  // OUTPUT follows
    const char* out;
    std::string read;  // what the peers read of the output's start address
  } cases[] = {
      {"srec to srec", {srec}, "out.srec", "srec_info 00000300, objcopy S9 0300"},
      {"ihex to srec", {ihex}, "out.srec", "srec_info 00000300, objcopy S9 0300"},
      {"PRG to srec, its load address", {prg}, "out.srec", "srec_info 00000801, objcopy S9 0801"},
      {"bin to srec, the start address",
       {"-s", "C000", image},
       "out.srec",
       "srec_info 0000C000, objcopy S9 C000"},
      {"a merge, the first input's",
       {"-m", image + "@8000", srec},
       "out.srec",
       "srec_info 00000300, objcopy S9 0300"},
      {"moved with the image",
       {"--offset", "+1000", srec},
       "out.srec",
       "srec_info 00001300, objcopy S9 1300"},
      {"dropped", {"--no-exec", srec}, "out.srec", "srec_info 00000000, objcopy S9 0000"},
      {"an Intel HEX start record only where asked", {srec}, "out.ihex", none},
      {"asked for",
       {"--exec", "keep", srec},
       "out.ihex",
       "srec_info 00000300, objcopy S9 0300" +
           std::string(hexinfo ? ", hexinfo.py 0x00000300" : "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.file(c.out);
    Args args = Args{test::cliPath(), "-q", "-y"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(out);
    run(args);
    EXPECT_EQ(startAddressesRead(dir, out, std::string(c.out).ends_with(".ihex")), c.read);
  }
  const std::string out = dir.file("same.srec");
  run({test::cliPath(), "-q", "-y", srec, out});
  EXPECT_EQ(test::runProcess({test::cliPath(), "--diff", srec, out}).status, 0);
}

// The start addresses the peers write in each of their ways are the ones we read.
TEST(ExecutionAddresses, AreReadAsThePeersWriteThem) {
  TempDir dir;
  const std::string image = test::fixture("binary/forty-five-bytes.bin");
  const std::string placed = dir.file("placed.srec");
  run({"objcopy", "-I", "binary", "-O", "srec", "--change-section-address", ".data=0x300",
       "--set-start", "0xC123", image, placed});
  const struct {
    const char* name;
    Args write;  // the peer's command, writing into `out`
    const char* out;
    const char* exec;
  } cases[] = {
      {"srec_cat -intel",
       {"srec_cat", placed, "-o", "@", "-intel"},
       "a.ihex",
       "C123, type 05 record"},
      {"srec_cat -intel -address-length=2",
       {"srec_cat", placed, "-o", "@", "-intel", "-address-length=2"},
       "b.ihex",
       "C123, end-of-file record"},
      {"srec_cat -motorola -address-length=4",
       {"srec_cat", placed, "-o", "@", "-motorola", "-address-length=4"},
       "c.srec",
       "C123, S7 record"},
      {"objcopy -O ihex",
       {"objcopy", "-I", "srec", "-O", "ihex", placed, "@"},
       "d.ihex",
       "C123, type 03 record"},
      {"objcopy -O srec --srec-forceS3",
       {"objcopy", "-I", "srec", "-O", "srec", "--srec-forceS3", placed, "@"},
       "e.srec",
       "C123, S7 record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Args write = c.write;
    std::replace(write.begin(), write.end(), std::string("@"), dir.file(c.out));
    run(write);
    EXPECT_EQ(execShown(dir.file(c.out)), c.exec);
  }

  const std::string python = intelhexPython();
  if (python.empty()) GTEST_SKIP() << "Python's intelhex is not installed";
  for (const auto& [start, exec] :
       {std::pair{"{'EIP': 0xC123}", "C123, type 05 record"},
        std::pair{"{'CS': 0x0C00, 'IP': 0x0123}", "C123, type 03 record"}}) {
    SCOPED_TRACE(start);
    const std::string out = dir.file("python.ihex");
    run({python, "-c",
         std::string("import sys\nfrom intelhex import IntelHex\nh = IntelHex()\n"
                     "h.loadbin(sys.argv[1], offset=0x300)\nh.start_addr = ") +
             start + "\nh.write_hex_file(sys.argv[2])\n",
         image, out});
    EXPECT_EQ(execShown(out), exec);
  }
}

}  // namespace
}  // namespace zanthery
