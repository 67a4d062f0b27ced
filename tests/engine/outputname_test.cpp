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

// A name typed checks the format its extension names; `.hex` keeps Intel HEX checked.
TEST(OutputName, ChecksTheFormatItsExtensionNames) {
  const struct {
    const char* name;
    std::string_view checked;
    std::string_view checks;  // empty for none
    bool kept;                // the checked format stays, though the extension names another
  } cases[] = {
      {"ov.ihex", "bin", "ihex", false},   {"PROG.BIN", "ihex", "bin", false},
      {"low.s19", "bin", "srec", false},   {"intel.hex", "ihex", "ihex", true},
      {"INTEL.HEX", "ihex", "ihex", true}, {"plain.hex", "bin", "hex", false},
      {"a.b.q", "hex", "", false},         {"noextension", "srec", "", false},
      {"dir.ihex/out", "bin", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Format* format = FORMATFOROUTPUT(c.name, FORMAT(c.checked));
    EXPECT_EQ(format ? format->key : std::string_view(), c.checks);
    EXPECT_EQ(KEPTFOROUTPUT(c.name, FORMAT(c.checked)), c.kept);
  }
}

// A click on a format puts its extension in place of the name's, unless the name has none or
// already names that format.
TEST(OutputName, TakesTheExtensionOfAFormatClicked) {
  const struct {
    const char* name;
    std::string_view format;
    std::string renamed;
  } cases[] = {
      {"ov.ihex", "bin", "ov.bin"},       {"/d/low.srec", "kim", "/d/low.tap"},
      {"x.bin", "ihex", "x.ihex"},        {"a.b.q", "mos", "a.b.pap"},
      {"prog.ptp", "mos", "prog.ptp"},    {"prog.S19", "srec", "prog.S19"},
      {"intel.hex", "ihex", "intel.hex"}, {"intel.hex", "hex", "intel.hex"},
      {"intel.hex", "bin", "intel.bin"},  {"noextension", "bin", "noextension"},
      {"prog.bin", "dos33", "prog.bin"},  {"dir.v2/noextension", "bin", "dir.v2/noextension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RENAMEDFOROUTPUT(c.name, FORMAT(c.format)), c.renamed);
  }
}

}  // namespace
}  // namespace zanthery
