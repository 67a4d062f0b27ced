/*
 * Runs the command line on small files and checks the exit status, what goes to standard output
 * and to standard error, and the files left behind. Status 0 stands for success, 1 for a run that
 * failed or was declined, and 2 for wrong usage. runCli hands back all three results as an
 * Outcome, and its further arguments stand in for a terminal and the answer typed there. One test
 * calls cli::run with a console of its own, and the last starts the built program as a process.
 * Within a test the runs share a directory, so a later run often depends on the files an earlier
 * one left, and their order matters.
 */
#include <sys/wait.h>

#include <cstdio>

#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::lines;
using test::Outcome;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

// Neither format is named, so the extensions .bin and .prg choose both. The start address is given
// as c000 and told back as C000.
TEST(CommandLine, ConvertsBinaryToPrgWithTheRunsStatusLines) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  const std::string out = dir.file("out.prg");
  writeFile(in, "\x01\x02\x03");
  const Outcome result = runCli({"-s", "c000", in, out});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The end address is the last one filled, not the one after it: three bytes from C000 end at
  // C002. The total counts the bytes of the image, so the two bytes of load address that PRG puts
  // in front are left out of it.
  EXPECT_EQ(
      result.out,
      lines({"Conversion started", "File to convert : ", in, "Start address   : C000",
             "Save to         : " + out, "Start address read  C000", "Conversion write started",
             "File part 1 loaded, startaddress = C000 endaddress = C002", "Bytes in part 1 3",
             "Total bytes 3", "Conversion finished to ", out}));
  // The load address is stored low byte first, C000 as 00 C0. The s suffix is needed because the
  // expected text starts with a zero byte, at which a plain literal would end when made into a
  // string.
  EXPECT_EQ(readFile(out), "\x00\xC0\x01\x02\x03"s);
}

// Each case pairs the arguments with the message they must give. The messages are compared as
// text, so a change of wording in the program has to be made here as well.
TEST(CommandLine, RefusesWrongUsageWithExitStatusTwo) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  writeFile(in, "\x01");
  const std::string out = dir.file("out.bin");
  // Several cases show where the check takes place. in.asm and b.asm are not created, so asm is
  // refused by name or extension before a file is opened. In a batch one such input refuses the
  // whole call, although in.bin beside it could be read. For --start, 12345 goes past FFFF and a
  // lone $ has no digits after its prefix. --info takes --merge for several inputs but refuses
  // options that concern writing.
  test::expectUsageErrors({
      {{in}, "expected INPUT and OUTPUT"},
      {{in, out, out},
       "expected INPUT and OUTPUT; give --merge to merge several INPUTs into "
       "OUTPUT"},
      {{"--frobnicate", in, out}, "unknown option --frobnicate"},
      {{"-x", in, out}, "unknown option -x"},
      {{"--yes=1", in, out}, "unknown option --yes=1"},
      {{in, out, "--start"}, "option --start needs a value"},
      {{"-f", "zip", in, out}, "unknown input format \"zip\""},
      {{"--to=zip", in, out}, "unknown output format \"zip\""},
      {{in, dir.file("out.xyz")},
       "no output format known for \"" + dir.file("out.xyz") + "\"; name one with --to"},
      {{dir.file("in.asm"), out}, "asm is an output format only"},
      {{"-f", "asm", in, out}, "asm is an output format only"},
      {{"-s", "12345", in, out},
       "--start: \"12345\" is not a start address: hex from 0000 to FFFF, as C000, 0xC000, "
       "$C000 or C000h"},
      {{"--start=$", in, out},
       "--start: \"$\" is not a start address: hex from 0000 to FFFF, as C000, 0xC000, $C000 or "
       "C000h"},
      {{"--json", in, out}, "--json goes with --info or --diff"},
      {{"--info", in, out},
       "expected one INPUT for --info; give --merge to describe several INPUTs "
       "merged into one image"},
      {{"--info"}, "expected one INPUT for --info"},
      {{"--info", "-o", dir.path(), in}, "--info writes nothing: no --output-dir"},
      {{"--info", "--sync", in}, "--info writes nothing: no --sync"},
      {{"--info", "--strict", in}, "--strict fails a conversion that warns: no --info or --diff"},
      {{"--diff", "--strict", in, in},
       "--strict fails a conversion that warns: no --info or --diff"},
      {{"--info", "-f", "zip", in}, "unknown input format \"zip\""},
      {{"-o", dir.path(), in}, "--output-dir needs the format to write: give --to"},
      {{"-t", "ihex", "-o", dir.path()}, "expected INPUT files for --output-dir"},
      {{"-t", "zip", "-o", dir.path(), in}, "unknown output format \"zip\""},
      {{"-t", "ihex", "-o", dir.path(), in, dir.file("b.asm")}, "asm is an output format only"},
      {{"-t", "ihex", "-o", dir.path(), "-i", "zz", in},
       "--tape-id: \"zz\" is not a tape ID: hex, as 01, 0x01, $01 or 01h"},
      {{"-i", "zz", in, out}, "--tape-id: \"zz\" is not a tape ID: hex, as 01, 0x01, $01 or 01h"},
  });
  // No case may leave a file behind, not even those that name an output which could be written.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.bin"});
}

// The extensions are compared without regard to case, as are the names given with -f and --to:
// IN.BIN is read as bin and out.Prg written as prg.
TEST(CommandLine, TakesFormatsByNameOrByExtensionInAnyCase) {
  TempDir dir;
  writeFile(dir.file("IN.BIN"), "\x07");
  EXPECT_EQ(runCli({"-q", dir.file("IN.BIN"), dir.file("out.Prg")}).status, 0);
  // Without --start the load address is 0000, so two zero bytes come before the 07.
  EXPECT_EQ(readFile(dir.file("out.Prg")), "\0\0\x07"s);
  // The extension .data tells no format, so --to has to name it. -s1000 has its value joined to
  // the letter, where other tests pass it as an argument of its own.
  EXPECT_EQ(
      runCli({"-q", "-f", "BIN", "--to", "prg", "-s1000", dir.file("IN.BIN"), dir.file("out.data")})
          .status,
      0);
  // Start address 1000 is stored low byte first, as 00 10, in front of the one byte of data.
  EXPECT_EQ(readFile(dir.file("out.data")), "\0\x10\x07"s);
}

// Both options end the run with nothing to convert, so neither call needs an input or an output.
TEST(CommandLine, PrintsItsVersionAndHelp) {
  EXPECT_EQ(runCli({"-V"}).out, "Zanthery 2023 V2.7 Korvald\n");
  const Outcome help = runCli({"--help"});
  EXPECT_EQ(help.status, 0);
  // The whole text is compared, blanks and line breaks included. A new option, format or default
  // has to be entered here with the same wording and columns as in the program, or the test fails.
  // The text also states rules that other tests rely on, such as the order in which the image is
  // shaped, the naming of part files and the meaning of the exit status.
  EXPECT_EQ(help.out,
            "Usage: zanthery-cli [OPTIONS] INPUT OUTPUT\n"
            "       zanthery-cli [OPTIONS] -m INPUT... OUTPUT\n"
            "       zanthery-cli [OPTIONS] -t FORMAT -o DIR INPUT...\n"
            "       zanthery-cli [OPTIONS] --info [--json] [-m] INPUT...\n"
            "       zanthery-cli [OPTIONS] --diff [--json] A B\n"
            "Convert the program image in INPUT into OUTPUT, merge several INPUTs into one\n"
            "image, convert each INPUT into DIR, describe the image in INPUT, or compare the\n"
            "images in A and B.\n"
            "\n"
            "Options:\n"
            "  -f, --from FORMAT   format of INPUT (default: from its content and extension)\n"
            "  -t, --to FORMAT     format of OUTPUT (default: from its extension)\n"
            "  -o, --output-dir DIR\n"
            "                      convert each INPUT into DIR, under its own name with the\n"
            "                      extension of the --to format\n"
            "  -s, --start HEX     start address for input without addresses (default 0)\n"
            "  -i, --tape-id HEX   KIM-1 tape ID of the first tape written (default 00)\n"
            "  -d, --define TEXT   define text of assembler source lines (default \".byte $\")\n"
            "      --asm-style STYLE\n"
            "                      write assembler source for STYLE to assemble at its\n"
            "                      addresses, with an origin line before each part and the\n"
            "                      style's define text: 64tass, acme, ca65 or z80\n"
            "  -m, --merge         read every INPUT into one image, written to OUTPUT\n"
            "      --overlap RULE  with --merge, where two inputs hold different bytes at one\n"
            "                      address: first or last keeps that input's byte (default:\n"
            "                      fail)\n"
            "      --offset MOVE   move every part: +HEX up, -HEX down, or =HEX so that the\n"
            "                      lowest filled address becomes HEX\n"
            "      --crop RANGE    keep only the bytes inside RANGE; repeatable\n"
            "      --exclude RANGE drop the bytes inside RANGE; repeatable\n"
            "      --join          make one part of parts that touch or overlap\n"
            "      --fill FILL     BYTE or BYTE:RANGE: every unfilled address of RANGE\n"
            "                      (default: from the lowest to the highest filled address)\n"
            "                      gets BYTE, and RANGE becomes one part; repeatable, each\n"
            "                      with a range of its own\n"
            "      --chip SIZE     write each SIZE-aligned window that holds a byte as a file\n"
            "                      of its own, from address 0000, filled: SIZE is a part,\n"
            "                      2708 to 27512, 27C16 to 27C512, 2532, 28C16, 28C64 or\n"
            "                      28C256 (27C256-15 alike), a size, 1K to 64K, or a power\n"
            "                      of two in hex\n"
            "      --mirror SIZE   with --chip, repeat each chip up to SIZE bytes\n"
            "      --basic-stub MACHINE\n"
            "                      put a BASIC line 10 SYS with the code's address at the\n"
            "                      BASIC start of MACHINE: c64, c128, vic20, vic20+3k,\n"
            "                      vic20+8k, pet, plus4 or x16\n"
            "      --patch PATCH   ADDR=BYTES or ADDR=\"TEXT\": write the bytes, hex pairs with\n"
            "                      commas or blanks at will, or the text at ADDR; repeatable\n"
            "      --unfill UNFILL BYTE or BYTE:MIN: unfill every run of MIN (default 16) or\n"
            "                      more addresses that hold BYTE\n"
            "      --swap N        reverse the bytes of each aligned group of N, 2 or 4\n"
            "      --checksum CHECKSUM\n"
            "                      KIND[:RANGE]@ADDR[,be]: write KIND over RANGE (default:\n"
            "                      every filled address but those written) at ADDR, low byte\n"
            "                      first unless be; repeatable, in the order given\n"
            "      --lanes N       write N (2 or 4) byte lanes, lane k the bytes at the\n"
            "                      addresses k modulo N, each under OUTPUT with _k before its\n"
            "                      extension\n"
            "      --join-lanes    with --merge, interleave the INPUTs as lanes 0, 1 ...\n"
            "      --exec WHERE    write an execution address where OUTPUT's format has a\n"
            "                      place for one (Intel HEX, S-records, Apple 1 hex): WHERE\n"
            "                      is HEX, or keep for the one INPUT names\n"
            "      --no-exec       drop the execution address that INPUT names: S9 0000\n"
            "      --line-bytes N  data bytes in each record or line of a text format, in\n"
            "                      decimal (0x before hex digits)\n"
            "      --crlf          end the lines of a text format with CR LF\n"
            "      --address-width BITS\n"
            "                      write S-records with addresses of 16, 24 or 32 bits (S1\n"
            "                      and S9, S2 and S8, S3 and S7), Intel HEX with 16 or 32 (a\n"
            "                      type 04 record of 0000 first)\n"
            "      --no-header     write S-records without their S0 header\n"
            "      --no-count      write S-records without their S5 or S6 count\n"
            "      --header TEXT   the text of the S-records' S0 header (default HDR)\n"
            "      --crt-name TEXT the name a C64 cartridge carries, at most 32 characters\n"
            "                      (default: OUTPUT's name up to its first dot, in capitals)\n"
            "      --info          print the format read and the image the steps leave: its\n"
            "                      parts, gaps, overlaps and map of the 64 KiB; write nothing\n"
            "      --diff          compare the images in A and B, each read and shaped as a\n"
            "                      conversion would: what only one holds, and each run of\n"
            "                      addresses where both hold different bytes\n"
            "      --json          with --info or --diff, print the same as one JSON object\n"
            "      --hashes        print each file written with its size, CRC-32, MD5 and\n"
            "                      SHA-1; with --info, those of each part and chip\n"
            "  -y, --yes           overwrite an existing OUTPUT without asking\n"
            "      --sync          flush every file written, and its directory, to the disk\n"
            "                      before reporting success, as for removable media\n"
            "      --strict        fail a conversion that warns, writing nothing: characters\n"
            "                      skipped, text after an end record, parts of one input that\n"
            "                      overlap, a start address that places nothing, raw binary\n"
            "                      by default, merged inputs' execution addresses that differ\n"
            "  -q, --quiet         print no status lines and no notes; a failed run's reason\n"
            "                      and warnings go to standard error\n"
            "  -h, --help          show this help and exit\n"
            "  -V, --version       show the version and exit\n"
            "\n"
            "Formats:\n"
            "  bin     .bin        raw binary\n"
            "  prg     .prg        binary behind a 2-byte load address\n"
            "  hex     .hex        plain hex digits, 32 bytes to a line\n"
            "  ihex    .ihex       Intel HEX records\n"
            "  mos     .pap .ptp   MOS papertape\n"
            "  tim     .tim        TIM papertape\n"
            "  srec    .srec       Motorola S-records\n"
            "  apple1  .ahex       Apple 1 monitor hex\n"
            "  kim     .tap        KIM-1 tape\n"
            "  crt     .crt        C64 cartridge image, 8K, 16K or Ultimax\n"
            "  dos33               Apple DOS 3.3 binary file\n"
            "  amsdos              Amstrad CPC binary behind an AMSDOS header\n"
            "  tek     .tek        Tektronix hex records\n"
            "  xtek    .xtek       extended Tektronix hex records\n"
            "  ascii   .asc        ASCII-hex text between STX and ETX\n"
            "  asm     .asm        assembler source, define bytes (output only)\n"
            "  carray  .c          C source, an array and constants a part (output only)\n"
            "  vmem    .vmem       Verilog $readmemh memory, @ADDR lines (output only)\n"
            "  mif     .mif        memory initialization file, every address (output only)\n"
            "  coe     .coe        Xilinx coefficient file of one part (output only)\n"
            "\n"
            "Without --from, a text format that INPUT's content shows (Intel HEX, S-records,\n"
            "MOS or TIM papertape, Apple 1 hex, Tektronix, ASCII-hex) is read whatever its\n"
            "extension, its records known by their shape: one that fails its checksum fails\n"
            "the read, at its line. So are a C64 cartridge and a binary behind an AMSDOS\n"
            "header. Otherwise the extension decides, then the layout of a KIM-1 tape, then\n"
            "raw binary. Content does not tell PRG from raw binary, nor plain hex from a\n"
            "binary of digits; but plain hex that holds binary bytes or lines of records,\n"
            "and raw binary by default that holds lines of text, are not read without\n"
            "--from.\n"
            "\n"
            "The image is shaped in this order, whatever the order of the options: each\n"
            "INPUT read and placed, merged, --offset, --crop and --exclude, --join, --fill.\n"
            "A RANGE is START-END (both included) or START+LEN, in hex. INPUT@HEX places\n"
            "an INPUT without addresses (raw binary, plain hex) at HEX instead of --start;\n"
            "a file whose whole name is NAME@HEX is read as that file. A HEX value may be\n"
            "written C000, 0xC000, $C000 or C000h. --crop and --exclude drop the bytes they\n"
            "do not keep as INPUT is read, so bytes past FFFF or more than 64 parts outside\n"
            "them do not fail the read. With --merge, parts of two inputs that share\n"
            "addresses become one part.\n"
            "\n"
            "After --fill come --basic-stub, --patch, --unfill, --swap and --checksum, in\n"
            "this order; --lanes and --chip cut what is written. A --checksum KIND is sum8,\n"
            "sum8-neg (the byte that makes the sum 00), sum8-not, sum16, xor8, sum8-carry\n"
            "or sum8-carry-old (the Commodore ROMs' sums with the carry added back or\n"
            "dropped; KIND=HH solves for the byte at ADDR that makes them HH),\n"
            "crc16-ccitt, crc16-xmodem or crc32 (the zip CRC-32).\n"
            "\n"
            "INPUT - is standard input; OUTPUT - is standard output, and the status lines\n"
            "then go to standard error.\n"
            "\n"
            "Formats that hold one address range per file write one file per part, named\n"
            "after OUTPUT with the part's start address before the extension; a note names\n"
            "them, and --fill makes one file of them.\n"
            "\n"
            "An OUTPUT named .hex is written as plain hex digits; -t ihex or a name ending\n"
            "in .ihex, .ihx or .i86 writes Intel HEX records, .s19, .s28, .s37, .mot or .s\n"
            "S-records, .rom raw binary.\n"
            "\n"
            "The execution address is read from Intel HEX start records (03, 05) and\n"
            "end-of-file records, from S-record S7, S8 and S9 records, from Apple 1 run\n"
            "lines (0300R), from Tektronix termination records and from the AMSDOS header.\n"
            "Written: --exec's address; else the one INPUT names, moved by --offset; else\n"
            "the start address. S9 always holds one (0000 with --no-exec), and the AMSDOS\n"
            "header of the last file (the others, and all without one, their load address);\n"
            "a type 05 record, a Tektronix termination record and a run line that ends the\n"
            "last Apple 1 file only with --exec. Of merged INPUTs that name different\n"
            "addresses the first's is kept (the last's with --overlap last), with a warning.\n"
            "\n"
            "--line-bytes takes 1 to 255 (1 to 252 for S-records, 1 to 120 for extended\n"
            "Tektronix); without it each format keeps its own: 32 for Intel HEX, plain hex\n"
            "and both Tektronix, 16 for S-records, Apple 1 hex, ASCII-hex, VMEM, MIF and\n"
            "COE, 24 for papertape, 12 for C arrays, 1 for assembler source.\n"
            "\n"
            "Every existing file a conversion would replace is asked about first, in one\n"
            "question. Files are replaced only once every one of them is complete; a run\n"
            "that fails leaves every file as it was. With --output-dir, inputs whose\n"
            "outputs would collide stop the batch before anything is written.\n"
            "\n"
            "Exit status: 0 converted, 1 not converted, 2 usage error; with --diff, 0 the\n"
            "same image, 1 different images, 2 usage error or an input not read.\n");
  // Help that was asked for is no error: it goes to standard output, and standard error stays
  // empty.
  EXPECT_EQ(help.err, "");
}

// An empty argument still counts as a name given, so the check of usage lets it pass. The run
// itself refuses it, with status 1 and not 2.
TEST(CommandLine, GivesTheRunsMessageForAnEmptyName) {
  TempDir dir;
  writeFile(dir.file("in.bin"), "\x01");
  const Outcome noInput = runCli({"", dir.file("out.bin")});
  EXPECT_EQ(noInput.status, 1);
  // The run has already told its start when it finds the name missing, but it has not come to the
  // lines that name the files.
  EXPECT_EQ(noInput.out, "Conversion started\n");
  EXPECT_EQ(noInput.err, "zanthery-cli: Missing name for file to load from\n");
  // Here the input is named and exists, so the run gets past it and stops at the empty output
  // name, with a message of its own.
  const Outcome noOutput = runCli({dir.file("in.bin"), ""});
  EXPECT_EQ(noOutput.status, 1);
  EXPECT_EQ(noOutput.err, "zanthery-cli: Missing name for file to save into\n");
}

// The four runs go on from one another: the first two must leave the old bytes in place for the
// next, and the third replaces them.
TEST(CommandLine, AsksBeforeOverwritingAndTakesNoAnswerForNo) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  const std::string out = dir.file("out.bin");
  writeFile(in, "new");
  writeFile(out, "old");
  // Ends without a newline, since what follows depends on the console: a terminal gets the choice
  // [y/N] on the same line, while without one the line ends and a refusal follows.
  const std::string question = "zanthery-cli: Overwrite existing file " + out + " ?";

  // Without further arguments runCli offers no terminal, so the question cannot be answered and
  // counts as declined.
  const Outcome piped = runCli({in, out});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "Conversion started\n");
  // The refusal names --yes, as that is the way for a script to overwrite.
  EXPECT_EQ(piped.err, question +
                           "\nzanthery-cli: not overwritten: no terminal to ask; use --yes to "
                           "overwrite\n");
  EXPECT_EQ(readFile(out), "old");

  // A terminal is there but gives an empty answer, which is taken for no, as the capital N in the
  // prompt says.
  const Outcome declined = runCli({in, out}, true, "");
  EXPECT_EQ(declined.status, 1);
  // After a no at the terminal nothing is added to the question: whoever answered knows why the
  // run ended.
  EXPECT_EQ(declined.err, question + " [y/N] ");
  EXPECT_EQ(readFile(out), "old");

  // A single y is enough. -q silences the status lines but does not answer the question, so the
  // answer is still needed.
  const Outcome accepted = runCli({"-q", in, out}, true, "y");
  EXPECT_EQ(accepted.status, 0);
  EXPECT_EQ(accepted.out, "");
  EXPECT_EQ(readFile(out), "new");

  // The input gets other bytes than the run before wrote, so that the last check can tell a second
  // replacement from a file left as it was.
  writeFile(in, "newer");
  const Outcome forced = runCli({"--yes", "--quiet", in, out});
  EXPECT_EQ(forced.status, 0);
  // With --yes the question is not even printed, so a successful quiet run leaves standard error
  // empty.
  EXPECT_EQ(forced.err, "");
  EXPECT_EQ(readFile(out), "newer");
}

// The parts of a format of one file a part name the files asked about: here the input itself,
// which the first part's file would replace.
TEST(CommandLine, AsksAboutThePartFilesItWouldReplace) {
  // Apple 1 hex is written here with one file a part, named after the output with the part's start
  // address before the extension. For x.ahex the part at 0200 goes to x0200.ahex, the file being
  // read.
  TempDir dir;
  const std::string in = dir.file("x0200.ahex");
  const std::string parts = "0200: 01 02\n0300: 03 04\n";
  writeFile(in, parts);
  // x.ahex does not exist and is not written: the question has to come from the names of the
  // parts, not from this one.
  const std::string out = dir.file("x.ahex");
  const std::string question = "zanthery-cli: Overwrite existing file " + in + " ?";

  // Only x0200.ahex is asked about, as x0300.ahex is not there yet and would replace nothing.
  const Outcome piped = runCli({in, out});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "Conversion started\n");
  // The parts are known only once the input is read, yet the question still comes right after the
  // first status line, before those that name the files.
  EXPECT_EQ(piped.err, question +
                           "\nzanthery-cli: not overwritten: no terminal to ask; use --yes to "
                           "overwrite\n");
  const Outcome declined = runCli({in, out}, true, "n");
  EXPECT_EQ(declined.status, 1);
  EXPECT_EQ(declined.out, "Conversion started\n");
  EXPECT_EQ(declined.err, question + " [y/N] ");
  // The part at 0300 would have overwritten nothing, but declining the question stops the whole
  // run and not just the file asked about.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"x0200.ahex"});
  EXPECT_EQ(readFile(in), parts);

  // With both part files in place one question names the two of them, in the order of the parts,
  // and one answer covers both.
  writeFile(dir.file("x0300.ahex"), "old");
  const Outcome accepted = runCli({"-q", in, out}, true, "yes");
  EXPECT_EQ(accepted.status, 0);
  // The question appears in spite of -q, and its wording turns to the plural for more than one
  // file.
  EXPECT_EQ(accepted.err, "zanthery-cli: Overwrite existing files " + in + ", " +
                              dir.file("x0300.ahex") + " ? [y/N] ");
  // The input now holds its first part alone. Its second part still reached x0300.ahex, so the
  // image was read whole before the file was replaced.
  EXPECT_EQ(readFile(in), "0200: 01 02\n");
  EXPECT_EQ(readFile(dir.file("x0300.ahex")), "0300: 03 04\n");

  // The accepted run left one part in the input. Both are put back, as otherwise the bytes
  // expected at the end would be there before the run began.
  writeFile(in, parts);
  const Outcome forced = runCli({"-q", "-y", in, out});
  EXPECT_EQ(forced.status, 0);
  // Both part files exist at this point, and --yes replaces them without a question.
  EXPECT_EQ(forced.err, "");
  EXPECT_EQ(readFile(in), "0200: 01 02\n");
}

// A console that has no memory left for what it is given.
class ConsoleWithoutMemory final : public cli::Console {
 public:
  // Throws at the first text for standard output, whichever part of the program sends it.
  void out(std::string_view) override { throw std::bad_alloc(); }
  // Keeps working and collects its text, since the message about the memory has to come out by
  // this way.
  void err(std::string_view text) override { err_ += text; }
  std::string readLine() override { return ""; }
  // No terminal, so a run that had a question would be refused; the conversion in the test passes
  // -y to have none.
  bool interactive() override { return false; }
  std::string err_;
};

// Help, a description and a conversion each send text to standard output by a path of its own.
// Wherever the exception arises, cli::run has to catch it and turn it into a message and status 1,
// and not let it reach the caller.
TEST(CommandLine, SaysItRanOutOfMemoryWhereverItDoes) {
  TempDir dir;
  writeFile(dir.file("in.bin"), "\x01");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--info", dir.file("in.bin")},
                                               {"-y", dir.file("in.bin"), dir.file("out.ihex")}}) {
    // Names the arguments of the failing case, as the checks in the loop are the same for all
    // three.
    SCOPED_TRACE(testing::PrintToString(args));
    // The three runs take place in one process, so this comes before each of them.
    test::resetEngine();
    // A new console for each case, so that the text collected from one run does not add to the
    // next.
    ConsoleWithoutMemory console;
    EXPECT_EQ(cli::run(args, console), 1);
    EXPECT_EQ(console.err_, "zanthery-cli: out of memory\n");
  }
  // The conversion, too, must end without leaving out.ihex, whole or in part.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.bin"});
}

// A PRG starts with a load address of two bytes, and this file holds one, so the read fails before
// there is any data.
TEST(CommandLine, ExitsWithOneWhenTheReadFails) {
  TempDir dir;
  writeFile(dir.file("short.prg"), "\x01");
  const Outcome result = runCli({dir.file("short.prg"), dir.file("out.bin")});
  EXPECT_EQ(result.status, 1);
  // The four lines about names and start address come before the read and so are told even when it
  // fails. The line about a hex file is the same for every format, PRG included.
  EXPECT_EQ(result.out, lines({"Conversion started", "File to convert : ", dir.file("short.prg"),
                               "Start address   : 0000", "Save to         : " + dir.file("out.bin"),
                               "File is not a valid hex file, not loaded",
                               "Error is Error reading start address in PRG file"}));
  // The reason is given again on standard error, with the place. The offset is 0, where the load
  // address starts, although one byte of it is there.
  EXPECT_EQ(result.err,
            test::readFailed(dir.file("short.prg"), "Error reading start address in PRG file",
                             "byte offset 0, at the end of the input"));
  // A failed read must not leave out.bin behind, not even empty.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"short.prg"});
}

// /dev/full is a Linux device on which every write fails for want of space, so the error arises
// while writing, after a read that went well.
TEST(CommandLine, ReportsAnInputOutputErrorOnStandardErrorWithExitOne) {
  TempDir dir;
  writeFile(dir.file("in.bin"), "\x01\x02");
  // -t names the format, as /dev/full has no extension to tell it, and -y keeps a question about
  // an existing file out of the way.
  const Outcome result = runCli({"-y", "-t", "bin", dir.file("in.bin"), "/dev/full"});
  EXPECT_EQ(result.status, 1);
  // The lines stop after the start of the write: no part is reported as done and no total is
  // given, so the output does not claim a conversion that failed.
  EXPECT_EQ(result.out, lines({"Conversion started", "File to convert : ", dir.file("in.bin"),
                               "Start address   : 0000", "Save to         : /dev/full",
                               "Start address read  0000", "Conversion write started"}));
  // The message is the file's name and the system's own text for the error.
  EXPECT_EQ(result.err, "zanthery-cli: /dev/full: No space left on device\n");
}

// The built program, as a script runs it: no terminal, so no overwrite without --yes.
TEST(CommandLineProgram, RunsAsAScriptWouldRunIt) {
  TempDir dir;
  const std::string in = dir.file("in.bin");
  const std::string out = dir.file("out.prg");
  writeFile(in, "\xEA");
  // Passes through the program's real arguments, streams and exit status, which the other tests
  // replace with a console of their own.
  const test::ProcessResult first =
      test::runProcess({test::cliPath(), "-q", "-s", "C000", in, out});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(readFile(out), "\x00\xC0\xEA"s);

  // The first run has left out.prg, so this one has to ask. The y waits on standard input, but
  // that is no terminal, so it is not taken as an answer and the file is kept.
  const test::ProcessResult again = test::runProcess({test::cliPath(), in, out}, "y\n");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "Conversion started\n");
  EXPECT_EQ(again.err, "zanthery-cli: Overwrite existing file " + out +
                           " ?\nzanthery-cli: not overwritten: no terminal to ask; use --yes "
                           "to overwrite\n");

  // Status 2 has to come out of the process itself, as a script tells wrong usage from a failed
  // conversion by it.
  const test::ProcessResult usage = test::runProcess({test::cliPath(), "--bogus"});
  EXPECT_EQ(usage.status, 2);
}

}  // namespace
}  // namespace zanthery
