// Intel HEX and S-records between zanthery-cli and srec_cat and objcopy: what they write we
// read into the bytes they read from it themselves, and what we write they read back.
#include "enginetest.h"
#include "peers.h"
#include "writerfiles.h"

namespace zanthery {
namespace {

using test::Args;
using test::operator+;
using test::hex;
using test::hexDump;
using test::randomBytes;
using test::readFile;
using test::runPeer;
using test::Source;
using test::sourceArguments;
using test::TempDir;

// The status lines of a zanthery-cli conversion that loads these parts.
std::string reportLines(const std::string& in, const std::string& out,
                        const std::vector<Source>& sources) {
  // Both start addresses here read 0000 wherever the parts lie, since each part reports its own
  // address in the lines that follow.
  std::string text = "Conversion started\nFile to convert : \n" + in +
                     "\nStart address   : 0000\nSave to         : " + out +
                     "\nStart address read  0000\nConversion write started\n";
  size_t total = 0;
  // Parts are numbered from 1 in the order of the list, so the sources have to stand in the order
  // in which the converter loads them.
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    text += "File part " + number + " loaded, startaddress = " + INTTOHEX(sources[i].start, 4) +
            " endaddress = " + INTTOHEX(sources[i].end(), 4) + "\nBytes in part " + number + " " +
            std::to_string(sources[i].bytes.size()) + "\n";
    total += sources[i].bytes.size();
  }
  return text + "Total bytes " + std::to_string(total) + "\nConversion finished to \n" + out + "\n";
}

// Four parts with gaps between them, the last ending at FFFF.
const std::vector<Source> SEVERALPARTS = {{0x0200, randomBytes(1, 300)},
                                          {0x1000, randomBytes(2, 17)},
                                          {0xE000, randomBytes(3, 1000)},
                                          {0xFFC0, randomBytes(4, 64)}};
// The start has to agree with the .data=0x0C00 option of the objcopy cases below, because objcopy
// is handed the bytes alone and learns the address only from that option.
const std::vector<Source> ONEPART = {{0x0C00, randomBytes(5, 700)}};
// Starts at 0000 because objcopy puts raw binary input there when no option moves the section.
const std::vector<Source> ONEPARTAT0000 = {{0x0000, randomBytes(6, 100)}};

enum class Peer { SrecCat, Objcopy };

// One way of making a file with a peer. The sources are only pointed to, so they have to outlive
// the case, as the lists above do.
struct PeerFile {
  const char* name;
  Peer peer;
  bool intel;    // Intel HEX, else S-records
  Args options;  // of the peer's writing
  // An objcopy case needs a list of one part: only the front one is written, while the test looks
  // for every part of the list in the output.
  const std::vector<Source>* sources;
};

// The peer writes the sources into `file`: srec_cat all of them, objcopy the one it is given.
void peerWrites(const PeerFile& c, const TempDir& dir, const std::string& file) {
  if (c.peer == Peer::SrecCat) {
    runPeer(Args{"srec_cat"} + sourceArguments(dir, *c.sources) +
            Args{"-o", file, c.intel ? "-intel" : "-motorola"} + c.options);
    return;
  }
  const std::string binary = dir.file("source.bin");
  // Raw binary carries no address, so the start of the source is lost here and reaches the output
  // only through the options of the case.
  test::writeFile(binary, c.sources->front().bytes);
  runPeer(Args{"objcopy", "-I", "binary", "-O", c.intel ? "ihex" : "srec"} + c.options +
          Args{binary, file});
}

// The peer's own binary of `file`, and the address its first byte belongs at: srec_cat
// places every byte at its address, objcopy begins at the lowest one.
std::pair<std::string, int32_t> peerBinary(const PeerFile& c, const TempDir& dir,
                                           const std::string& file) {
  const std::string binary = dir.file("peer.bin");
  if (c.peer == Peer::SrecCat) {
    // It warns of its own S-records without a start address.
    runPeer({"srec_cat", file, c.intel ? "-intel" : "-motorola", "-o", binary, "-binary"}, true);
    // With base 0 an offset in the binary is the address itself: the part at 0200 begins at byte
    // 512, after fill.
    return {readFile(binary), 0};
  }
  runPeer({"objcopy", "-I", c.intel ? "ihex" : "srec", "-O", "binary", file, binary});
  // Only one part was written, so its start is the lowest address and its bytes begin at offset 0.
  return {readFile(binary), c.sources->front().start};
}

// The peer both writes the file and turns it back into a binary, and our parts are compared with
// slices of that binary instead of with the source bytes. A peer option that moved or changed data
// would therefore show up here too.
TEST(PeerFiles, ReadIntoTheBytesThePeersReadFromThem) {
  const PeerFile cases[] = {
      {"srec_cat -intel", Peer::SrecCat, true, {}, &SEVERALPARTS},
      {"srec_cat -intel -address-length=2",
       Peer::SrecCat,
       true,
       {"-address-length=2"},
       &SEVERALPARTS},
      {"srec_cat -intel -obs=255", Peer::SrecCat, true, {"-obs=255"}, &SEVERALPARTS},
      {"objcopy -O ihex", Peer::Objcopy, true, {}, &ONEPARTAT0000},
      {"objcopy -O ihex at 0C00",
       Peer::Objcopy,
       true,
       {"--change-section-address", ".data=0x0C00"},
       &ONEPART},
      {"srec_cat -motorola", Peer::SrecCat, false, {}, &SEVERALPARTS},
      {"srec_cat -motorola with a start address",
       Peer::SrecCat,
       false,
       {"-execution-start-address=0x0200"},
       &SEVERALPARTS},
      {"objcopy -O srec at 0C00",
       Peer::Objcopy,
       false,
       {"--change-section-address", ".data=0x0C00"},
       &ONEPART},
  };
  for (const PeerFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.file(c.intel ? "peer.ihex" : "peer.srec");
    peerWrites(c, dir, file);
    const auto [binary, base] = peerBinary(c, dir, file);

    // A directory apart from the peer's files, because its whole listing is compared below and may
    // hold nothing but our output.
    TempDir out;
    const std::string chosen = out.file("out.bin");
    // Run without -q, unlike the conversions further down, as the status report on standard output
    // is part of what is checked.
    const test::ProcessResult result = test::runProcess({test::cliPath(), file, chosen});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, reportLines(file, chosen, *c.sources));
    Args names;
    std::string written;
    for (const Source& source : *c.sources) {
      // A single part keeps the chosen name, while several parts each get their four-digit start
      // put before the extension, as in outE000.bin.
      const std::string name =
          c.sources->size() == 1 ? "out.bin" : "out" + INTTOHEX(source.start, 4) + ".bin";
      names.push_back(name);
      written += (written.empty() ? "" : ", ") + out.file(name);
      // The base turns an address into an offset: E000 from srec_cat is 57344 - 0, and 0C00 from
      // objcopy is 3072 - 3072 = 0.
      EXPECT_EQ(readFile(out.file(name)),
                binary.substr(static_cast<size_t>(source.start - base), source.bytes.size()))
          << name;
    }
    // The names were gathered by rising address, which for four-digit hex is alphabetical order as
    // well. An extra file fails this as much as a lacking one.
    EXPECT_EQ(out.names(), names);
    // Several part files are named.
    EXPECT_EQ(result.err, names.size() == 1 ? ""
                                            : "zanthery-cli: wrote " + written +
                                                  ": one file a part; --fill BYTE makes one file "
                                                  "of them\n");
  }
}

// The parts of the image now in the table.
std::vector<Source> partsInUse() {
  std::vector<Source> parts;
  // The table is counted from 1, so BUFFERS_INUSE is itself the index of the last part.
  for (int32_t part = 1; part <= BUFFERS_INUSE; ++part) {
    const TBUFFERPARTS range = BUFFERPARTS[part];
    parts.push_back({range.BUFFERSTART, test::imageBytes(range.BUFFERSTART, range.BUFFEREND)});
  }
  return parts;
}

// Calls the writers directly on random images in the engine, without zanthery-cli. Comparing
// srec_cat's dumps checks bytes and addresses but leaves the writer free in how it divides the
// data into records.
TEST(OurFiles, ReadBackByTheSrecCatToTheSameBytesAtTheSameAddresses) {
  const struct {
    const char* name;
    void (*writer)(const WriterArguments&);
    const char* file;
    const char* format;
  } writers[] = {{"Intel HEX", test::writer("ihex"), "ours.ihex", "-intel"},
                 {"S-records", test::writer("srec"), "ours.srec", "-motorola"}};
  for (const auto& w : writers) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
      // The image, the part table and SAVED are globals, so each pass has to start from a cleared
      // engine.
      test::resetEngine();
      test::makeRandomImage(seed, static_cast<int32_t>(seed * 9), 2000);
      // Taken before the writer runs, so that the expected parts can't depend on anything it does
      // to the table.
      const std::vector<Source> parts = partsInUse();
      TempDir dir;
      // The writer's only argument is the line shape, so the target name has to be set in the
      // engine first.
      SPLITSAVEFILENAME(dir.file(w.file));
      w.writer(test::NOSHAPE);
      // Ends the whole test when nothing was saved, as a dump of the file would then say nothing
      // about its contents.
      ASSERT_TRUE(SAVED);
      EXPECT_EQ(hexDump({dir.file(w.file), w.format}), hexDump(sourceArguments(dir, parts)));
    }
  }
}

TEST(OurFiles, ConvertedFromOnePeerFormatToTheOtherKeepEveryByteInPlace) {
  const struct {
    const char* peerFile;
    const char* peerFormat;
    const char* ourFile;
    const char* ourFormat;
  } cases[] = {{"peer.ihex", "-intel", "ours.srec", "-motorola"},
               {"peer.srec", "-motorola", "ours.ihex", "-intel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ourFile);
    TempDir dir;
    // The same arguments serve twice, as the input of the peer's file and as the expected side of
    // the dump, so both come from the same binaries.
    const Args sources = sourceArguments(dir, SEVERALPARTS);
    const std::string peer = dir.file(c.peerFile);
    runPeer(Args{"srec_cat"} + sources + Args{"-o", peer, c.peerFormat});
    const std::string ours = dir.file(c.ourFile);
    // No option names a format, so the conversion has to follow from the files themselves.
    runPeer({test::cliPath(), "-q", peer, ours});
    EXPECT_EQ(hexDump({ours, c.ourFormat}), hexDump(sources));
  }
}

}  // namespace
}  // namespace zanthery
