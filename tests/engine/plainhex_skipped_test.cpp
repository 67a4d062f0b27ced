#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "enginetest.h"
#include "numbertext.h"
#include "readnotes.h"
#include "state.h"

namespace zanthery {
namespace {

using namespace std::string_literals;

// Plain hex takes hex digits of either case; what it skips besides blanks and line ends is
// counted for the host to tell, and so is a byte-order mark anywhere but at the head.
TEST(PlainHexReader, CountsWhatItSkipsBesidesBlanksAndLineEnds) {
  const struct {
    const char* name;
    std::string input;
    int64_t others;
  } cases[] = {
      {"CapitalsWithBlanksAndLineEnds", "A9 00\t8D\r\n20\n", 0},
      {"LowerCaseDigits", "a9008d\nff\n", 0},
      {"LettersPastF", "G0zz\n", 3},
      {"IntelHexRecordMarks", ":0300300002337A1E\n:00000001FF\n", 2},
      {"SRecordMarks", "S1060200010203F1\nS9030200FA\n", 2},
      {"ControlCharacters", "01\f02\x00"s, 2},
      {"XxdInLowerCase", test::readFile(test::fixture("plainhex/xxd-lower-case.hex")), 0},
      {"ByteOrderMarkAtTheHead",
       "\xEF\xBB\xBF"
       "A9 00\n",
       0},
      {"ByteOrderMarkLater",
       "A9\xEF\xBB\xBF"
       "00\n",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HEXSKIPPED = {99};
    EXPECT_TRUE(test::readWith(test::reader("hex"), c.input));
    EXPECT_EQ(HEXSKIPPED.others, c.others);
  }
}

// The count and the pairs go on across the input's buffers: a pipe written in pieces of odd
// length splits pairs and runs of skipped characters wherever its reads end.
TEST(PlainHexReader, CountsAndPairsAcrossBuffers) {
  test::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i * 7);
    bytes += static_cast<char>(byte);
    text += INTTOHEX(byte, 2).substr(0, 1) + (i % 5 == 0 ? "x" : "") + INTTOHEX(byte, 2)[1] +
            (i % 7 == 0 ? " g\n" : "");
  }
  std::thread writer([&fifo, &text] {
    std::ofstream out(fifo, std::ios::binary);
    for (size_t at = 0; at < text.size(); at += 999) {
      out.write(text.data() + at,
                static_cast<std::streamsize>(std::min<size_t>(999, text.size() - at)));
      out.flush();
    }
  });
  test::resetEngine();
  LOADFILE.open(fifo);
  test::reader("hex")();
  LOADFILE.close();
  writer.join();
  ASSERT_TRUE(HLOADED) << EXITREASON;
  EXPECT_EQ(HEXSKIPPED.others, 4000 + 2858);
  EXPECT_EQ(test::imageBytes(0, 19999), bytes);
}

}  // namespace
}  // namespace zanthery
