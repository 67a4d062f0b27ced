// Files the peers read that hold bytes past FFFF or more parts than the image does: refused as
// before, with the option that reads them named, and read with --crop as srec_cat crops them.
// Intel HEX segment records, read at the addresses srec_info and Python's intelhex read.
//
// The fixtures, from the forty-five bytes of binary/forty-five-bytes.bin where they hold data:
//   python3 -c 'import intelhex; ih = intelhex.IntelHex()
//     for i in range(16): ih[i] = 0xA0 + i
//     ih[0x300000] = 0x12; ih[0x300001] = 0x34
//     ih.write_hex_file("intelhex-config-bytes-at-300000.hex")'
//   python3 -c 'import intelhex; ih = intelhex.IntelHex()
//     for p in range(65): ih[p * 0x100] = p; ih[p * 0x100 + 1] = 0xEA
//     ih.write_hex_file("intelhex-65-parts.hex")'
//   srec_cat forty-five-bytes.bin -binary -offset 0xFFF0 -o srec_cat-data-across-ffff.srec
//       -motorola
//   srec_cat $(for p in $(seq 0 64); do printf -- '-generate 0x%04X 0x%04X -constant 0x%02X '
//       $((p * 256)) $((p * 256 + 2)) $p; done) -o srec_cat-65-parts.srec -motorola
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::cliPath;
using test::fixture;
using test::runPeer;
using test::TempDir;

TEST(ReadWindow, ReadsWithCropWhatThePeersReadAndCropsItAsSrecCatDoes) {
  const std::string pastFFFF = "--crop 0-FFFF reads the bytes at or below FFFF and drops the rest";
  const std::string parts =
      "--crop RANGE or --exclude RANGE reads only the bytes they keep, in at most 64 parts";
  const struct {
    const char* fixture;
    const char* name;      // copied under, for its extension
    const char* crop;      // ours
    const char* peerCrop;  // srec_cat's end, exclusive
    const char* failure;   // without --crop, after "Error is "
    const char* place;
    const std::string& bound;  // the note that names the option
    int dropped;
  } cases[] = {
      {"intelhex/intelhex-config-bytes-at-300000.hex", "in.ihex", "0-FFFF", "0x10000",
       "Extended linear address 00300000 is past FFFF in Intel hex file", "line 3, column 15",
       pastFFFF, 2},
      {"intelhex/intelhex-65-parts.hex", "in.ihex", "0-3FFF", "0x4000",
       "Too many parts in Intel hex file", "line 65, column 9", parts, 2},
      {"srecord/srec_cat-data-across-ffff.srec", "in.srec", "0-FFFF", "0x10000",
       "Data past address FFFF in S record file", "line 2, column 42", pastFFFF, 29},
      {"srecord/srec_cat-65-parts.srec", "in.srec", "0-3FFF", "0x4000",
       "Too many parts in S record file", "line 66, column 8", parts, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    const std::string in = dir.file(c.name);
    test::writeFile(in, test::readFile(fixture(c.fixture)));
    const std::string ours = dir.file("ours.srec");
    const test::ProcessResult refused = test::runProcess({cliPath(), "-q", in, ours});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "zanthery-cli: not converted: File is not a valid hex file, not loaded\n"
              "zanthery-cli: not converted: Error is " +
                  std::string(c.failure) + "\nzanthery-cli: " + in + ": error at " + c.place +
                  "\nzanthery-cli: " + in + ": " + c.bound + "\n");

    const test::ProcessResult read = test::runProcess({cliPath(), "--crop", c.crop, in, ours});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, "zanthery-cli: " + in + ": " + std::to_string(c.dropped) +
                            " bytes outside the addresses kept dropped while reading\n");
    const std::string theirs = dir.file("theirs.srec");
    runPeer({"srec_cat", in, std::string(c.name).ends_with(".ihex") ? "-intel" : "-motorola",
             "-crop", "0", c.peerCrop, "-o", theirs, "-motorola"},
            true);
    runPeer({"srec_cmp", ours, "-motorola", theirs, "-motorola"}, true);
  }
}

// A segment of 0F00 puts the data from F000 on, where the peers read it.
TEST(ReadWindow, ReadsSegmentRecordsAsThePeersDo) {
  TempDir dir;
  const std::string in = fixture("intelhex/segment-address-0f00.ihex");
  const std::string ours = dir.file("ours.srec");
  runPeer({cliPath(), "-q", in, ours});
  const std::string theirs = dir.file("theirs.srec");
  runPeer({"srec_cat", in, "-intel", "-o", theirs, "-motorola"});
  runPeer({"srec_cmp", ours, "-motorola", theirs, "-motorola"}, true);
  EXPECT_NE(runPeer({"srec_info", in, "-intel"}).find("Data:   F000 - F004"), std::string::npos);
  if (!std::string(ZANTHERY_HEXINFO).empty()) {
    EXPECT_NE(runPeer({ZANTHERY_HEXINFO, in}).find("first: 0x0000F000, last: 0x0000F004"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace zanthery
