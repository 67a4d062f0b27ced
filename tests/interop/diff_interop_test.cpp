// --diff against srec_cmp: the same pairs of files are the same, or differ, for both.
#include "enginetest.h"
#include "peers.h"

namespace zanthery {
namespace {

using test::Args;
using test::operator+;
using test::randomBytes;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

TEST(DifferencesAsSrecCmpSeesThem, SameOrDifferentAlike) {
  TempDir dir;
  const std::vector<Source> image = {{0x0200, randomBytes(1, 300)}, {0xE000, randomBytes(2, 40)}};
  std::vector<Source> changed = image;
  changed[1].bytes[7] ^= 1;
  const std::vector<Source> fewer = {image[0]};
  const auto file = [&dir](const std::vector<Source>& parts, const std::string& name,
                           const char* format) {
    runPeer(Args{"srec_cat"} + sourceArguments(dir, parts) + Args{"-o", dir.file(name), format});
    return Args{dir.file(name), format};
  };
  const Args ihex = file(image, "image.ihex", "-intel");
  const Args srec = file(image, "image.srec", "-motorola");
  const Args other = file(changed, "changed.ihex", "-intel");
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

}  // namespace
}  // namespace zanthery
