// --diff: two images, each read and shaped as a conversion reads it, compared whatever their
// formats, with cmp's exit status.
#include "clitest.h"
#include "steptext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::Outcome;
using test::runCli;
using test::TempDir;
using test::writeFile;

// Each row pins three things: the exit status, the whole report on standard output, and an empty
// standard error, since finding a difference is not a failure.
TEST(Differences, NameWhatOnlyOneHoldsAndWhereBothHoldOtherBytes) {
  TempDir dir;
  // Returns the path it wrote, because the reports quote both names in full and the expected texts
  // are built from the same strings.
  const auto file = [&dir](const std::string& name, const std::string& bytes) {
    writeFile(dir.file(name), bytes);
    return dir.file(name);
  };
  // Three bytes, A9 00 60, at 0300. The record's bytes before the checksum add up to 10F hex, and
  // F1 brings the low byte to zero.
  const std::string program = file("program.ihex", ":03030000A90060F1\n:00000001FF\n");
  const std::string same = file("same.srec", "S1060300A90060ED\nS9030000FC\n");
  // Bare hex digits carry no address, so these bytes lie from 0000 up unless the argument places
  // them, as "@0300" does in the second row; without it the fourth row finds them at 0000-0002.
  const std::string plain = file("plain.hex", "A90060\n");
  // One byte more than program, 8D at 0303, which --crop 0300-0302 cuts away again in the last
  // row.
  const std::string longer = file("longer.ihex", ":04030000A900608D63\n:00000001FF\n");
  // Only the first and last bytes differ from program; the 00 at 0301 is shared, which splits the
  // difference into two runs and makes it 2 of 3 bytes.
  const std::string other = file("other.ihex", ":0303000000006199\n:00000001FF\n");
  // Same data, but the S9 record names 0300 here and 0301 in the next file. Two different
  // addresses make the images differ, while one set against a file that names none does not.
  const std::string startsHere = file("starts-here.srec", "S1060300A90060ED\nS9030300F9\n");
  const std::string startsThere = file("starts-there.srec", "S1060300A90060ED\nS9030301F8\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {"other formats, the same bytes",
       {program, same},
       0,
       program + " and " + same + " hold the same image\n"},
      {"placed where the other carries its addresses",
       {program, plain + "@0300"},
       0,
       program + " and " + plain + " hold the same image\n"},
      {"only B",
       {program, longer},
       1,
       "A        " + program + "\nB        " + longer + "\nOnly B   0303-0303, 1 byte\n"},
      {"only A, and a part only B holds",
       {longer, plain},
       1,
       "A        " + longer + "\nB        " + plain +
           "\nOnly A   0300-0303, 4 bytes\nOnly B   0000-0002, 3 bytes\n"},
      {"bytes that differ",
       {program, other},
       1,
       "A        " + program + "\nB        " + other +
           "\nDiffer   0300-0302, 2 of 3 bytes, first at 0300: A9 in A, 00 in B\n"
           "Run      0300-0300, 1 byte, first A9 in A, 00 in B\n"
           "Run      0302-0302, 1 byte, first 60 in A, 61 in B\n"},
      {"execution addresses that differ",
       {startsHere, startsThere},
       1,
       "A        " + startsHere + "\nB        " + startsThere +
           "\nExec     0300 in A, 0301 in B\n"},
      {"an execution address one of them names alone",
       {startsHere, program},
       0,
       startsHere + " and " + program + " hold the same image\n"},
      {"the same once both are shaped alike",
       {"--crop", "0300-0302", program, longer},
       0,
       program + " and " + longer + " hold the same image\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-q", "--diff"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome result = runCli(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Differences, AsJsonAndWithCmpsExitStatus) {
  TempDir dir;
  // The files share offsets 0 and 1 and differ at 1 alone, 02 against 03; offset 2 exists in B
  // only. The one "differ" entry therefore spans 0 to 1 with "differing" 1, and its "runs" narrow
  // that to offset 1.
  writeFile(dir.file("a.bin"), "\x01\x02"s);
  writeFile(dir.file("b.bin"), "\x01\x03\x04"s);
  const Outcome json = runCli({"--diff", "--json", dir.file("a.bin"), dir.file("b.bin")});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(
      json.out,
      "{\n  \"a\": \"" + dir.file("a.bin") + "\",\n  \"b\": \"" + dir.file("b.bin") +
          "\",\n  \"same\": false,\n  \"onlyA\": [],\n  \"onlyB\": [\n    {\"start\": 2, "
          "\"startHex\": \"0002\", \"end\": 2, \"endHex\": \"0002\", \"length\": 1}\n  ],\n"
          "  \"differ\": [\n    {\"start\": 0, \"startHex\": \"0000\", \"end\": 1, "
          "\"endHex\": \"0001\", \"length\": 2, \"differing\": 1, \"first\": 1, "
          "\"firstHex\": \"0001\", \"a\": 2, \"b\": 3, \"runs\": [{\"start\": 1, "
          "\"startHex\": \"0001\", \"end\": 1, \"endHex\": \"0001\", \"length\": 1, \"a\": 2, "
          "\"b\": 3}]}\n  ],\n  \"execA\": null,\n"
          "  \"execB\": null\n}\n");
  // A name that is not UTF-8 is valid JSON all the same, with its bytes beside it.
  writeFile(dir.file("caf\xE9.bin"), "\x01\x02"s);
  // E9 followed by a dot is no complete UTF-8 sequence, so "b" shows the escaped replacement
  // character U+FFFD and "bHex" keeps the byte it stands for. The contents match, hence status 0
  // and empty lists.
  const Outcome latin1 = runCli({"--diff", "--json", dir.file("a.bin"), dir.file("caf\xE9.bin")});
  EXPECT_EQ(latin1.status, 0);
  // The hex covers the whole path, directory included. The cast matters where char is signed: E9
  // would otherwise reach INTTOHEX as a negative number.
  std::string hex;
  for (const char byte : dir.file("caf\xE9.bin"))
    hex += INTTOHEX(static_cast<unsigned char>(byte), 2);
  EXPECT_EQ(latin1.out, "{\n  \"a\": \"" + dir.file("a.bin") + "\",\n  \"b\": \"" +
                            dir.file("caf\\ufffd.bin") + "\",\n  \"bHex\": \"" + hex +
                            "\",\n  \"same\": true,\n  \"onlyA\": [],\n  \"onlyB\": [],\n"
                            "  \"differ\": [],\n  \"execA\": null,\n  \"execB\": null\n}\n");
  // A file that cannot be read makes the images neither alike nor different: status 2, and nothing
  // on standard output that a script could take for a report.
  const Outcome missing = runCli({"--diff", dir.file("a.bin"), dir.file("none.bin")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  test::expectUsageErrors({
      {{"--diff", dir.file("a.bin")}, "expected A and B for --diff"},
      {{"--diff", "-", "-"}, "standard input is named twice: it holds one INPUT"},
      {{"--diff", "-m", dir.file("a.bin"), dir.file("b.bin")},
       "--diff compares two images: no --info, --merge or --output-dir"},
      {{"--json", dir.file("a.bin"), dir.file("b.bin")}, "--json goes with --info or --diff"},
  });
}

// A range of very many runs lists the first 64 in the text and counts the rest; --json lists
// every one.
TEST(Differences, ListAtMost64RunsARangeAsText) {
  TempDir dir;
  std::string a(1024, '\0');
  std::string b = a;
  // Every fourth byte from 0 to 276 becomes 01, so three equal bytes part each difference from the
  // next and the 70 of them stay 70 separate runs.
  for (size_t at = 0; at < 70 * 4; at += 4)
    b[at] = '\x01';
  writeFile(dir.file("a.bin"), a);
  writeFile(dir.file("b.bin"), b);
  const test::Outcome text = runCli({"--diff", dir.file("a.bin"), dir.file("b.bin")});
  EXPECT_EQ(text.status, 1);
  std::string expected =
      "A        " + dir.file("a.bin") + "\nB        " + dir.file("b.bin") +
      "\nDiffer   0000-03FF, 70 of 1024 bytes, first at 0000: 00 in A, 01 in B\n";
  for (int32_t run = 0; run < 64; ++run) {
    expected += "Run      " + RANGETEXT({run * 4, run * 4}) + ", 1 byte, first 00 in A, 01 in B\n";
  }
  // 70 runs less the 64 listed, which start at 0000 and end at 00FC. The range named is that of
  // the whole Differ line, not of the runs left out.
  expected += "Run      6 runs more in 0000-03FF\n";
  EXPECT_EQ(text.out, expected);
  const test::Outcome json = runCli({"--diff", "--json", dir.file("a.bin"), dir.file("b.bin")});
  size_t runs = 0;
  // The closing brace in the searched text picks out the runs: the enclosing "differ" entry holds
  // the same two values, but "runs" follows them there, so it is not counted.
  for (size_t at = json.out.find("\"a\": 0, \"b\": 1}"); at != std::string::npos;
       at = json.out.find("\"a\": 0, \"b\": 1}", at + 1))
    ++runs;
  EXPECT_EQ(runs, 70u);
}

}  // namespace
}  // namespace zanthery
