// Files that other tools wrote, read by the record readers. The forty-five bytes of
// binary/forty-five-bytes.bin as the tools wrote them at 0300 (at 0200 for the tapes, at 0000
// where the name says nothing), with 0300 as the start address where they hold one:
//   objcopy -I binary -O ihex --change-section-address .data=0x300 --set-start 0x300
//       forty-five-bytes.bin objcopy-start-0300.hex
//   objcopy -I binary -O srec --change-section-address .data=0x300 --set-start 0x300
//       forty-five-bytes.bin objcopy-start-0300.srec
//   srec_cat objcopy-start-0300.srec -o srec_cat-from-s9-start-0300.ihex -intel
//   srec_cat objcopy-start-0300.srec -o srec_cat-16-bit-end-record-0300.ihex -intel
//       -address-length=2
//   tr A-F a-f <srec_cat-from-s9-start-0300.ihex >srec_cat-lower-case.ihex
//   srec_cat forty-five-bytes.bin -binary -offset 0x10000 -o srec_cat-data-at-10000.ihex -intel
//   { printf '\xEF\xBB\xBF; forty-five bytes, written by objcopy\n'; cat objcopy-binary.hex; }
//       >bom-and-comment-before-records.hex
//   cat objcopy-binary.hex objcopy-start-0300.hex >cat-of-two-files.hex
//   objcopy -I binary -O srec --srec-forceS3 --change-section-address .data=0x300
//       --set-start 0x300 forty-five-bytes.bin objcopy-force-s3-start-0300.srec
//   srec_cat objcopy-start-0300.srec -o srec_cat-address-length-3-start-0300.srec -motorola
//       -address-length=3
//   tr A-F a-f <objcopy-start-0300.srec >objcopy-lower-case.srec
//   cat objcopy-binary.srec objcopy-start-0300.srec >cat-of-two-files.srec
//   srec_cat forty-five-bytes.bin -binary -offset 0x200 -o srec_cat-mos.pap -mos_tech
//   tr A-F a-f <srec_cat-mos.pap >srec_cat-mos-lower-case.pap
//   srec_cat objcopy-start-0300.srec -o srec_cat-start-0300.tek -Tektronix
//   tr A-F a-f <srec_cat-start-0300.tek >srec_cat-lower-case.tek
//   srec_cat objcopy-start-0300.srec -o srec_cat-start-0300.xtek -Tektronix_Extended
//   srec_cat objcopy-start-0300.srec -o srec_cat-0300.asc -Ascii_Hex
// segment-address-1000.ihex and segment-address-0f00.ihex are written by hand: a segment record,
// five bytes from offset 0000 and the end; srec_info and hexinfo.py read the second at F000.
#include "enginetest.h"
#include "recordtext.h"

namespace zanthery {
namespace {

using test::counting;
using test::Parts;

TEST(ToolFiles, ReadAsTheToolsWroteThem) {
  const std::string image = test::readFile(test::fixture("binary/forty-five-bytes.bin"));
  const Parts at0000 = {{0x0000, 0x002C, image}};
  const Parts at0200 = {{0x0200, 0x022C, image}};
  const Parts at0300 = {{0x0300, 0x032C, image}};
  const Parts twoParts = {{0x0200, 0x023F, counting(64)}, {0xE000, 0xE004, counting(5, 0xA0)}};
  const struct {
    const char* format;
    const char* fixture;
    Parts parts;
    const char* exec;  // or the failure text where no parts are given
  } cases[] = {
      {"ihex", "intelhex/linear-address-0000-crlf.ihex", twoParts, "none"},
      {"ihex", "intelhex/objcopy-start-0300.hex", at0300, "0300, type 03 record"},
      {"ihex", "intelhex/srec_cat-from-s9-start-0300.ihex", at0300, "0300, type 05 record"},
      {"ihex", "intelhex/srec_cat-16-bit-end-record-0300.ihex", at0300, "0300, end-of-file record"},
      {"ihex", "intelhex/srec_cat-lower-case.ihex", at0300, "0300, type 05 record"},
      {"ihex", "intelhex/bom-and-comment-before-records.hex", at0000, "none"},
      {"ihex", "intelhex/cat-of-two-files.hex", at0000, "none"},
      {"ihex",
       "intelhex/srec_cat-data-at-10000.ihex",
       {},
       "Extended linear address 00010000 is past FFFF in Intel hex file"},
      // Its data belongs at 10000, outside the image.
      {"ihex",
       "intelhex/segment-address-1000.ihex",
       {},
       "Segment 1000 puts data at 10000, past FFFF in Intel hex file"},
      {"ihex", "intelhex/segment-address-0f00.ihex", {{0xF000, 0xF004, counting(5, 0xA0)}}, "none"},
      {"srec", "srecord/count-without-termination.srec", twoParts, "none"},
      {"srec", "srecord/s3-records.srec", {{0x0200, 0x0204, counting(5, 0xA0)}}, "0000, S7 record"},
      {"srec", "srecord/objcopy-start-0300.srec", at0300, "0300, S9 record"},
      {"srec", "srecord/objcopy-force-s3-start-0300.srec", at0300, "0300, S7 record"},
      {"srec", "srecord/srec_cat-address-length-3-start-0300.srec", at0300, "0300, S8 record"},
      {"srec", "srecord/objcopy-lower-case.srec", at0300, "0300, S9 record"},
      {"srec", "srecord/cat-of-two-files.srec", at0000, "0000, S9 record"},
      {"mos", "papertape/srec_cat-mos.pap", at0200, "none"},
      {"mos", "papertape/srec_cat-mos-lower-case.pap", at0200, "none"},
      {"tim", "papertape/srec_cat-mos.pap", at0200, "none"},
      {"tim", "papertape/srec_cat-mos-lower-case.pap", at0200, "none"},
      {"tek", "tektronix/srec_cat-start-0300.tek", at0300, "0300, termination record"},
      {"tek", "tektronix/srec_cat-lower-case.tek", at0300, "0300, termination record"},
      {"xtek", "extendedtektronix/srec_cat-start-0300.xtek", at0300,
       "0300, extended Tektronix termination record"},
      {"ascii", "asciihex/srec_cat-0300.asc", at0300, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.fixture);
    // A start address that no record carries, so that a read that took it would show it.
    const bool loaded =
        test::readWith(FORMAT(c.format).reader, test::readFile(test::fixture(c.fixture)), 0x1234);
    EXPECT_EQ(loaded, !c.parts.empty()) << EXITREASON;
    if (c.parts.empty()) {
      EXPECT_EQ(EXITREASON, c.exec);
    } else {
      EXPECT_EQ(test::partsLoaded(), c.parts);
      EXPECT_EQ(test::execAddressHeld(), c.exec);
    }
  }
}

}  // namespace
}  // namespace zanthery
