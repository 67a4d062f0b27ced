// --info, --diff and a conversion make their image in one prepare step: for the same inputs and
// steps they agree on the image's parts, bytes and execution address and on what each read
// noted, an image the steps leave empty included.
#include "clitest.h"
#include "convert.h"
#include "image.h"
#include "recordinghost.h"
#include "steptext.h"

namespace zanthery {
namespace {

using test::RecordingHost;
using test::runCli;
using test::TempDir;
using test::writeFile;

struct AgreeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // name in the directory, contents
  std::vector<std::string> options;                        // before the inputs
  std::vector<std::string> inputs;                         // names in the directory, @HEX kept
  std::string_view format;                                 // each input's, as --from names it
  bool written;                                            // the conversion writes the image
};

// The image's parts with their bytes and its execution address, as "0300-0301 0102; exec 0300".
std::string shown(const Image& image) {
  std::string text;
  for (const AddressRange& part : image.parts) {
    text += RANGETEXT(part) + " ";
    for (int32_t at = part.start; at <= part.end; ++at)
      text += INTTOHEX(image.bytes[static_cast<size_t>(at)], 2);
    text += "; ";
  }
  return text + (image.exec.present ? "exec " + INTTOHEX(image.exec.address, 4) : "no exec");
}

std::string shown(const std::vector<InputRead>& reads) {
  std::string text;
  for (const InputRead& read : reads) {
    text += std::string(read.format->key) + " " + std::to_string(read.notes.skipped.others) +
            " skipped" + (read.notes.unread.place.known ? ", text unread" : "") + "; ";
  }
  return text;
}

TEST(PrepareStep, InfoDiffAndConversionAgreeOnTheImage) {
  const AgreeCase cases[] = {
      {"RecordsMovedWithTheirExecAddress",
       {{"in.ihex", ":020300000102F8\n:0400000500000300F4\n:00000001FF\nmore text\n"}},
       {"--offset", "+100"},
       {"in.ihex"},
       "ihex",
       true},
      {"DigitsWithOthersSkippedAtTheStart",
       {{"in.hex", "A9 zz 00\n60\n"}},
       {"-s", "C000", "--exec", "C000"},
       {"in.hex"},
       "hex",
       true},
      {"MergedAtTheirAddressesAndFilled",
       {{"a.bin", "\x01\x02"}, {"b.bin", "\x03"}},
       {"-m", "--fill", "FF"},
       {"a.bin@1000", "b.bin@1004"},
       "bin",
       true},
      {"ExecDropped",
       {{"in.ihex", ":020300000102F8\n:0400000500000300F4\n:00000001FF\n"}},
       {"--no-exec", "--crop", "0301-0301"},
       {"in.ihex"},
       "ihex",
       true},
      {"LeftEmptyByTheSteps", {{"in.bin", ""}}, {"--join"}, {"in.bin"}, "bin", false},
  };
  for (const AgreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, contents] : c.files)
      writeFile(dir.file(name), contents);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--from", std::string(c.format)});
    for (const std::string& input : c.inputs)
      args.push_back(dir.file(input));
    args.push_back(dir.file("out.srec"));

    // The conversion, as the command line asks for it.
    test::resetEngine();
    cli::Options options = cli::parseOptions(args);
    options.steps = cli::checkUsage(options);
    const std::vector<cli::Input> inputs = cli::placedInputs(cli::inputFiles(options));
    RecordingHost host;
    host.loadName = inputs.front().path;
    host.startAddress =
        inputs.front().start ? INTTOHEX(*inputs.front().start, 4) : cli::startText(options);
    host.input = c.format;
    host.output = "srec";
    host.chooseSaveName(dir.file("out.srec"));
    const RunOutcome converted = RUNCONVERSION(host, cli::stepsFor(options, inputs));
    EXPECT_EQ(converted.converted(), c.written);
    ASSERT_TRUE(converted.image);

    // The image --info describes and --diff compares, each input as --info reads it.
    test::resetEngine();
    std::vector<std::string> infoArgs = args;
    infoArgs.pop_back();
    infoArgs.insert(infoArgs.begin(), "--info");
    cli::Options info = cli::parseOptions(infoArgs);
    info.steps = cli::checkUsage(info);
    test::ScriptedConsole console(false, {});
    const Prepared described = cli::prepareInputs(info, inputs, console, EmptyImage::Goes);
    CLOSEINPUT();
    ASSERT_TRUE(described.ready());
    EXPECT_EQ(shown(*described.image), shown(*converted.image));
    EXPECT_EQ(shown(described.inputs), shown(converted.inputs));

    // And what --info prints of it, through the command line: the same total and part count.
    const ImageInfo expected = DESCRIBEIMAGE(*converted.image);
    const test::Outcome printed = runCli(infoArgs);
    EXPECT_EQ(printed.status, 0);
    const std::string parts =
        COUNTTEXT(static_cast<int64_t>(expected.parts.size()), "part", "parts");
    const std::string total =
        expected.filled == 0
            ? "Total    no data" + (expected.parts.empty() ? "" : " in " + parts)
            : "Total    " + COUNTTEXT(expected.total, "byte", "bytes") + " in " + parts;
    EXPECT_NE(printed.out.find(total + (expected.filled == 0 ? "\n" : ", ")), std::string::npos)
        << printed.out;
    // --diff of the inputs with themselves, read and shaped as a conversion would: the same.
    if (c.inputs.size() == 1) {
      std::vector<std::string> diffArgs = c.options;
      diffArgs.insert(diffArgs.begin(), "--diff");
      diffArgs.insert(diffArgs.end(), {"--from", std::string(c.format), dir.file(c.inputs[0]),
                                       dir.file(c.inputs[0])});
      EXPECT_EQ(runCli(diffArgs).status, 0);
    }
  }
}

}  // namespace
}  // namespace zanthery
