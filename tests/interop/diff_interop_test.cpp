// --diff against srec_cmp: the same pairs of files are the same, or differ, for both.
#include "enginetest.h"
#include "peers.h"
#include "steptext.h"

namespace zanthery {
namespace {

using test::Args;
using test::operator+;
using test::randomBytes;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

// Each pair goes through both programs. Our exit status must be exactly the expected one, while
// srec_cmp's counts only as zero or not.
TEST(DifferencesAsSrecCmpSeesThem, SameOrDifferentAlike) {
  TempDir dir;
  const std::vector<Source> image = {{0x0200, randomBytes(1, 300)}, {0xE000, randomBytes(2, 40)}};
  std::vector<Source> changed = image;
  // Flipping a bit changes the byte whatever its random value; this one lies at E007.
  changed[1].bytes[7] ^= 1;
  const std::vector<Source> fewer = {image[0]};
  // Returns the path and its format option together, as srec_cmp takes them. Our --diff is given
  // element 0 alone, so it has to recognise the format itself.
  const auto file = [&dir](const std::vector<Source>& parts, const std::string& name,
                           const char* format) {
    runPeer(Args{"srec_cat"} + sourceArguments(dir, parts) + Args{"-o", dir.file(name), format});
    return Args{dir.file(name), format};
  };
  const Args ihex = file(image, "image.ihex", "-intel");
  const Args srec = file(image, "image.srec", "-motorola");
  const Args other = file(changed, "changed.ihex", "-intel");
  // Lacks the part at E000, and stands once on each side below, so that a missing part counts
  // whichever file lacks it.
  const Args less = file(fewer, "fewer.srec", "-motorola");
  const struct {
    const char* name;
    Args a;
    Args b;
    int status;
  } pairs[] = {
      {"the same image in two formats", ihex, srec, 0},
      {"a byte changed", ihex, other, 1},
      {"a part only A holds", srec, less, 1},
      {"a part only B holds", less, ihex, 1},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.name);
    const int ours =
        test::runProcess({test::cliPath(), "-q", "--diff", pair.a[0], pair.b[0]}).status;
    const int theirs = test::runProcess(Args{"srec_cmp"} + pair.a + pair.b).status;
    EXPECT_EQ(ours, pair.status);
    EXPECT_EQ(theirs != 0, ours != 0);
  }
}

// srec_cmp -v's list of the addresses that differ, "(0x10, 0xfa0 - 0xfa2)" or "0x10" alone,
// as runs in our words: "0010-0010 0FA0-0FA2". srec_cmp lists two addresses side by side apart;
// they are one run.
std::string srecCmpRuns(const std::string& said) {
  const size_t label = said.find("Different:");
  if (label == std::string::npos) return "";
  const size_t open = said.find_first_not_of(" \t", label + 10);
  // A list in parentheses may run over several lines, so it is read up to the closing one; a lone
  // address ends with its line.
  const size_t from = said[open] == '(' ? open + 1 : open;
  const size_t to = said[open] == '(' ? said.find(')', from) : said.find('\n', from);
  std::string list;
  for (const char c : said.substr(from, to - from))
    if (c != ' ' && c != '\t' && c != '\n') list += c;
  std::vector<AddressRange> runs;
  // "0x10,0xfa0-0xfa2" is cut at the comma; an item without a dash is a run of one address. stoi
  // accepts the 0x prefix in base 16.
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(at, end - at);
    const size_t dash = item.find('-');
    const int32_t first = std::stoi(item.substr(0, dash), nullptr, 16);
    const int32_t last =
        dash == std::string::npos ? first : std::stoi(item.substr(dash + 1), nullptr, 16);
    // With 0210-0210 stored, an item starting at 0211 extends that run instead of opening another.
    // This relies on the addresses ascending.
    if (!runs.empty() && runs.back().end + 1 == first) {
      runs.back().end = last;
    } else {
      runs.push_back({first, last});
    }
    at = end + 1;
  }
  std::string text;
  for (const AddressRange& run : runs)
    text += (text.empty() ? "" : " ") + RANGETEXT(run);
  return text;
}

// Our --diff's runs, in the same words.
std::string ourRuns(const std::string& said) {
  std::string runs;
  // The label is nine characters long, and so is a run such as 0FA0-0FA2, hence both nines. This
  // holds for four-digit addresses, which these images keep to.
  for (size_t at = said.find("Run      "); at != std::string::npos;
       at = said.find("Run      ", at + 1))
    runs += (runs.empty() ? "" : " ") + said.substr(at + 9, 9);
  return runs;
}

// Every run of bytes that differ, as srec_cmp -v lists them, for pairs that differ in several
// runs across the parts they share.
TEST(DifferencesAsSrecCmpSeesThem, EveryRunOfDifferingBytesAlike) {
  TempDir dir;
  const std::vector<Source> image = {{0x0200, randomBytes(3, 300)}, {0xE000, randomBytes(4, 400)}};
  // The second case should give 0210-0212, 0264 and 032B, the last byte of its part. In the third,
  // offsets 200 and 202 stay two runs because E0C9 between them is equal.
  const struct {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> changes;  // part, offset
  } cases[] = {
      {"one byte", {{0, 16}}},
      {"runs in one part", {{0, 16}, {0, 17}, {0, 18}, {0, 100}, {0, 299}}},
      {"runs in both parts", {{0, 0}, {1, 7}, {1, 8}, {1, 200}, {1, 202}, {1, 399}}},
  };
  const std::string a = dir.file("a.ihex");
  runPeer(Args{"srec_cat"} + sourceArguments(dir, image) + Args{"-o", a, "-intel"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that changes do not add up; a second XOR with the same value
    // would undo the first.
    std::vector<Source> changed = image;
    for (const auto& [part, offset] : c.changes)
      changed[static_cast<size_t>(part)].bytes[static_cast<size_t>(offset)] ^= 0x5A;
    const std::string b = dir.file("b.srec");
    runPeer(Args{"srec_cat"} + sourceArguments(dir, changed) + Args{"-o", b, "-motorola"});
    const test::ProcessResult theirs =
        test::runProcess({"srec_cmp", a, "-intel", b, "-motorola", "-v"});
    const test::ProcessResult ours = test::runProcess({test::cliPath(), "--diff", a, b});
    // Both run lists are empty when nothing is found, and would then compare equal; the two status
    // checks rule out that both programs simply saw no difference.
    EXPECT_EQ(ours.status, 1);
    EXPECT_NE(theirs.status, 0);
    EXPECT_EQ(ourRuns(ours.out), srecCmpRuns(theirs.out + theirs.err)) << theirs.out;
  }
}

}  // namespace
}  // namespace zanthery
