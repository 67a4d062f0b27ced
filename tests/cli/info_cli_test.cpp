// --info: the image an input holds, read as a conversion reads it, and nothing written.
#include "clitest.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::fixture;
using test::readFile;
using test::runCli;
using test::TempDir;
using test::writeFile;

// Parts at 0400 (1 KiB), 0C00 and 07F0, the last over the end of the first: srec_cat's records
// of three images put one after the other. The checksums are zlib's crc32 of the parts' bytes,
// the last part's bytes in the overlap.
const std::string THREEPARTS = "intelhex/three-parts-gap-overlap.ihex";

// Parts keep the order and numbers of the input, while gaps and overlaps follow from the
// addresses: the gap begins at 0810, after the end of part 3, though part 2 is listed before it.
TEST(Info, DescribesPartsGapsOverlapsAndTheMap) {
  TempDir dir;
  const std::string in = fixture(THREEPARTS);
  const test::Outcome result = runCli({"--info", in});
  EXPECT_EQ(result.status, 0);
  // The total counts bytes as the input holds them, 1024 + 32 + 32 = 1088; the 16 addresses that
  // parts 1 and 3 share count once in the 1072. On the map 0400-07FF is full, and 0800-080F and
  // 0C00-0C1F each fill part of a KiB, hence .#++ and 60 dots.
  EXPECT_EQ(result.out,
            "Format   ihex, Intel HEX\n"
            "Part  Start  End    Length  CRC-32    Sum16\n"
            "   1  0400   07FF     1024  BB31DD2E  0377\n"
            "   2  0C00   0C1F       32  567D903F  0F8D\n"
            "   3  07F0   080F       32  D0F19C45  0EFC\n"
            "Gap      0810-0BFF, 1008 bytes\n"
            "Overlap  07F0-07FF, 16 bytes, parts 1 and 3\n"
            "Total    1088 bytes in 3 parts, 1072 addresses filled\n"
            "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
            "         .#++............................................................\n");
  EXPECT_EQ(result.err, "");
}

TEST(Info, PrintsTheSameAsOneJsonObject) {
  const std::string in = fixture(THREEPARTS);
  const test::Outcome result = runCli({"--info", "--json", in});
  EXPECT_EQ(result.status, 0);
  // Filled addresses in each KiB of the map, which add up to the 1072 filled. The first 16 bytes
  // of part 3 lie in the second KiB, already full, so it stays at 1024.
  std::string blocks = "0, 1024, 16, 32";
  for (int i = 4; i < 64; ++i)
    blocks += ", 0";
  // Addresses and checksums come twice, as a number and as the text report's hex, such as 2047 and
  // 07FF. The path is pasted in as it is, which holds only while it has no character that JSON
  // escapes.
  EXPECT_EQ(
      result.out,
      "{\n"
      "  \"input\": \"" +
          in +
          "\",\n"
          "  \"format\": \"ihex\",\n"
          "  \"parts\": [\n"
          "    {\"number\": 1, \"start\": 1024, \"startHex\": \"0400\", \"end\": 2047, "
          "\"endHex\": \"07FF\", \"length\": 1024, \"crc32\": 3140607278, \"crc32Hex\": "
          "\"BB31DD2E\", \"sum16\": 887, \"sum16Hex\": \"0377\"},\n"
          "    {\"number\": 2, \"start\": 3072, \"startHex\": \"0C00\", \"end\": 3103, "
          "\"endHex\": \"0C1F\", \"length\": 32, \"crc32\": 1451069503, \"crc32Hex\": "
          "\"567D903F\", \"sum16\": 3981, \"sum16Hex\": \"0F8D\"},\n"
          "    {\"number\": 3, \"start\": 2032, \"startHex\": \"07F0\", \"end\": 2063, "
          "\"endHex\": \"080F\", \"length\": 32, \"crc32\": 3505495109, \"crc32Hex\": "
          "\"D0F19C45\", \"sum16\": 3836, \"sum16Hex\": \"0EFC\"}\n"
          "  ],\n"
          "  \"gaps\": [\n"
          "    {\"start\": 2064, \"startHex\": \"0810\", \"end\": 3071, \"endHex\": \"0BFF\", "
          "\"length\": 1008}\n"
          "  ],\n"
          "  \"overlaps\": [\n"
          "    {\"parts\": [1, 3], \"start\": 2032, \"startHex\": \"07F0\", \"end\": 2047, "
          "\"endHex\": \"07FF\", \"length\": 16}\n"
          "  ],\n"
          "  \"total\": 1088,\n"
          "  \"filled\": 1072,\n"
          "  \"map\": \".#++............................................................\",\n"
          "  \"blocks\": [" +
          blocks +
          "]\n"
          "}\n");
  EXPECT_EQ(result.err, "");
}

// A name is shown as valid UTF-8 whatever its bytes: each byte that is no part of a UTF-8
// character as U+FFFD, and such a name once more byte for byte, in hexadecimal.
TEST(Info, GivesANameThatIsNotUtf8AsValidJsonAndByteForByte) {
  TempDir dir;
  const std::string bytes = readFile(fixture(THREEPARTS));
  // A name of valid characters, one of two bytes and one of four, sets the pattern: it is shown
  // unescaped, and no inputHex line follows it.
  const std::string utf8 = dir.file("caf\xC3\xA9 \xF0\x9F\x92\xBE.ihex");
  writeFile(utf8, bytes);
  const test::Outcome valid = runCli({"--info", "--json", utf8});
  ASSERT_EQ(valid.status, 0);
  const std::string inputLine = "  \"input\": \"" + utf8 + "\",\n";
  // This must end the test where it fails, as the cases below cut these lines off valid.out and
  // compare the rest; the 2 counts the brace and its line break.
  ASSERT_EQ(valid.out.substr(0, 2 + inputLine.size()), "{\n" + inputLine);
  // One U+FFFD stands for each bad byte, not for each bad sequence: C0 80 gives two, F4 90 80 80
  // gives four. The hex here is of the name alone: caf, E9 and .ihex become 636166, E9 and
  // 2E69686578.
  const struct {
    const char* name;
    std::string file;   // in the directory
    std::string shown;  // as the JSON string shows it
    std::string hex;
  } cases[] = {
      {"Latin-1", "caf\xE9.ihex", "caf\\ufffd.ihex", "636166E92E69686578"},
      {"overlong", "\xC0\x80.ihex", "\\ufffd\\ufffd.ihex", "C0802E69686578"},
      {"surrogate", "\xED\xA0\x80.ihex", "\\ufffd\\ufffd\\ufffd.ihex", "EDA0802E69686578"},
      {"past U+10FFFF", "\xF4\x90\x80\x80.ihex", "\\ufffd\\ufffd\\ufffd\\ufffd.ihex",
       "F49080802E69686578"},
      {"cut short", "\xE2\x82.ihex", "\\ufffd\\ufffd.ihex", "E2822E69686578"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file(c.file), bytes);
    const test::Outcome result = runCli({"--info", "--json", dir.file(c.file)});
    EXPECT_EQ(result.status, 0);
    std::string dirHex;
    // The inputHex value covers the whole path, so the directory and its slash come before the
    // name's hex. The cast keeps a byte over 7F from turning negative where char is signed.
    for (const char byte : dir.path() + "/")
      dirHex += INTTOHEX(static_cast<unsigned char>(byte), 2);
    EXPECT_EQ(result.out, "{\n  \"input\": \"" + dir.path() + "/" + c.shown + "\",\n" +
                              "  \"inputHex\": \"" + dirHex + c.hex + "\",\n" +
                              valid.out.substr(2 + inputLine.size()));
    EXPECT_EQ(result.err, "");
  }
}

TEST(Info, ChoosesTheFormatAsAConversionDoesAndTakesTheStartAddress) {
  TempDir dir;
  const std::string in = dir.file("prog \"1\".hex");
  writeFile(in, readFile(fixture("intelhex/objcopy-binary.hex")));
  const test::Outcome detected = runCli({"--info", "--json", in});
  EXPECT_EQ(detected.status, 0);
  EXPECT_TRUE(detected.out.starts_with("{\n  \"input\": \"" + dir.path() +
                                       "/prog \\\"1\\\".hex\",\n  \"format\": \"ihex\",\n"))
      << detected.out;
  // The records found in the file outrank the plain hex that .hex stands for, and a note names the
  // option that forces the other reading.
  EXPECT_EQ(detected.err, "zanthery-cli: " + in +
                              " holds Intel HEX records: read as ihex; give --from hex to read it "
                              "as plain hex\n");

  // With --from the contents no longer decide: the file's 142 bytes are taken raw from C000 on, so
  // the last lies at C000 + 8E - 1 = C08D. The note comes under -q too.
  const test::Outcome asBinary = runCli({"-q", "--info", "-f", "bin", "-s", "C000", in});
  EXPECT_EQ(asBinary.status, 0);
  EXPECT_EQ(asBinary.out.substr(0, asBinary.out.find("Total")),
            "Format   bin, raw binary\n"
            "Part  Start  End    Length  CRC-32    Sum16\n"
            "   1  C000   C08D      142  180EC7D4  1C76\n");
  EXPECT_EQ(asBinary.err, "zanthery-cli: " + in +
                              " holds Intel HEX records: read as bin, as --from asks; give --from "
                              "ihex to read it as Intel HEX\n");
  // The input is still the one file in the directory: neither run wrote another.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"prog \"1\".hex"});
}

TEST(Info, ShowsTheTapeIdOfATapeAndAnEmptyImage) {
  // The Tape ID line stands between the format and the parts. Three bytes from 0200 end at 0202
  // and fill the first KiB partly, hence one + and 63 dots.
  const test::Outcome tape = runCli({"--info", fixture("kimtape/three-bytes.tap")});
  EXPECT_EQ(tape.status, 0);
  EXPECT_EQ(tape.out,
            "Format   kim, KIM-1 tape\n"
            "Tape ID  01\n"
            "Part  Start  End    Length  CRC-32    Sum16\n"
            "   1  0200   0202        3  645ADEA5  0109\n"
            "Total    3 bytes in 1 part, 3 addresses filled\n"
            "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
            "         +...............................................................\n");

  TempDir dir;
  // An empty file is no error: its name still picks the format, and the report keeps the table's
  // heading with no part under it.
  writeFile(dir.file("empty.ahex"), "");
  const test::Outcome empty = runCli({"--info", dir.file("empty.ahex")});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out,
            "Format   apple1, Apple 1 hex\n"
            "Part  Start  End    Length  CRC-32    Sum16\n"
            "Total    no data\n"
            "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
            "         ................................................................\n");
}

TEST(Info, SaysWhyAnInputWasNotRead) {
  TempDir dir;
  // The bytes 03 00 30 00 02 33 7A add up to E2, whose two's complement is 1E; the record ends in
  // 1F, so its checksum fails. Column 17 is the record's last character.
  writeFile(dir.file("bad.ihex"), ":0300300002337A1F\n");
  const struct {
    std::string in;
    std::string err;
  } cases[] = {
      {dir.file("bad.ihex"),
       "zanthery-cli: " + dir.file("bad.ihex") + ": not read: Checksum error in data reords\n" +
           "zanthery-cli: " + dir.file("bad.ihex") + ": error at line 1, column 17\n"},
      {fixture("kimtape/cut-short.tap"),
       "zanthery-cli: " + fixture("kimtape/cut-short.tap") + ": Read past end of file\n"},
      {dir.file("none.bin"),
       "zanthery-cli: " + dir.file("none.bin") + ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const test::Outcome result = runCli({"--info", c.in});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

// A data record of no bytes leaves an empty part: it ends nowhere, and an image of no byte holds
// no data, in the text and in JSON alike.
TEST(Info, TellsAnEmptyPartAsEmpty) {
  TempDir dir;
  // A record of length 00 at 0300: 03 and the checksum FD add up to 100, whose low byte is 00, so
  // the record is valid.
  writeFile(dir.file("empty.ihex"), ":00030000FD\n:00000001FF\n");
  const test::Outcome text = runCli({"--info", dir.file("empty.ihex")});
  EXPECT_EQ(text.status, 0);
  // With no bytes, start plus length less one would give 02FF, an address before the start, so the
  // End column says empty instead.
  EXPECT_EQ(text.out,
            "Format   ihex, Intel HEX\n"
            "Part  Start  End    Length  CRC-32    Sum16\n"
            "   1  0300   empty       0  00000000  0000\n"
            "Total    no data in 1 part\n"
            "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n"
            "         ................................................................\n");
  const test::Outcome json = runCli({"--info", "--json", dir.file("empty.ihex")});
  EXPECT_EQ(json.status, 0);
  // Both forms of the end are null, so that a reader of the JSON cannot take them for an address;
  // 768 is 0300.
  EXPECT_NE(json.out.find("{\"number\": 1, \"start\": 768, \"startHex\": \"0300\", \"end\": null, "
                          "\"endHex\": null, \"length\": 0, "),
            std::string::npos)
      << json.out;
}

// A cartridge's header: its hardware type, its EXROM and GAME lines and its name.
TEST(Info, ShowsWhatACartridgesHeaderSays) {
  // EXROM 1 with GAME 0 is the C64's Ultimax mode. The text is compared up to the part table
  // alone, so the ROM's bytes do not matter here.
  const std::string in = fixture("cartridge/ld65-ultimax-e000.crt");
  const test::Outcome text = runCli({"--info", in});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out.substr(0, text.out.find("Part")),
            "Format   crt, C64 cartridge\n"
            "Header   hardware type 0, EXROM 1, GAME 0, name \"BORDER\"\n");
  const test::Outcome json = runCli({"--info", "--json", in});
  EXPECT_NE(json.out.find("\n  \"cartridge\": {\"hardwareType\": 0, \"exrom\": 1, \"game\": 0, "
                          "\"name\": \"BORDER\"},\n"),
            std::string::npos)
      << json.out;
}

}  // namespace
}  // namespace zanthery
