/*
 * Checks how input formats are recognised, from raw bytes up to the choice a user sees. Detection
 * gives each format a likeness, and where a record fails, its line and fault; the tests compare
 * this as one line of text. The later steps take that result together with a file name or a named
 * format and decide which format is read, what was overruled, and why a choice is refused. Most
 * tests pass bytes directly along with a flag that says whether they are the whole input. The last
 * two go through the global input file instead, so they must open it before detection and close it
 * afterwards.
 */
#include "detect.h"

#include <unistd.h>

#include "enginetest.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using namespace std::string_literals;
using test::fixture;
using test::readFile;

// The span only points into the string, so the string has to outlive it. The tables below hold
// their bytes for the whole loop, which keeps the views valid.
std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The formats the content can be, with what it says of each: "ihex=marked bin=anything", and
// the first record that fails where one does, "ihex=marked(2: fails its checksum)".
std::string shown(const Detection& detection) {
  // Indexed by the numeric value of Likeness, so the order must follow that enumeration, and a
  // value added there needs a name at the same place here.
  constexpr const char* NAMES[] = {"no", "anything", "possible", "fits", "marked"};
  std::string text;
  // The order of FORMATS sets the order of the words in the text, which is why the expected
  // strings put bin and prg first and mos before tim.
  for (const Format& format : FORMATS) {
    const Seen& seen = detection.seen(format);
    // A format that is ruled out leaves no word, so an expected string also states that every
    // format it does not name was rejected.
    if (seen.likeness == Likeness::No) continue;
    if (!text.empty()) text += ' ';
    text += std::string(format.key) + "=" + NAMES[static_cast<int>(seen.likeness)];
    // Lines count from 1, and 0 stands for no fault.
    if (seen.faultLine > 0) {
      text += "(" + std::to_string(seen.faultLine) + ": " + std::string(seen.fault) + ")";
    }
  }
  return text;
}

std::string file(const std::string& relativePath) {
  return readFile(fixture(relativePath));
}

// A file without its last line.
std::string withoutLastLine(const std::string& text) {
  // The search starts at the character before the final newline, so it finds the newline that ends
  // the line before. For "a\nb\n" it starts at index 2, finds index 1 and keeps "a\n". With a
  // single line nothing is found, npos + 1 wraps to 0 and the result is empty. The text must end
  // in a newline, or only the unfinished tail is cut.
  return text.substr(0, text.rfind('\n', text.size() - 2) + 1);
}

// Any content can be raw binary or a PRG, so these two words begin every expected result, even the
// one for empty input.
const std::string ANY = "bin=anything prg=anything";

// The data records of a tape of `records` bytes, one a record.
std::string tapeOfRecords(int32_t records) {
  // Up to 255 records, the record count and the sum of its two bytes are the same number, so a
  // final record cannot tell which of them it carries as checksum. At 257 records the count is
  // 0101 but its bytes sum to 0002, and the two part ways.
  std::string text;
  for (int32_t i = 0; i < records; ++i)
    text += test::papertapeRecord(0x0200 + i, std::string(1, '\0'));
  return text;
}

// `records` behind that many lines of a title.
std::string titled(int lines, const std::string& records) {
  std::string text;
  for (int line = 1; line <= lines; ++line)
    text += "title " + std::to_string(line) + "\n";
  return text + records;
}

// `records` behind that many lines of a comment.
std::string behindComments(int lines, const std::string& records) {
  // The comment lines begin with the same semicolon that marks a papertape record, so these inputs
  // also show that a comment is not taken for a tape. Eight such lines still let the Intel HEX
  // record behind them be found; nine do not.
  std::string text;
  for (int line = 1; line <= lines; ++line)
    text += "; line " + std::to_string(line) + " of a comment\n";
  return text + records;
}

TEST(Detection, TellsWhichFormatsAnInputCanBe) {
  // Serves three cases: the whole tape, its first 4096 bytes with the end unseen, and the tape
  // without its final record. Only the final record tells MOS from TIM, so mos goes from marked to
  // possible to absent while tim stays marked.
  const std::string mos4k = file("papertape/srec_cat-mos-4-kib.pap");
  const struct {
    const char* name;
    // A byte order mark stands in a literal of its own, since "\xBF" followed directly by "A9"
    // would be read as one long hex escape. Bytes that include a zero need the s suffix, or the
    // string would stop there.
    std::string bytes;
    // False means that more input follows the bytes given. An end that is not seen then counts as
    // unknown: a cut KIM tape is possible instead of ruled out, and an ASCII hex file without its
    // ETX stays marked. DOS 3.3 goes the other way and is possible only when the whole file is
    // there.
    bool whole;
    // A record that fails still marks its format, and one fault is reported even where several
    // hold. In ":0300300002337A1F" the bytes before the checksum sum to E2, so 1E would be right
    // and 1F fails. With the count raised to 04 the sum is wrong as well, yet the count is the
    // fault that is named.
    std::string formats;
  } cases[] = {
      {"IntelHexByObjcopyNamedHex", file("intelhex/objcopy-binary.hex"), true,
       ANY + " ihex=marked"},
      {"IntelHexByBin2hex", file("intelhex/bin2hex-offset-0200.hex"), true, ANY + " ihex=marked"},
      {"IntelHexWithAddressRecordsAndCrLf", file("intelhex/linear-address-0000-crlf.ihex"), true,
       ANY + " ihex=marked"},
      {"IntelHexInLowerCase", ":0300300002337a1e\n:00000001ff\n", true, ANY + " ihex=marked"},
      {"IntelHexWithAWrongChecksum", ":0300300002337A1F\n:00000001FF\n", true,
       ANY + " ihex=marked(1: fails its checksum)"},
      {"IntelHexWithACountThatDoesNotFit", ":0400300002337A1E\n", true,
       ANY + " ihex=marked(1: fails its count)"},
      {"IntelHexBehindATitleAndABlankLine", "prog 1.2, for the KIM-1\n\n:00000001FF\n", true,
       ANY + " ihex=marked"},
      {"IntelHexBehindAByteOrderMarkAndAComment",
       file("intelhex/bom-and-comment-before-records.hex"), true, ANY + " ihex=marked"},
      {"IntelHexBehindATitleWithAColon", "built 12:30\n:00000001FF\n", true, ANY},
      {"IntelHexBehindEightCommentLines", behindComments(8, ":00000001FF\n"), true,
       ANY + " ihex=marked"},
      {"IntelHexBehindNineCommentLines", behindComments(9, ":00000001FF\n"), true, ANY},
      {"IntelHexBehindBinary", "\x01\x02\n:00000001FF\n"s, true, ANY},
      {"IntelHexWithTextAfterItsFirstRecord", ":00000001FF\nthe end\n", true, ANY},
      {"SRecordsBehindATitle", "prog\nS9030000FC\n", true, ANY + " srec=marked"},
      {"SRecordsBehindATitleWithAnS", "Source\nS9030000FC\n", true, ANY},
      {"MosTapeBehindATitle", "PROGRAM 1\n;0000000000\n", true, ANY + " mos=marked tim=marked"},
      {"AppleOneHexBehindATitle", "prog\n0300: A9\n", true, ANY},
      {"IntelHexCutInsideARecordOfWhatIsSeen", ":00000001FF\n:0300", false, ANY + " ihex=marked"},
      {"IntelHexCutAfterItsEndRecord", ":00000001FF\n:0300", true, ANY + " ihex=marked"},
      {"SRecordsByObjcopy", file("srecord/objcopy-binary.srec"), true, ANY + " srec=marked"},
      {"SRecordsBySrecCatWithoutS9", file("srecord/srec_cat-without-s9.srec"), true,
       ANY + " srec=marked"},
      {"S3Records", file("srecord/s3-records.srec"), true, ANY + " srec=marked"},
      {"SRecordWithAWrongChecksum", "S1060200010203F2\n", true,
       ANY + " srec=marked(1: fails its checksum)"},
      {"MosTapeBySrecCat", file("papertape/srec_cat-mos.pap"), true,
       ANY + " mos=marked tim=marked"},
      {"MosTapeLongerThanWhatIsLookedAt", mos4k, true, ANY + " mos=marked tim=marked"},
      {"MosTapeInLowerCase", file("papertape/srec_cat-mos-lower-case.pap"), true,
       ANY + " mos=marked tim=marked"},
      {"MosTapeWhoseEndIsNotSeen", mos4k.substr(0, 4096), false, ANY + " mos=possible tim=marked"},
      {"TapeLongerThanWhatIsLookedAtWithoutItsFinalRecord", withoutLastLine(mos4k), true,
       ANY + " tim=marked"},
      {"TimTape", file("papertape/three-bytes.tim"), true, ANY + " tim=marked"},
      {"MosTapeWithTheRecordCountAsChecksum", tapeOfRecords(257) + ";0001010101\n", true,
       ANY + " mos=marked tim=marked"},
      {"MosTapeWhoseFinalRecordCountsOtherRecords", tapeOfRecords(1) + ";0000020002\n", true,
       ANY + " mos=marked(2: fails its count) tim=marked(2: fails its count)"},
      {"TapeRecordMarkAlone", ";\n", true, ANY},
      {"TapeRecordWithAWrongChecksum", ";010200010005\n", true,
       ANY + " tim=marked(1: fails its checksum)"},
      {"AppleOneHex", file("apple1/eighteen-bytes.ahex"), true, ANY + " apple1=marked"},
      {"AppleOneHexAddressOnlyLine", "0300:\n", true, ANY + " apple1=marked"},
      {"AppleOneHexInLowerCase", "0300: a9 00\n", true, ANY + " apple1=marked"},
      {"AppleOneHexWithARunLine", "0300: A9 00 60\n0300R\n", true, ANY + " apple1=marked"},
      {"AppleOneHexWithContinuationLines", "0280: A9 00\n: 20 EF FF\n", true,
       ANY + " apple1=marked"},
      {"AppleOneHexContinuationFirst", ": 20 EF FF\n0280: A9 00\n", true, ANY},
      {"AppleOneHexWithMoreAfterAnR", "0300: A9 00 60\n0300R1\n", true, ANY},
      {"AppleOneHexBehindAByteOrderMark",
       "\xEF\xBB\xBF"
       "0300: A9\n",
       true, ANY + " apple1=marked"},
      {"KimTape", file("kimtape/three-bytes.tap"), true, ANY + " kim=fits"},
      {"KimTapeCutShort", file("kimtape/cut-short.tap"), true, ANY},
      {"KimTapeWhoseEndIsNotSeen", file("kimtape/cut-short.tap"), false, ANY + " kim=possible"},
      {"KimTapeWithAWrongChecksum", "*\x01\x00\x02\x02\x02\xA9\x00\x60/\x0F\x02"s, true, ANY},
      {"TektronixBySrecCat", file("tektronix/srec_cat-start-0300.tek"), true, ANY + " tek=marked"},
      {"TektronixInLowerCase", file("tektronix/srec_cat-lower-case.tek"), true,
       ANY + " tek=marked"},
      {"TektronixWithAWrongDataChecksum", "/0200010301FF\n", true,
       ANY + " tek=marked(1: fails its checksum)"},
      {"TektronixWithACountThatDoesNotFit", "/0200020401\n", true,
       ANY + " tek=marked(1: fails its count)"},
      {"ExtendedTektronixBySrecCat", file("extendedtektronix/srec_cat-start-0300.xtek"), true,
       ANY + " xtek=marked"},
      {"ExtendedTektronixSymbolRecord", "%0B3E00abcde\n", true, ANY + " xtek=marked"},
      {"ExtendedTektronixWithALengthThatDoesNotFit", "%0F81E800000000\n", true,
       ANY + " xtek=marked(1: fails its length)"},
      {"ExtendedTektronixWithAWrongChecksum", "%0E81F800000000\n", true,
       ANY + " xtek=marked(1: fails its checksum)"},
      {"AsciiHexBySrecCat", file("asciihex/srec_cat-0300.asc"), true, ANY + " ascii=marked"},
      {"AsciiHexBehindATitle", "prog\r\n\x02 $A0300,\n01 02\x03", true, ANY + " ascii=marked"},
      {"AsciiHexWhoseEndIsNotSeen", "\x02 $A0300,\n01 02", false, ANY + " ascii=marked"},
      {"AsciiHexWithoutItsEnd", "\x02 $A0300,\n01 02", true, ANY},
      {"AsciiHexOfNoByte", "\x02 $A0300,\n\x03", true, ANY},
      {"BinaryOfAnStxAndAnEtx", "\x02\x03", true, ANY},
      {"BinaryWithAnStx", "\x01\x02 01 \x03", true, ANY},
      {"CartridgeByLd65", file("cartridge/ld65-8k.crt"), true, ANY + " crt=marked"},
      {"CartridgeWhoseEndIsNotSeen", file("cartridge/ld65-16k.crt").substr(0, 4096), false,
       ANY + " crt=marked"},
      {"CartridgeSignatureAlone", "C64 CARTRIDGE   ", true, ANY},
      {"AmsdosBinaryByZ80asm", file("amsdos/z80asm-hello-4000.bin"), true, ANY + " amsdos=marked"},
      {"AmsdosBinaryWhoseEndIsNotSeen", file("amsdos/z80asm-hello-4000.bin").substr(0, 130), false,
       ANY + " amsdos=marked"},
      {"AmsdosBinaryCutShort", file("amsdos/z80asm-hello-4000.bin").substr(0, 130), true, ANY},
      {"AmsdosChecksumOverBytesThatNameNothing", std::string(67, '\0') + std::string(61, '\0'),
       true, ANY},
      {"Dos33BinaryByLd65", file("dos33/ld65-hello-0803.bin"), true, ANY + " dos33=possible"},
      {"Dos33BinaryWhoseEndIsNotSeen", file("dos33/ld65-hello-0803.bin"), false, ANY},
      {"PlainHexByXxdInLowerCase", file("plainhex/xxd-lower-case.hex"), true,
       "bin=anything prg=anything hex=possible"},
      {"PlainHexByXxdInCapitals", file("plainhex/xxd-upper-case.hex"), true,
       "bin=anything prg=anything hex=possible"},
      {"BinaryOfDigits", "0123456789", true, "bin=anything prg=anything hex=possible"},
      {"PlainHexBehindAByteOrderMark",
       "\xEF\xBB\xBF"
       "A9 00\n",
       true, "bin=anything prg=anything hex=possible"},
      {"PrgByLd65", file("binary/ld65-c64.prg"), true, ANY},
      {"BinaryByLd65", file("binary/ld65-raw.bin"), true, ANY},
      {"Empty", "", true, ANY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(DETECTFORMATS(bytesOf(c.bytes), c.whole)), c.formats);
  }
}

// A record of the format's shape that fails its checksum, its count or its length, or has a
// type the reader does not know, marks the format all the same, and the first such record is
// named by its line; what fails after an end record, which the reader does not read, is not.
TEST(Detection, JudgesARecordByItsShapeAndNamesTheFirstThatFails) {
  using test::intelHexRecord;
  using test::papertapeRecord;
  using test::sRecord;
  // These are sound records to build on, each a line of its own, so a damaged one added behind
  // them gets a known line number. A last argument of 1 in the helpers makes a record whose
  // checksum is wrong.
  const std::string ihex = intelHexRecord(0x0200, 0, "\x01\x02");
  const std::string srec = sRecord('1', 0x0200, "\x01\x02");
  const std::string tape = papertapeRecord(0x0200, "\x01\x02");
  const struct {
    const char* name;
    std::string bytes;
    // The tape cases name mos where a final record is there and tim where it is not, because
    // without that record only tim is marked.
    const char* format;
    const char* damage;  // as the note says it
  } cases[] = {
      {"IntelHexChecksum", ihex + ihex + intelHexRecord(0x0202, 0, "\x03", 1), "ihex",
       "Intel HEX records; the record at line 3 fails its checksum"},
      {"IntelHexCount", ihex + "\n" + ihex + ":0302020003F6\n", "ihex",
       "Intel HEX records; the record at line 4 fails its count"},
      {"IntelHexLength", ":0302\n" + ihex, "ihex",
       "Intel HEX records; the record at line 1 fails its length"},
      {"IntelHexOddDigits", ihex + ":0102000001FC0\n", "ihex",
       "Intel HEX records; the record at line 2 fails its length"},
      {"IntelHexType", ihex + ":00000006FA\n", "ihex",
       "Intel HEX records; the record at line 2 has an unknown type"},
      {"SRecordChecksum", srec + sRecord('1', 0x0202, "\x03", 1), "srec",
       "Motorola S-records; the record at line 2 fails its checksum"},
      {"SRecordCount", "S1050200010203F1\n", "srec",
       "Motorola S-records; the record at line 1 fails its count"},
      {"SRecordCountOfDataRecords", srec + sRecord('5', 2, ""), "srec",
       "Motorola S-records; the record at line 2 fails its count"},
      {"SRecordLength", srec + "S103\n", "srec",
       "Motorola S-records; the record at line 2 fails its length"},
      {"TapeChecksum", tape + papertapeRecord(0x0202, "\x03", 1) + ";0000020002\n", "mos",
       "MOS papertape records; the record at line 2 fails its checksum"},
      {"TapeLength", tape + ";01020303\n", "tim",
       "TIM papertape records; the record at line 2 fails its length"},
      {"TapeFinalChecksum", tape + ";0000010002\n", "mos",
       "MOS papertape records; the record at line 2 fails its checksum"},
      {"IntelHexAfterItsEndRecord", ihex + ":00000001FF\n:0300\n", "ihex", ""},
      {"SRecordAfterItsTermination", srec + "S9030000FC\nS103\n", "srec", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Detection detection = DETECTFORMATS(bytesOf(c.bytes), true);
    EXPECT_EQ(detection.of(FORMAT(c.format)), Likeness::Marked);
    // An empty text means that no damage is reported, as in the two cases whose broken record
    // comes after the end record.
    EXPECT_EQ(DAMAGETEXT(detection, FORMAT(c.format)), c.damage);
    // Whatever the name, the content chooses.
    for (const char* name : {"prog.hex", "prog.txt", "prog", "prog.bin"}) {
      // Compares addresses, so the choice has to point at the very entry that FORMAT returns and
      // not at an equal copy. Of the four names, .hex and .bin name other formats, while .txt and
      // no extension name none.
      EXPECT_EQ(CHOOSEINPUTFORMAT(detection, name).format, &FORMAT(c.format)) << name;
    }
  }
}

// Where the extension or the default chooses a format that the content plainly is not, the
// choice says why it is not read and what the content looks like; a content it may be, or a
// name that says nothing, stays as it was.
TEST(Detection, RefusesAnExtensionOrADefaultThatTheContentContradicts) {
  // Since 37 is odd, c * 37 + 11 runs through all 256 byte values before it repeats, so 512 bytes
  // hold each value exactly twice, control bytes and bytes above 7F among them.
  std::string binary;
  for (int c = 0; c < 512; ++c)
    binary += static_cast<char>((c * 37 + 11) & 0xFF);
  const struct {
    const char* name;
    std::string bytes;
    // The name decides how strict the check is. The text "A9 00 60" is refused as binary when the
    // name says nothing, but accepted under p.bin, where the extension asks for binary.
    const char* fileName;
    const char* format;
    // Empty when the choice stands. A few characters that are not hex digits, a comment of slashes
    // or a dump's offset column do not turn plain hex away.
    std::string against;
    // The key of the format the content looks like, or empty when there is none to suggest. It can
    // be one that detection did not mark: nine title lines hide the Intel HEX record from
    // detection, but its mark is still found here and ihex is suggested.
    const char* instead;
  } cases[] = {
      {"BinaryNamedHex", binary, "p.hex", "hex", "it holds binary bytes, not plain hex digits",
       "bin"},
      {"IntelHexBehindTooManyTitlesNamedHex", titled(9, ":00000001FF\n"), "p.hex", "hex",
       "its lines begin with the record mark \":\", not plain hex digits", "ihex"},
      {"SRecordLinesNamedHex", "S1 0102\n", "p.hex", "hex",
       "its lines begin with the record mark \"S1\", not plain hex digits", "srec"},
      {"TapeLinesNamedHex", "0102\n  ;zz\n", "p.hex", "hex",
       "its lines begin with the record mark \";\", not plain hex digits", "mos"},
      {"TektronixRecordOfAStrayLetterNamedHex", "/00000G0102030468656C6C6F5C\n", "p.hex", "hex",
       "its lines begin with the record mark \"/\", not plain hex digits", "tek"},
      {"ExtendedTektronixRecordOfAStrayLetterNamedHex", "%2066C800000000G102030468656C6C6F\n",
       "p.hex", "hex", "its lines begin with the record mark \"%\", not plain hex digits", "xtek"},
      {"AsciiHexOfAStrayLetterNamedHex", "\x02 01 0G 03\x03\n", "p.hex", "hex",
       "its lines begin with the record mark STX, not plain hex digits", "ascii"},
      {"PlainHexBehindCommentsOfSlashes", "// the ROM\nA9 00 60\n", "p.hex", "hex", "", ""},
      {"PlainHexBehindAPercentSign", "% done\nA9 00 60\n", "p.hex", "hex", "", ""},
      {"TextNamedHex", "hello, world\nthis is text\n", "p.hex", "hex",
       "it holds text that is mostly not hex digits", ""},
      {"TextNamedNothing", "A9 00 60\n", "prog", "bin",
       "it holds lines of text, not raw binary, and nothing names its format", "hex"},
      {"OtherTextNamedNothing", "hello\n", "prog", "bin",
       "it holds lines of text, not raw binary, and nothing names its format", ""},
      {"AsciiHexOfAStrayLetterNamedNothing", "\x02 $A0300,\n01 0G 03\n\x03\n", "prog", "bin",
       "it holds lines of text, not raw binary, and nothing names its format", "ascii"},
      {"AsciiHexOfAStrayLetterNamedTxt", "\x02 01 0G 03\x03\n", "prog.txt", "bin",
       "it holds lines of text, not raw binary, and nothing names its format", "ascii"},
      {"BinaryOfStxAndOtherControlBytesNamedNothing", "\x02 01 \x01\x7F 03\x03\n", "prog", "bin",
       "", ""},
      {"PlainHexWithADumpsColumns", file("plainhex/xxd-dump-with-offsets.hex"), "p.hex", "hex", "",
       ""},
      {"PlainHexWithAFewOthers", "A9 00 a\nS\n", "p.hex", "hex", "", ""},
      {"TextNamedBin", "A9 00 60\n", "p.bin", "bin", "", ""},
      {"BinaryNamedNothing", file("binary/ld65-raw.bin"), "prog", "bin", "", ""},
      {"EmptyNamedNothing", "", "prog", "bin", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FormatChoice choice =
        CHOOSEINPUTFORMAT(DETECTFORMATS(bytesOf(c.bytes), true), c.fileName);
    // A refusal does not change the format: it remains the one that the extension or the default
    // chose, and the reason is given beside it.
    EXPECT_EQ(choice.format->key, c.format);
    EXPECT_EQ(choice.against, c.against);
    EXPECT_EQ(choice.instead ? choice.instead->key : "", c.instead);
  }
}

// Every beginning of every kind of file, as a pipe or a file cut short shows it, is looked at
// within its bytes.
TEST(Detection, LooksAtEveryBeginningWithinItsBytes) {
  for (const char* name :
       {"intelhex/objcopy-binary.hex", "srecord/objcopy-binary.srec", "papertape/srec_cat-mos.pap",
        "papertape/three-bytes.tim", "apple1/eighteen-bytes.ahex", "kimtape/three-bytes.tap",
        "plainhex/xxd-lower-case.hex", "tektronix/srec_cat-start-0300.tek",
        "extendedtektronix/srec_cat-start-0300.xtek", "asciihex/srec_cat-0300.asc",
        "amsdos/z80asm-hello-4000.bin", "dos33/ld65-hello-0803.bin"}) {
    const std::string bytes = file(name);
    // Runs up to and including the full size, so a file of 10 bytes gives 11 beginnings, the empty
    // one among them.
    for (size_t length = 0; length <= bytes.size(); ++length) {
      // A copy of its own, so that a look past the end is one past the allocation.
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
      // Both values are tried because an end that is seen and an end that is not lead to different
      // results, and so to different checks in the detectors.
      for (const bool whole : {true, false}) {
        const Detection detection = DETECTFORMATS(cut, whole);
        // Holds for every input, so it only confirms that detection came back with a result. The
        // real test is that no detector reads past the end of the copy, which a memory checker
        // reports.
        EXPECT_EQ(detection.of(FORMAT("bin")), Likeness::Anything) << name << " " << length;
      }
    }
  }
}

// Marked content wins over the extension, but where the content fits several formats the extension
// settles it: the MOS tape is read as tim under tape.tim and as mos otherwise. Likeness below
// marked counts for less. A KIM tape that fits is chosen when the name says nothing but gives way
// to .bin, and content that is merely possible, such as plain hex or DOS 3.3, needs its extension
// or becomes binary.
TEST(Detection, ChoosesByContentThenByExtensionThenBinary) {
  // Its first 4096 bytes leave mos possible and tim marked. Without a name that gives tim, but
  // under tape.ptp mos is chosen, because possible is enough when the extension asks for it.
  const std::string mos4k = file("papertape/srec_cat-mos-4-kib.pap");
  const struct {
    std::string bytes;
    bool whole;
    // A dash gives no extension to go by, and capitals in an extension make no difference, as
    // PROG.IHEX shows.
    const char* fileName;
    const char* format;
    // The format that the extension named and the content set aside. Null when the extension
    // agrees, names no format, as with .txt, or is followed.
    const char* overruled;
  } cases[] = {
      {file("intelhex/objcopy-binary.hex"), true, "prog.hex", "ihex", "hex"},
      {file("intelhex/objcopy-binary.hex"), true, "PROG.IHEX", "ihex", nullptr},
      {file("intelhex/objcopy-binary.hex"), true, "prog.bin", "ihex", "bin"},
      {file("intelhex/objcopy-binary.hex"), true, "prog.asm", "ihex", "asm"},
      {file("intelhex/objcopy-binary.hex"), true, "prog", "ihex", nullptr},
      {file("srecord/objcopy-binary.srec"), true, "-", "srec", nullptr},
      {file("papertape/srec_cat-mos.pap"), true, "tape.pap", "mos", nullptr},
      {file("papertape/srec_cat-mos.pap"), true, "tape.tim", "tim", nullptr},
      {file("papertape/srec_cat-mos.pap"), true, "tape.hex", "mos", "hex"},
      {file("papertape/srec_cat-mos.pap"), true, "tape", "mos", nullptr},
      {file("papertape/three-bytes.tim"), true, "tape.pap", "tim", "mos"},
      {mos4k.substr(0, 4096), false, "-", "tim", nullptr},
      {mos4k.substr(0, 4096), false, "tape.ptp", "mos", nullptr},
      {file("apple1/eighteen-bytes.ahex"), true, "prog.txt", "apple1", nullptr},
      {file("tektronix/srec_cat-start-0300.tek"), true, "prog.hex", "tek", "hex"},
      {file("extendedtektronix/srec_cat-start-0300.xtek"), true, "prog", "xtek", nullptr},
      {file("asciihex/srec_cat-0300.asc"), true, "prog.bin", "ascii", "bin"},
      {file("cartridge/ld65-8k.crt"), true, "game.bin", "crt", "bin"},
      {file("amsdos/z80asm-hello-4000.bin"), true, "HELLO.BIN", "amsdos", "bin"},
      {file("amsdos/z80asm-hello-4000.bin"), true, "hello", "amsdos", nullptr},
      {file("dos33/ld65-hello-0803.bin"), true, "hello", "bin", nullptr},
      {file("dos33/ld65-hello-0803.bin"), true, "hello.bin", "bin", nullptr},
      {file("plainhex/xxd-lower-case.hex"), true, "prog.hex", "hex", nullptr},
      {file("plainhex/xxd-lower-case.hex"), true, "prog.bin", "bin", nullptr},
      {file("plainhex/xxd-lower-case.hex"), true, "prog", "bin", nullptr},
      {file("kimtape/three-bytes.tap"), true, "prog.tap", "kim", nullptr},
      {file("kimtape/three-bytes.tap"), true, "-", "kim", nullptr},
      {file("kimtape/three-bytes.tap"), true, "prog.bin", "bin", nullptr},
      {file("binary/ld65-c64.prg"), true, "prog.prg", "prg", nullptr},
      {file("binary/ld65-c64.prg"), true, "prog.ihex", "ihex", nullptr},
      {file("binary/ld65-c64.prg"), true, "prog", "bin", nullptr},
      {"", true, "empty.tim", "tim", nullptr},
  };
  for (const auto& c : cases) {
    // The s suffix makes the middle a std::string; two plain char pointers could not be added.
    SCOPED_TRACE(c.fileName + " "s + c.format);
    const FormatChoice choice =
        CHOOSEINPUTFORMAT(DETECTFORMATS(bytesOf(c.bytes), c.whole), c.fileName);
    EXPECT_EQ(choice.format->key, c.format);
    // Null becomes "none" on both sides, so that a missing format is compared as text and never
    // dereferenced.
    EXPECT_EQ(choice.overruled ? choice.overruled->key : "none",
              c.overruled ? c.overruled : "none");
  }
}

// The window's rows are its tests; here the extension of the format that is only written, which
// no button selects.
TEST(Detection, SelectsNoFormatThatCannotBeRead) {
  const struct {
    std::string bytes;
    // Null when the format in use is to stay as it is.
    const char* selected;
    std::string line;
  } cases[] = {
      {file("binary/ld65-raw.bin"), nullptr,
       "prog.asm: input format PRG (.prg) kept, neither its content nor its extension names one"},
      {file("intelhex/objcopy-binary.hex"), "ihex",
       "prog.asm holds Intel HEX records: input format Intel HEX (.ihex), not Define Byte as its "
       "extension says"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // PRG stands for the format selected before the file arrived. Raw binary under .asm leaves it
    // in place, because Define Byte cannot be read, while Intel HEX content replaces it and the
    // message still mentions what the extension says.
    const FormatSelection selection =
        SELECTINPUTFORMAT(DETECTFORMATS(bytesOf(c.bytes), true), "prog.asm", FORMAT("prg"));
    EXPECT_EQ(selection.format ? selection.format->key : "none", c.selected ? c.selected : "none");
    EXPECT_EQ(selection.line, c.line);
  }
}

// In these cases only a marked format contradicts the named one. Plain hex, which is possible, and
// a KIM tape, which fits, both leave bin alone. A MOS tape named tim passes because it is marked
// as both, but a TIM tape named mos is contradicted, since it has no MOS final record.
TEST(Detection, NamesTheTextFormatThatContradictsANamedOne) {
  const struct {
    std::string bytes;
    const char* named;
    const char* contradictedBy;
  } cases[] = {
      {file("intelhex/objcopy-binary.hex"), "hex", "ihex"},
      {file("intelhex/objcopy-binary.hex"), "bin", "ihex"},
      {file("intelhex/objcopy-binary.hex"), "ihex", nullptr},
      {file("papertape/srec_cat-mos.pap"), "tim", nullptr},
      {file("papertape/three-bytes.tim"), "mos", "tim"},
      {file("plainhex/xxd-lower-case.hex"), "bin", nullptr},
      {file("kimtape/three-bytes.tap"), "bin", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    const Format* by = CONTRADICTEDBY(DETECTFORMATS(bytesOf(c.bytes), true), FORMAT(c.named));
    EXPECT_EQ(by ? by->key : "none", c.contradictedBy ? c.contradictedBy : "none");
  }
}

// The run opens the input and detection looks at what that first read buffered, the whole of a
// small file.
TEST(Detection, LooksAtWhatTheInputFileHasBuffered) {
  test::resetEngine();
  test::TempDir dir;
  // Longer than the 4096 bytes used elsewhere as a cut beginning, so its final record lies beyond
  // them. That mos is marked shows that the end of the buffered file was taken into account.
  const std::string mos = file("papertape/srec_cat-mos-4-kib.pap");
  test::writeFile(dir.file("tape.pap"), mos);
  LOADFILE.open(dir.file("tape.pap"));
  EXPECT_EQ(shown(DETECTLOADFILE()), ANY + " mos=marked tim=marked");
  // The whole file is still in the buffer after detection, ready for the reader.
  EXPECT_EQ(LOADFILE.buffered().size(), mos.size());
  // Closed before the file is rewritten, since the same name is opened again with new content and
  // detection has to see a fresh buffer.
  LOADFILE.close();
  // Without the final record mos must disappear, which also shows that nothing is kept from the
  // first file.
  test::writeFile(dir.file("tape.pap"), withoutLastLine(mos));
  LOADFILE.open(dir.file("tape.pap"));
  EXPECT_EQ(shown(DETECTLOADFILE()), ANY + " tim=marked");
  LOADFILE.close();
}

// A pipe that brings one byte a read: detection reads on until it has what the detectors look
// at, and an input that ends before that is seen whole, as a file would be.
TEST(Detection, ReadsWhatItLooksAtHoweverFewBytesAPipeBrings) {
  const std::string mos4k = file("papertape/srec_cat-mos-4-kib.pap");
  const struct {
    const char* name;
    std::string bytes;
    // The long tape is only mos=possible here, unlike the same tape read from a file, because
    // detection stops before the pipe's end. The cut KIM tape is ruled out instead of possible,
    // which shows that its end was reached.
    std::string formats;
  } cases[] = {
      {"IntelHex", file("intelhex/objcopy-binary.hex"), ANY + " ihex=marked"},
      {"KimTapeCutShort", file("kimtape/cut-short.tap"), ANY},
      {"MosTapeLongerThanWhatIsLookedAt", mos4k, ANY + " mos=possible tim=marked"},
      {"Empty", "", ANY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetEngine();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Everything is written before anything reads, so each input has to fit in the pipe's own
    // buffer; a larger one would block here for good. The write end is closed straight after,
    // because a reader sees the end of input only once no writer is left.
    ASSERT_EQ(::write(ends[1], c.bytes.data(), c.bytes.size()),
              static_cast<ssize_t>(c.bytes.size()));
    ::close(ends[1]);
    // Opening the path gives the input file a descriptor of its own, so the test can close its
    // read end at once.
    LOADFILE.open("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    // Set before detection, so that even the first read brings a single byte and detection has to
    // ask again until it has enough.
    LOADFILE.limitReads(1);
    EXPECT_EQ(shown(DETECTLOADFILE()), c.formats);
    // Looking must not consume: the reader that follows starts at the first byte.
    EXPECT_EQ(LOADFILE.position(), 0);
    std::string read;
    // Reads on past what detection had buffered, so the comparison shows that no byte is lost,
    // doubled or moved where the buffer gives way to the pipe. For the empty input the loop does
    // not run at all.
    while (!LOADFILE.eof())
      read.push_back(static_cast<char>(LOADFILE.read()));
    EXPECT_EQ(read, c.bytes);
    LOADFILE.close();
  }
}

}  // namespace
}  // namespace zanthery
