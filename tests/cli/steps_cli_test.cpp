// The image shaped between reading and writing: merged inputs, --offset, --crop, --exclude,
// --join and --fill, as the command line asks for them and reports them.
#include <sys/stat.h>

#include "clitest.h"
#include "image.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::fixture;
using test::lines;
using test::Outcome;
using test::readFile;
using test::ROM;
using test::ROMCODE;
using test::ROMVECTORS;
using test::runCli;
using test::TempDir;
using test::writeFile;

// The fixture holds 11 bytes at E000 and 6 at FFFA. Filling E000-FFFF closes the gap between them,
// so a writer that makes one file a part has a single 8192-byte part to write.
TEST(ShapedImages, AnEpromImageIsOneFileWithItsGapFilled) {
  TempDir dir;
  const std::string out = dir.file("rom.bin");
  const Outcome result = runCli({"--fill", "FF:E000-FFFF", ROM, out});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            lines({"Conversion started", "File to convert : ", ROM, "Start address   : 0000",
                   "Save to         : " + out, "Start address read  0000",
                   "Image filled with FF from E000 to FFFF", "Conversion write started",
                   "File part 1 loaded, startaddress = E000 endaddress = FFFF",
                   "Bytes in part 1 8192", "Total bytes 8192", "Conversion finished to ", out}));
  // The filler runs from the end of the code to 1FFA, the vectors' place counted from E000, and
  // the 6 vector bytes bring the size to 2000.
  EXPECT_EQ(readFile(out), ROMCODE + std::string(0x1FFA - ROMCODE.size(), '\xFF') + ROMVECTORS);
  // A single part keeps OUTPUT's own name, without a start address added to it.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"rom.bin"});
}

// The files of a writer of one file a part are named after the image the steps leave: those are
// the files asked about, before any line of the run.
TEST(ShapedImages, TheQuestionNamesTheFilesOfTheShapedImage) {
  TempDir dir;
  const std::string out = dir.file("rom.bin");
  // Both names that the two runs could ask about exist beforehand, so the question shows which one
  // the run means to write.
  writeFile(out, "old");
  writeFile(dir.file("romE000.bin"), "old part");
  // The fill leaves one part, hence the question is about rom.bin. With no terminal to answer, the
  // run ends with status 1, and its output stops after the first line.
  const Outcome declined = runCli({"--fill", "FF:E000-FFFF", ROM, out});
  EXPECT_EQ(declined.status, 1);
  EXPECT_EQ(declined.out, "Conversion started\n");
  // The records are recognised by their content; both runs tell this before they ask.
  const std::string note = "zanthery-cli: " + ROM +
                           " holds Intel HEX records: read as ihex; give --from hex to read it as "
                           "plain hex\n";
  EXPECT_EQ(declined.err, note + "zanthery-cli: Overwrite existing file " + out +
                              " ?\nzanthery-cli: not overwritten: no terminal to ask; use --yes to "
                              "overwrite\n");
  // Unfilled, the image has parts at E000 and FFFA, each with a file of its own. The question is
  // then about romE000.bin, and rom.bin, though it exists, is not mentioned.
  const Outcome parts = runCli({ROM, out});
  EXPECT_EQ(parts.status, 1);
  EXPECT_EQ(parts.err, note + "zanthery-cli: Overwrite existing file " + dir.file("romE000.bin") +
                           " ?\nzanthery-cli: not overwritten: no terminal to ask; use --yes to "
                           "overwrite\n");
  EXPECT_EQ(readFile(out), "old");
  EXPECT_EQ(readFile(dir.file("romE000.bin")), "old part");
}

TEST(ShapedImages, JoinMakesOnePartOfUnsortedRecordsAndOfPartsThatShareAStart) {
  TempDir dir;
  // sdcc's 8051 output: 0000-0081 in eleven records out of address order.
  const Outcome blink = runCli(
      {"-q", "--join", fixture("intelhex/sdcc-8051-blink-unsorted.ihx"), dir.file("blink.bin")});
  // 0000-0081 is 82 bytes in hex: the size shows that the records were put in address order and
  // made one part, with none left out.
  EXPECT_EQ(blink.status, 0) << blink.err;
  EXPECT_EQ(readFile(dir.file("blink.bin")).size(), 0x82u);
  // sdcc's Z80 output with its code placed at 0100, over the start-up code.
  const std::string z80 = fixture("intelhex/sdcc-z80-crt0-and-code-at-0100.ihx");
  // Unjoined, two parts start at the same address and would get the same file name, so the run
  // fails rather than let one replace the other. The overlaps and the options that help follow the
  // failure on standard error.
  const Outcome refused = runCli({z80, dir.file("z80.bin")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            test::notConverted({"Conversion failed Parts 9 and 10 both start at 0100, so both "
                                "would be written to " +
                                dir.file("z800100.bin")}) +
                "zanthery-cli: " + z80 +
                ": Parts 9 and 10 overlap at 0100-0109: the image holds part 10's bytes there\n"
                "zanthery-cli: " +
                z80 +
                ": Parts 9 and 12 overlap at 010A-010B: the image holds part 12's bytes there\n"
                "zanthery-cli: --join makes one part of parts that touch or overlap, and --fill "
                "one part of a range\n");
  // Joined, the start-up code's vectors stay apart: a file a part, each named, as the
  // documents' sdcc example says; --fill makes one binary of them.
  const Outcome joined = runCli({"--join", z80, dir.file("z80.bin")});
  EXPECT_EQ(joined.status, 0) << joined.err;
  const std::vector<std::string> parts = {"z800000.bin", "z800008.bin", "z800010.bin",
                                          "z800018.bin", "z800020.bin", "z800028.bin",
                                          "z800030.bin", "z800038.bin", "z800100.bin"};
  // The note lists the files in address order, separated by commas.
  std::string named;
  for (const std::string& part : parts)
    named += (named.empty() ? "" : ", ") + dir.file(part);
  // Other notes may come before this one, so just the end of standard error is compared.
  EXPECT_TRUE(joined.err.ends_with("zanthery-cli: wrote " + named +
                                   ": one file a part; --fill BYTE makes one file of them\n"))
      << joined.err;
  // blink.bin is left from the first run; there is no z80.bin, because an image of several parts
  // is written under addressed names alone.
  std::vector<std::string> names = {"blink.bin"};
  names.insert(names.end(), parts.begin(), parts.end());
  EXPECT_EQ(dir.names(), names);
  // A fill without a range covers the image from its lowest to its highest address, 0000-0135,
  // which makes 136 bytes in hex.
  const Outcome filled = runCli({"-q", "--fill", "00", z80, dir.file("one.bin")});
  EXPECT_EQ(filled.status, 0) << filled.err;
  const std::string one = readFile(dir.file("one.bin"));
  EXPECT_EQ(one.size(), 0x136u);
  // C3 00 01 is the Z80's jump to 0100, low byte first; zeros follow up to the next vector at
  // 0008.
  EXPECT_EQ(one.substr(0, 8), "\xC3\x00\x01\x00\x00\x00\x00\x00"s);
}

TEST(ShapedImages, MergedInputsMakeOneImageInInputOrder) {
  TempDir dir;
  const std::string code = dir.file("code.bin");
  const std::string vectors = dir.file("vectors.bin");
  writeFile(code, ROMCODE);
  writeFile(vectors, ROMVECTORS);
  const std::string out = dir.file("rom.ihex");
  // -s places the input that names no address of its own, and the suffix @FFFA places vectors.bin
  // instead of it.
  const Outcome result = runCli({"-m", "-s", "E000", code, vectors + "@FFFA", out});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(
      result.out,
      lines({"Conversion started", "File to convert : ", code, "File to merge   : " + vectors,
             "Start address   : E000", "Save to         : " + out, "Start address read  E000",
             "Merging " + vectors, "Start address read  FFFA", "Image merged from 2 files",
             "Conversion write started",
             "File part 1 loaded, startaddress = E000 endaddress = E00A", "Bytes in part 1 11",
             "File part 2 loaded, startaddress = FFFA endaddress = FFFF", "Bytes in part 2 6",
             "Total bytes 17", "Conversion finished to ", out}));
  // The merged binaries come out byte for byte as the fixture, so the records' layout is checked
  // along with the data.
  EXPECT_EQ(readFile(out), readFile(ROM));
}

// What each read of a merge noted is told under that input's name, in the order of the reads:
// text left after an end record or characters skipped may be the user's data.
TEST(ShapedImages, MergedInputsTellWhatEachReadNoted) {
  TempDir dir;
  const std::string a = dir.file("a.ihex");
  const std::string b = dir.file("b.hex");
  // The third line stands after the end record, which is where the note says reading stopped.
  writeFile(a, ":0100100001EE\n:00000001FF\ntrailing text\n");
  // The three skipped characters are the colon and the two z; blanks are not counted.
  writeFile(b, "0300: zz 01\n");
  const std::string out = dir.file("out.bin");
  // Both orders are run, so that notes told in a fixed order would fail one of them. The first
  // element spells out std::vector because the loop takes its element type from it; the second can
  // then be a plain brace list.
  for (const std::vector<std::string>& order : {std::vector{a, b + "@0300"}, {b + "@0300", a}}) {
    std::vector<std::string> args = {"-q", "-y", "-m", "--join", "-t", "bin"};
    args.insert(args.end(), order.begin(), order.end());
    args.push_back(out);
    // The notes come even with -q, and the second order needs -y to write over the files of the
    // first.
    const Outcome result = runCli(args);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string unread = "zanthery-cli: " + a +
                               ": text after the end-of-file record, from line 3, column 1 on, "
                               "was not read\n";
    const std::string skipped =
        "zanthery-cli: " + b + ": 3 other characters skipped: plain hex reads hex digits only\n";
    // The order of the inputs decides which note is expected first.
    EXPECT_EQ(result.err, order[0] == a ? unread + skipped : skipped + unread);
  }
}

TEST(ShapedImages, MergedBytesThatDifferFailUnlessARuleSaysWhoseToKeep) {
  TempDir dir;
  const std::string a = dir.file("a.bin");
  const std::string b = dir.file("b.bin");
  // Placed at 0300 and 0301, the inputs share 0301-0302. They agree on 02 at 0301 and differ at
  // 0302, 03 against 09.
  writeFile(a, "\x01\x02\x03");
  writeFile(b, "\x02\x09");
  const std::string out = dir.file("out.bin");
  // The message gives the whole shared range, then the first address where the bytes really
  // differ, with each file's value.
  const Outcome refused = runCli({"-q", "-m", a + "@0300", b + "@0301", out});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "zanthery-cli: not converted: Conversion failed " + a + " and " + b +
                             " differ in 0301-0302, first at 0302: 03 in " + a + ", 09 in " + b +
                             "\n");
  EXPECT_FALSE(test::fileExists(out));
  // first keeps the 03 of the input named first, last the 09 of the one named last; bytes that
  // agree or are not shared come out the same under both rules.
  const struct {
    const char* rule;
    std::string bytes;
  } rules[] = {{"first", "\x01\x02\x03"}, {"last", "\x01\x02\x09"}};
  for (const auto& rule : rules) {
    const Outcome kept =
        runCli({"-q", "-y", "-m", "--join", "--overlap", rule.rule, a + "@0300", b + "@0301", out});
    EXPECT_EQ(kept.status, 0) << rule.rule << kept.err;
    EXPECT_EQ(readFile(out), rule.bytes) << rule.rule;
  }
}

TEST(ShapedImages, AStartAddressForAnInputWithAddressesIsNotUsedAndSaysSo) {
  TempDir dir;
  const std::string out = dir.file("rom.ihex");
  // With the format given by --from there is nothing to tell about recognising it, so the start
  // address note is all of standard error.
  const Outcome result = runCli({"-q", "-s", "1000", "--from", "ihex", ROM, out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "zanthery-cli: " + ROM +
                            ": start address 1000 places nothing: ihex input carries its own "
                            "addresses, which --offset moves; an S9 record takes it where the "
                            "input names no execution address\n");
  EXPECT_EQ(readFile(out), readFile(ROM));
  // -D000 takes E000 to 1000 and FFFA to 2FFA.
  const Outcome moved = runCli({"-q", "-y", "--offset", "-D000", ROM, out});
  EXPECT_EQ(moved.status, 0) << moved.err;
  // The addresses and checksums of the records change, but the data does not: the jump 4C 05 E0
  // and the vectors still point to E000 and above. Moving an image does not relocate its code.
  EXPECT_EQ(readFile(out),
            ":0B10000078D8A2FF9AEE20D04C05E04B\n:062FFA0000E000E000E031\n:00000001FF\n");
}

// An execution address the image keeps moves with its bytes.
TEST(ShapedImages, AnOffsetMovesAKeptExecutionAddress) {
  TempDir dir;
  // The input has a data record and an S9 record, both at 0300.
  writeFile(dir.file("in.srec"), "S1060300A90060ED\nS9030300F9\n");
  const Outcome result = runCli(
      {"-q", "--exec", "keep", "--offset", "+1000", dir.file("in.srec"), dir.file("out.srec")});
  // Both addresses become 1300. The S0 and S5 records are not in the input; they come from the
  // writer's defaults.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(dir.file("out.srec")),
            "S00600004844521B\nS1061300A90060DD\nS5030001FB\nS9031300E9\n");
}

TEST(ShapedImages, StepsRunInTheirOneOrderAndFailWithTheirOwnText) {
  TempDir dir;
  const std::string out = dir.file("out.ihex");
  // The crop's ranges are addresses of the image the offset has moved.
  const Outcome shaped =
      runCli({"--fill", "EA", "--join", "--exclude", "1FFA+6", "--crop", "1000-10FF", "--crop",
              "1FF0-1FFF", "--offset", "-D000", ROM, out});
  EXPECT_EQ(shaped.status, 0) << shaped.err;
  // Each step asked for has its line even where it has nothing to change: here the exclusion, the
  // join and the fill all meet one solid part, 1000-100A.
  EXPECT_EQ(shaped.out,
            lines({"Conversion started", "File to convert : ", ROM, "Start address   : 0000",
                   "Save to         : " + out, "Start address read  0000", "Image moved by -D000",
                   "Image cropped to 1000-10FF and 1FF0-1FFF", "Image without 1FFA-1FFF",
                   "Image joined from 1 part into 1", "Image filled with EA from 1000 to 100A",
                   "Conversion write started",
                   "File part 1 loaded, startaddress = 1000 endaddress = 100A",
                   "Bytes in part 1 11", "Total bytes 11", "Conversion finished to ", out}));
  // E000 + 2000 is 10000, one past the last address. The step fails instead of wrapping round to
  // 0000, and without -q the failure ends the lines on standard output.
  const Outcome failed = runCli({"-y", "--offset", "+2000", ROM, out});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out,
            lines({"Conversion started", "File to convert : ", ROM, "Start address   : 0000",
                   "Save to         : " + out, "Start address read  0000",
                   "Conversion failed Part 1 (E000-E00A) would move past FFFF"}));
  // The image starts at E000, so this crop leaves it empty, which counts as a failure and not as
  // an empty output. With -q the text is found on standard error.
  const Outcome nothing = runCli({"-q", "-y", "--crop", "0000-DFFF", ROM, out});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err,
            "zanthery-cli: not converted: Conversion failed Nothing of the image lies in "
            "0000-DFFF\n");
}

TEST(ShapedImages, InfoDescribesTheImageTheStepsLeave) {
  const Outcome text = runCli({"--info", "--fill", "FF:E000-FFFF", ROM});
  EXPECT_EQ(text.status, 0) << text.err;
  // The checksum is worked out from the same bytes the fill should produce. The temporary string
  // behind data() lives until the whole expression ends, so the span stays valid for the call. The
  // map has 64 marks of 1 KiB: E000 is 56 KiB in, which gives 56 dots and then 8 full marks.
  EXPECT_EQ(
      text.out,
      "Format   ihex, Intel HEX\n"
      "Step     Image filled with FF from E000 to FFFF\n"
      "Part  Start  End    Length  CRC-32    Sum16\n"
      "   1  E000   FFFF     8192  " +
          INTTOHEX(
              static_cast<int32_t>(CRC32(std::span<const uint8_t>(
                  reinterpret_cast<const uint8_t*>(
                      (ROMCODE + std::string(0x1FFA - ROMCODE.size(), '\xFF') + ROMVECTORS).data()),
                  0x2000))),
              8) +
          "  D84B\n"
          "Total    8192 bytes in 1 part, 8192 addresses filled\n"
          "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
          "         ........................................................########\n");
  TempDir dir;
  writeFile(dir.file("a.bin"), "\x01");
  // The merge mixes formats: the top "input" and "format" fields describe the first input, while
  // "inputs" lists both.
  const Outcome json = runCli({"--info", "--json", "-m", dir.file("a.bin") + "@0300", ROM});
  EXPECT_EQ(json.status, 0) << json.err;
  const std::string head = "{\n  \"input\": \"" + dir.file("a.bin") +
                           "\",\n  \"format\": \"bin\",\n  \"inputs\": [{\"input\": \"" +
                           dir.file("a.bin") + "\", \"format\": \"bin\"}, {\"input\": \"" + ROM +
                           "\", \"format\": \"ihex\"}],\n  \"steps\": [\"Image merged from 2 "
                           "files\"],\n  \"parts\": [\n    {\"number\": 1, \"start\": 768,";
  // The comparison stops after the first part's start, 768, which is 0300 in decimal; the fields
  // behind it are not checked here.
  EXPECT_EQ(json.out.substr(0, head.size()), head);
}

TEST(ShapedImages, ABatchShapesEachInputAlike) {
  TempDir dir;
  writeFile(dir.file("a.bin"), "\x01");
  writeFile(dir.file("b.bin"), "\x02\x03");
  // The output directory is made before the run, and ASSERT ends the test here if that fails,
  // since nothing after it could hold.
  ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0);
  const Outcome result = runCli({"-q", "-t", "bin", "--fill", "00:0000-0003", "-o", dir.file("out"),
                                 dir.file("a.bin"), dir.file("b.bin") + "@0002"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The s suffix is needed for the zero bytes, at which a plain literal would be cut off.
  EXPECT_EQ(readFile(dir.file("out/a.bin")), "\x01\x00\x00\x00"s);
  EXPECT_EQ(readFile(dir.file("out/b.bin")), "\x00\x00\x02\x03"s);
}

// A file that exists under the full name wins over reading @0300 as an address. The -s value then
// places it, so the byte is expected at 0200, not at 0300.
TEST(ShapedImages, AFileWhoseWholeNameHasAnAtIsReadAsThatFile) {
  TempDir dir;
  writeFile(dir.file("odd@0300"), "\x01");
  const Outcome result = runCli({"-q", "-s", "0200", dir.file("odd@0300"), dir.file("out.ihex")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(dir.file("out.ihex")), ":0102000001FC\n:00000001FF\n");
}

// Several values are the first ones past a limit: E000+2001 would end at 10000 where E000+2000
// still ends at FFFF, and a fill byte of 100 is one above FF.
TEST(ShapedImages, MalformedStepsAreUsageErrorsNamingTheOptionAndTheValue) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01");
  const std::string out = dir.file("out.bin");
  // The four bad ranges of --crop and --exclude share this text; --fill describes its range in its
  // own message.
  const std::string range = "a range: START-END or START+LEN, in hex from 0000 to FFFF";
  // Standard input and descriptors count as the same input under their different names: "-",
  // /dev/stdin and /dev/fd/0 are one, and so are /proc/self/fd/3 and /dev/fd/3. Such a stream can
  // be read through once, so it cannot serve as two inputs.
  test::expectUsageErrors({
      {{"--crop", "E000-DFFF", in, out}, "--crop: \"E000-DFFF\" is not " + range},
      {{"--crop=E000+2001", in, out}, "--crop: \"E000+2001\" is not " + range},
      {{"--exclude", "0-10000", in, out}, "--exclude: \"0-10000\" is not " + range},
      {{"--exclude", "E000", in, out}, "--exclude: \"E000\" is not " + range},
      {{"--offset", "1000", in, out},
       "--offset: \"1000\" is not an offset: +HEX, -HEX or =HEX, HEX up to FFFF"},
      {{"--offset=+10000", in, out},
       "--offset: \"+10000\" is not an offset: +HEX, -HEX or =HEX, HEX up to "
       "FFFF"},
      {{"--fill", "100", in, out},
       "--fill: \"100\" is not a fill: BYTE or BYTE:RANGE, BYTE in hex from 00 to "
       "FF, RANGE START-END or START+LEN"},
      {{"--fill", "FF:0300", in, out},
       "--fill: \"FF:0300\" is not a fill: BYTE or BYTE:RANGE, BYTE in hex from 00 "
       "to FF, RANGE START-END or START+LEN"},
      {{"-m", "--overlap", "both", in, in, out}, "--overlap: \"both\" is not first or last"},
      {{"--overlap", "first", in, out}, "--overlap goes with --merge"},
      {{"-m", out}, "expected INPUT files and OUTPUT for --merge"},
      {{"-m", "-", in, "-", out}, "standard input is named twice: it holds one INPUT"},
      {{"--info", "-m", "-", "/dev/stdin"}, "standard input is named twice: it holds one INPUT"},
      {{"-m", "/dev/stdin", in, "/dev/fd/0", out},
       "standard input is named twice: it holds one INPUT"},
      {{"--diff", "/proc/self/fd/3", "/dev/fd/3"},
       "descriptor 3 is named twice: it holds one INPUT"},
      {{"-m", "-t", "bin", "-o", dir.path(), in}, "--merge writes one OUTPUT: no --output-dir"},
  });
  // The input is still the one file in the directory, so none of the refused runs left an output.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.bin"});
}

}  // namespace
}  // namespace zanthery
