// The output name the window proposes beside its input, and how it takes a name the person
// gives: as it is, or with the checked format's extension added.
#include "outputname.h"
#include "enginetest.h"

namespace zanthery {
namespace {

using test::TempDir;

TEST(OutputName, IsProposedBesideTheInputWithTheFormatsExtension) {
  const struct {
    const char* input;
    std::string_view format;
    std::string proposed;
  } cases[] = {
      {"prog.hex", "ihex", "prog.ihex"},
      {"/data/roms/prog.hex", "mos", "/data/roms/prog.pap"},
      {"dir/archive.tar.gz", "bin", "dir/archive.tar.bin"},
      {"noextension", "srec", "noextension.srec"},
      {"a.b\\c.d", "bin", "a.b\\c.bin"},  // "\" is no separator here
      {"prog.bin", "bin", ""},            // never the input itself
      {"./prog.bin", "bin", ""},
      {".hex", "bin", ""},  // nothing before the extension
      {"dir/", "bin", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(PROPOSEDOUTPUT(c.input, FORMAT(c.format)), c.proposed);
  }
}

TEST(OutputName, GivenWithoutAnExtensionTakesTheFormatsUnlessAFileHasIt) {
  TempDir dir;
  test::writeFile(dir.file("there"), "");
  const struct {
    std::string name;
    OutputNaming naming;
  } cases[] = {
      {"", OutputNaming::None},
      {dir.file("out"), OutputNaming::ExtensionAdded},
      {dir.file("out.bin"), OutputNaming::Person},
      {dir.file("there"), OutputNaming::Person},
      {"/dev/null", OutputNaming::Person},
      {dir.file(".hidden"), OutputNaming::ExtensionAdded},
      {"a.b/out", OutputNaming::ExtensionAdded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NAMINGOF(c.name), c.naming);
    EXPECT_EQ(TAKESEXTENSION(c.name), c.naming == OutputNaming::ExtensionAdded);
  }
}

}  // namespace
}  // namespace zanthery
