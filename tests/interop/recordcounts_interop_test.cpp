// An S-record file of more data records than 16 bits count, read by srec_cat: it takes our S6
// count and checks it against the records.
#include "enginetest.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::readFile;
using test::TempDir;

TEST(SRecordCounts, AnS6CountIsReadAndCheckedBySrecCat) {
  TempDir dir;
  test::resetEngine();
  std::string image(0x10000, '\0');
  for (size_t i = 0; i < image.size(); ++i)
    image[i] = static_cast<char>(i * 11 + (i >> 8));
  // Sixteen parts over the whole image: 65536 records of 16 bytes.
  for (int part = 0; part < 16; ++part)
    test::addPart(0, image);
  const std::string name = dir.file("out.srec");
  ASSERT_TRUE(test::writeWith(FORMAT("srec"), name));
  const std::string written = readFile(name);
  const std::string tail = "S604010000FA\nS9030000FC\n";
  ASSERT_TRUE(written.ends_with(tail));

  // The same data sixteen times over is redundant for srec_cat, not contradictory.
  const auto srecCat = [&dir](const std::string& input) {
    return test::runProcess({"srec_cat", "-disable-sequence-warnings", input, "-motorola",
                             "-redundant-bytes=ignore", "-o", dir.file("out.bin"), "-binary"});
  };
  const test::ProcessResult read = srecCat(name);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(readFile(dir.file("out.bin")), image);

  const std::string miscounted = dir.file("miscounted.srec");
  test::writeFile(miscounted,
                  written.substr(0, written.size() - tail.size()) + "S604010001F9\nS9030000FC\n");
  const test::ProcessResult refused = srecCat(miscounted);
  EXPECT_EQ(refused.status, 1);
  // srec_cat folds a long message onto indented lines.
  std::string said;
  for (size_t at = 0; at < refused.err.size(); ++at) {
    const bool folded = refused.err.compare(at, 5, "\n    ") == 0;
    said += folded ? ' ' : refused.err[at];
    if (folded) at += 4;
  }
  EXPECT_EQ(said, "srec_cat: " + miscounted +
                      ": 65538: data record count mismatch (file 65537, read 65536)\n");
}

}  // namespace
}  // namespace zanthery
