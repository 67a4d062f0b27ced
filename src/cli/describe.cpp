/*
 * Reads one image, or two in turn, through the prepare step a conversion uses, and prints what it
 * holds or how the two differ. Both entry points fill a Described through readShaped, which leaves
 * the formats, the step lines and the shaped image in it or beside it. A description then cuts the
 * image into parts and chips and hands the lot to the text or the JSON writer, while a comparison
 * keeps just the two images and their names. The pieces are views, so the image and the chip bytes
 * have to stay alive and unchanged until the output is made. An IoError ends in a message and in
 * the exit status of the entry point that was called.
 */
#include "describe.h"

#include <algorithm>

#include "convert.h"
#include "image.h"
#include "imagefiles.h"
#include "numbertext.h"
#include "steptext.h"
#include "terminal.h"

namespace zanthery::cli {

namespace {

// Addresses and 16-bit sums both go through here, so they take the same four columns in the
// tables.
std::string hex4(int32_t value) {
  return INTTOHEX(value, 4);
}

std::string bytesText(int32_t count) {
  return COUNTTEXT(count, "byte", "bytes");
}

// The width is compared before the subtraction because size_t would wrap for a longer text. "12"
// to width 4 gains two blanks; a text of 4 or more characters comes back whole.
std::string padLeft(std::string text, size_t width) {
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

// resize would cut a text longer than the width, so the larger of the two sizes is taken: "empty"
// to 6 gains one blank, and an eight-character text stays whole.
std::string padRight(std::string text, size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The legend that infoText prints spells these same marks, so the two change together.
char mapMark(BlockFill fill) {
  return fill == BlockFill::Full ? '#' : fill == BlockFill::Partial ? '+' : '.';
}

// The marks stand in address order, one for each block of 1 KiB: the mark at index 4 is for
// 1000-13FF.
std::string mapText(const ImageInfo& info) {
  std::string map;
  for (int32_t block = 0; block < MAPBLOCKS; ++block)
    map += mapMark(info.fill(block));
  return map;
}

// A part or chip as a binary file of it would hold its bytes.
struct Piece {
  // Counted from 1, as describePieces numbers parts and chips.
  int32_t number;
  AddressRange range;  // in the image
  // A view and no copy: a part looks into the image's own bytes, a chip into Described::chipBytes.
  std::span<const uint8_t> bytes;
  // The MD5 and SHA-1 in it are filled only with --hashes; pieceOf otherwise sets the size and
  // CRC-32 alone.
  FileHashes hashes;
};

// What --info read and did before it describes the image: each input's format, the lines of the
// merge and the steps, what the last read noted of a tape or a cartridge, the execution address
// the image holds, and what a binary file of each part and chip would hold.
struct Described {
  // The caller sets these before readShaped, which takes the files to read from here.
  std::vector<Input> inputs;
  std::vector<const Format*> formats;  // of each input
  // Moved out of the Prepared by readShaped, in the order the run made them.
  std::vector<std::string> steps;
  int32_t tapeId = 0;
  TCARTRIDGEHEADER cartridge;
  TEXECADDRESS exec;
  std::vector<Piece> parts;
  std::vector<Piece> chips;
  std::vector<std::vector<uint8_t>> chipBytes;  // what `chips` look at
  // Tells the writers whether the pieces carry an MD5 and SHA-1, so that they need no Options.
  bool hashes = false;
};

// A CRC of 80000000 or more becomes a negative int32_t with the same 32 bits, so the digits are
// right only while INTTOHEX writes a negative value by its bits.
std::string crcText(uint32_t crc) {
  return INTTOHEX(static_cast<int32_t>(crc), 8);
}

// The heading and the rows use the same widths, 4, 5, 6 and 7 with two blanks between some of
// them; a column changed in one has to change in the other.
std::string pieceRows(std::string_view what, const std::vector<Piece>& pieces) {
  std::string text = padLeft(std::string(what), 4) + "  " + padRight("Start", 5) + "  " +
                     padRight("End", 6) + padLeft("Length", 7) + "  CRC-32    Sum16\n";
  for (const Piece& piece : pieces) {
    // An empty part, as a data record of no bytes leaves one, ends nowhere.
    const std::string end = piece.range.length() > 0 ? hex4(piece.range.end) : "empty";
    // The length is that of the bytes and not of the range: a mirrored chip holds more bytes than
    // its window has addresses.
    text += padLeft(std::to_string(piece.number), 4) + "  " + padRight(hex4(piece.range.start), 5) +
            "  " + padRight(end, 6) + padLeft(std::to_string(piece.bytes.size()), 7) + "  " +
            crcText(piece.hashes.crc32) + "  " + hex4(SUM16OF(piece.bytes)) + "\n";
  }
  return text;
}

// No pieces give an empty text, which lets infoText add the chips' lines without asking whether
// there are any.
std::string hashLines(std::string_view what, const std::vector<Piece>& pieces) {
  std::string text;
  for (const Piece& piece : pieces) {
    text += "Hashes   " +
            HASHESTEXT(std::string(what) + " " + std::to_string(piece.number), piece.hashes) + "\n";
  }
  return text;
}

// The label of each single line fills nine columns, "Gap" with six blanks and "Overlap" with two,
// so that the values start in one column. There must be at least one format, as front() is read.
std::string infoText(const Described& described, const ImageInfo& info) {
  std::string text;
  for (size_t i = 0; i < described.formats.size(); ++i) {
    const Format& format = *described.formats[i];
    // The name is added just where several inputs were merged, since one input's line needs
    // nothing to tell it from another's.
    text += "Format   " + std::string(format.key) + ", " + std::string(format.longName) +
            (described.inputs.size() > 1 ? ", " + described.inputs[i].given : "") + "\n";
  }
  if (described.formats.front()->carriesTapeId) {
    text += "Tape ID  " + INTTOHEX(described.tapeId, 2) + "\n";
  }
  const TCARTRIDGEHEADER& cartridge = described.cartridge;
  if (cartridge.present) {
    text += "Header   hardware type " + std::to_string(cartridge.hardware) + ", EXROM " +
            std::to_string(cartridge.exrom) + ", GAME " + std::to_string(cartridge.game) +
            ", name \"" + cartridge.name + "\"\n";
  }
  for (const std::string& step : described.steps)
    text += "Step     " + step + "\n";
  if (described.exec.present) {
    text += "Exec     " + hex4(described.exec.address) + ", " + described.exec.source + "\n";
  }
  text += pieceRows("Part", described.parts);
  if (!described.chips.empty()) text += pieceRows("Chip", described.chips);
  if (described.hashes)
    text += hashLines("part", described.parts) + hashLines("chip", described.chips);
  for (const AddressRange& gap : info.gaps) {
    text += "Gap      " + RANGETEXT(gap) + ", " + bytesText(gap.length()) + "\n";
  }
  for (const Overlap& overlap : info.overlaps) {
    text += "Overlap  " + RANGETEXT(overlap.range) + ", " + bytesText(overlap.range.length()) +
            ", parts " + std::to_string(overlap.first) + " and " + std::to_string(overlap.second) +
            "\n";
  }
  const std::string parts = COUNTTEXT(static_cast<int64_t>(info.parts.size()), "part", "parts");
  // Parts without a single byte are told apart from no parts at all: the first case reads "no data
  // in 1 part", the second "no data".
  text += info.filled == 0 ? "Total    no data" + (info.parts.empty() ? "" : " in " + parts) + "\n"
                           : "Total    " + bytesText(info.total) + " in " + parts + ", " +
                                 COUNTTEXT(info.filled, "address", "addresses") + " filled\n";
  text += "Map      0000-FFFF, 1 KiB a mark: # full, + partly filled, . empty\n";
  return text + "         " + mapText(info) + "\n";
}

// The length of the UTF-8 sequence that `text` starts with; 0 where it starts with a byte that
// begins none, or with a sequence cut short, too long for its character, or a surrogate.
size_t utf8Length(std::string_view text) {
  // The text must not be empty, as its first byte is read at once; both callers ask only while
  // bytes are left. The cast keeps bytes from 80 up from turning negative where char is signed.
  const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could begin only two-byte forms of characters that fit in
  // one byte, and F5 and above because they would pass 10FFFF.
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  // Checked before the loop, so that a sequence cut off at the end of the text is never read past
  // it.
  if (length == 0 || text.size() < length) return 0;
  for (size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = byte(1);
  // The second byte alone decides these: E0 9F BF would spell 07FF, which fits in two bytes, ED A0
  // 80 is the surrogate D800, and F4 90 80 80 would be 110000.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// An empty text counts as UTF-8. jsonName uses the answer to decide whether a name's bytes have to
// be given as well.
bool isUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8Length(text.substr(at));
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A JSON string, valid UTF-8 whatever the text: a byte that is not part of a UTF-8 character
// is shown as U+FFFD.
std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    const size_t length = utf8Length(text.substr(at));
    // Just the one byte is passed over, so a good character right after it survives: the bytes C3
    // 41 give U+FFFD and then A.
    if (length == 0) {
      quoted += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // JSON allows no raw control character in a string; a tab, 9, is written as the four digits
      // 0009 after the escape.
      quoted += "\\u00" + INTTOHEX(static_cast<unsigned char>(c), 2);
    } else {
      quoted.append(text.substr(at, length));
    }
    at += length;
  }
  return quoted + "\"";
}

// A range's fields: "start": 1024, "startHex": "0400", ...
// An empty range, as an empty part is, has no end.
std::string jsonRange(int32_t start, int32_t end, int32_t length) {
  // The length decides and the end is not looked at, as an empty range has no last address. The
  // end is included: start 1024 with length 16 ends at 1039. The fields come without braces, so
  // that a caller can add its own beside them.
  const bool empty = length <= 0;
  return "\"start\": " + std::to_string(start) + ", \"startHex\": " + jsonString(hex4(start)) +
         ", \"end\": " + (empty ? "null" : std::to_string(end)) +
         ", \"endHex\": " + (empty ? "null" : jsonString(hex4(end))) +
         ", \"length\": " + std::to_string(std::max(length, 0));
}

template <class Item, class Show>
std::string jsonList(const std::vector<Item>& items, Show&& show) {
  // `show` gives an item's fields without braces. A comma follows each item but the last, since
  // JSON takes none before the closing bracket.
  if (items.empty()) return "[]";
  std::string list = "[\n";
  for (size_t i = 0; i < items.size(); ++i)
    list += "    {" + show(items[i]) + (i + 1 < items.size() ? "},\n" : "}\n");
  return list + "  ]";
}

// A name as JSON takes it, and where it is not UTF-8 also its bytes after `between`, so that a
// script can find the file.
std::string jsonName(std::string_view key, const std::string& name,
                     std::string_view between = ", ") {
  std::string json = "\"" + std::string(key) + "\": " + jsonString(name);
  // jsonString replaces bad bytes and so loses them; the hex keeps them. A name of the bytes 61 80
  // gives "6180" here.
  if (!isUtf8(name)) {
    std::string bytes;
    for (const char c : name)
      bytes += INTTOHEX(static_cast<unsigned char>(c), 2);
    json += std::string(between) + "\"" + std::string(key) + "Hex\": " + jsonString(bytes);
  }
  return json;
}

// The input and format at the top are the first input's, and the list of all inputs appears only
// where there are several. Steps, tape ID, cartridge, execution address and chips are left out
// where there are none, while parts, gaps, overlaps, map and blocks are written even when empty.
std::string infoJson(const Described& described, const ImageInfo& info) {
  const Format& format = *described.formats.front();
  std::string json = "{\n  " + jsonName("input", described.inputs.front().given, ",\n  ") + ",\n";
  json += "  \"format\": " + jsonString(format.key) + ",\n";
  if (described.inputs.size() > 1) {
    json += "  \"inputs\": [";
    for (size_t i = 0; i < described.inputs.size(); ++i) {
      json += std::string(i > 0 ? ", " : "") + "{" + jsonName("input", described.inputs[i].given) +
              ", \"format\": " + jsonString(described.formats[i]->key) + "}";
    }
    json += "],\n";
  }
  if (!described.steps.empty()) {
    json += "  \"steps\": [";
    for (size_t i = 0; i < described.steps.size(); ++i)
      json += std::string(i > 0 ? ", " : "") + jsonString(described.steps[i]);
    json += "],\n";
  }
  if (format.carriesTapeId) json += "  \"tapeId\": " + std::to_string(described.tapeId) + ",\n";
  const TCARTRIDGEHEADER& cartridge = described.cartridge;
  if (cartridge.present) {
    json += "  \"cartridge\": {\"hardwareType\": " + std::to_string(cartridge.hardware) +
            ", \"exrom\": " + std::to_string(cartridge.exrom) +
            ", \"game\": " + std::to_string(cartridge.game) +
            ", \"name\": " + jsonString(cartridge.name) + "},\n";
  }
  const TEXECADDRESS& exec = described.exec;
  if (exec.present) {
    json += "  \"exec\": {\"address\": " + std::to_string(exec.address) +
            ", \"addressHex\": " + jsonString(hex4(exec.address)) +
            ", \"source\": " + jsonString(exec.source) + "},\n";
  }
  // Parts and chips share this, so a script reads the same fields in both lists.
  const auto piece = [&described](const Piece& shown) {
    std::string fields =
        "\"number\": " + std::to_string(shown.number) + ", " +
        jsonRange(shown.range.start, shown.range.end, static_cast<int32_t>(shown.bytes.size())) +
        ", \"crc32\": " + std::to_string(shown.hashes.crc32) +
        ", \"crc32Hex\": " + jsonString(crcText(shown.hashes.crc32)) +
        ", \"sum16\": " + std::to_string(SUM16OF(shown.bytes)) +
        ", \"sum16Hex\": " + jsonString(hex4(SUM16OF(shown.bytes)));
    if (described.hashes) {
      fields += ", \"md5\": " + jsonString(DIGESTTEXT(shown.hashes.md5)) +
                ", \"sha1\": " + jsonString(DIGESTTEXT(shown.hashes.sha1));
    }
    return fields;
  };
  json += "  \"parts\": " + jsonList(described.parts, piece);
  // From here on a field brings the comma before it, because "chips" may be missing; the fields
  // above "parts" end with theirs.
  if (!described.chips.empty()) json += ",\n  \"chips\": " + jsonList(described.chips, piece);
  json += ",\n  \"gaps\": " + jsonList(info.gaps, [](const AddressRange& gap) {
            return jsonRange(gap.start, gap.end, gap.length());
          });
  json += ",\n  \"overlaps\": " + jsonList(info.overlaps, [](const Overlap& overlap) {
            return "\"parts\": [" + std::to_string(overlap.first) + ", " +
                   std::to_string(overlap.second) + "], " +
                   jsonRange(overlap.range.start, overlap.range.end, overlap.range.length());
          });
  json += ",\n  \"total\": " + std::to_string(info.total) +
          ",\n  \"filled\": " + std::to_string(info.filled) +
          ",\n  \"map\": " + jsonString(mapText(info)) + ",\n  \"blocks\": [";
  // The map gives just full, partly filled or empty; these numbers say how much of each block is
  // filled.
  for (int32_t block = 0; block < MAPBLOCKS; ++block) {
    json += (block > 0 ? ", " : "") + std::to_string(info.blockFilled[static_cast<size_t>(block)]);
  }
  return json + "]\n}\n";
}

// The inputs read as a conversion reads them, merged and shaped by the steps asked for. False,
// with the reason on standard error, where one fails; an IoError passes on.
bool readShaped(const Options& options, Described& described, std::shared_ptr<const Image>& image,
                Console& console) {
  Prepared prepared = prepareInputs(options, described.inputs, console, EmptyImage::Goes);
  // prepareInputs leaves the last input open. What is used below is held in `prepared`, so the
  // input can be closed before the result is looked at.
  CLOSEINPUT();
  // Thrown on, so that a file that did not open ends in the callers' handler like a failure while
  // reading.
  if (prepared.notOpened) throw *prepared.notOpened;
  if (prepared.stop == RunStop::NotMerged)
    console.err(diagnostic("not merged: " + prepared.reason));
  if (prepared.stop == RunStop::NotShaped)
    console.err(diagnostic("not shaped: " + prepared.reason));
  // Up to here `described` holds nothing but its inputs, so after false its formats are empty and
  // the writers must not be called.
  if (!prepared.ready()) return false;
  for (const InputRead& read : prepared.inputs)
    described.formats.push_back(read.format);
  described.steps = std::move(prepared.stepLines);
  // With several inputs, the tape ID and the cartridge are those of the last one read.
  described.tapeId = prepared.inputs.back().tapeId;
  described.cartridge = prepared.inputs.back().notes.cartridge;
  described.exec = prepared.image->exec;
  image = prepared.image;
  return true;
}

// The CRC-32 of a piece is always shown; its MD5 and SHA-1 only with --hashes.
Piece pieceOf(int32_t number, const AddressRange& range, std::span<const uint8_t> bytes,
              bool hashes) {
  Piece piece{number, range, bytes, {}};
  if (hashes) {
    piece.hashes = HASHESOF(bytes);
  } else {
    piece.hashes.size = static_cast<int64_t>(bytes.size());
    piece.hashes.crc32 = CRC32(bytes);
  }
  return piece;
}

// Each part's bytes, and each chip's as --chip would write it, from the fill's byte or FF where
// the image holds none.
void describePieces(const Options& options, const Image& image, Described& described) {
  described.hashes = options.hashes;
  int32_t number = 0;
  for (const AddressRange& part : image.parts) {
    // An empty part gets length 0 and a view from the start of the image, so its own start address
    // is not used to form a pointer.
    const int32_t length = std::max(part.length(), 0);
    described.parts.push_back(
        pieceOf(++number, part,
                {image.bytes.data() + (length > 0 ? part.start : 0), static_cast<size_t>(length)},
                options.hashes));
  }
  const Chips& chips = options.steps.chips;
  if (chips.size == 0) return;
  // Of several fills the first one's byte is taken.
  const uint8_t fill =
      options.steps.image.fill.empty() ? 0xFF : options.steps.image.fill.front().byte;
  const std::vector<AddressRange> windows = CHIPWINDOWS(image, chips.size);
  for (const AddressRange& window : windows) {
    // The chip is built in the shared BUFFER, which the next round overwrites, so its bytes are
    // copied out first. BUFFEREND is the index of the last byte, hence the 1 added: 8191 gives
    // 8192 bytes.
    PUTCHIP(image, window, fill, chips.mirror);
    described.chipBytes.emplace_back(BUFFER.begin(), BUFFER.begin() + BUFFERPARTS[1].BUFFEREND + 1);
  }
  // A second loop, so that the views are made once chipBytes has stopped growing. Window and bytes
  // belong together by their index.
  for (size_t i = 0; i < windows.size(); ++i)
    described.chips.push_back(
        pieceOf(static_cast<int32_t>(i + 1), windows[i], described.chipBytes[i], options.hashes));
}

std::string differenceText(const std::string& a, const std::string& b, const Image& imageA,
                           const Image& imageB, const ImageDifference& difference) {
  // Equal images get this one line, without the A and B lines that the text below refers to.
  if (difference.same()) return a + " and " + b + " hold the same image\n";
  std::string text = "A        " + a + "\nB        " + b + "\n";
  for (const AddressRange& range : difference.onlyA)
    text += "Only A   " + RANGETEXT(range) + ", " + bytesText(range.length()) + "\n";
  for (const AddressRange& range : difference.onlyB)
    text += "Only B   " + RANGETEXT(range) + ", " + bytesText(range.length()) + "\n";
  // Each run of differing bytes under its range's line; a range of very many lists the first
  // DIFFRUNSSHOWN and counts the rest, which --json lists.
  constexpr size_t DIFFRUNSSHOWN = 64;
  for (const ByteDifference& bytes : difference.bytes) {
    text += "Differ   " + RANGETEXT(bytes.range) + ", " + std::to_string(bytes.count) + " of " +
            bytesText(bytes.range.length()) + ", first at " + hex4(bytes.first) + ": " +
            INTTOHEX(bytes.a, 2) + " in A, " + INTTOHEX(bytes.b, 2) + " in B\n";
    for (size_t i = 0; i < bytes.runs.size() && i < DIFFRUNSSHOWN; ++i) {
      const DifferingRun& run = bytes.runs[i];
      text += "Run      " + RANGETEXT(run.range) + ", " + bytesText(run.range.length()) +
              ", first " + INTTOHEX(run.a, 2) + " in A, " + INTTOHEX(run.b, 2) + " in B\n";
    }
    // With 100 runs the first 64 are listed and this line tells of 36 more.
    if (bytes.runs.size() > DIFFRUNSSHOWN) {
      text += "Run      " +
              COUNTTEXT(static_cast<int64_t>(bytes.runs.size() - DIFFRUNSSHOWN), "run", "runs") +
              " more in " + RANGETEXT(bytes.range) + "\n";
    }
  }
  if (difference.execDiffers) {
    text +=
        "Exec     " + hex4(imageA.exec.address) + " in A, " + hex4(imageB.exec.address) + " in B\n";
  }
  return text;
}

// The runs of differing bytes of a range, all of them, on one line.
std::string jsonRuns(const std::vector<DifferingRun>& runs) {
  // Not cut off at a number of runs as the text is, so a script gets the whole list.
  std::string json = "[";
  for (size_t i = 0; i < runs.size(); ++i) {
    json += std::string(i > 0 ? ", " : "") + "{" +
            jsonRange(runs[i].range.start, runs[i].range.end, runs[i].range.length()) +
            ", \"a\": " + std::to_string(runs[i].a) + ", \"b\": " + std::to_string(runs[i].b) + "}";
  }
  return json + "]";
}

// null keeps an image that names no address apart from one that names 0.
std::string jsonExec(const TEXECADDRESS& exec) {
  return exec.present ? std::to_string(exec.address) : "null";
}

// In each entry of "differ", a and b are the bytes at "first", not totals over the range;
// "differing" is the count.
std::string differenceJson(const std::string& a, const std::string& b, const Image& imageA,
                           const Image& imageB, const ImageDifference& difference) {
  const auto range = [](const AddressRange& only) {
    return jsonRange(only.start, only.end, only.length());
  };
  std::string json = "{\n  " + jsonName("a", a, ",\n  ") + ",\n  " + jsonName("b", b, ",\n  ") +
                     ",\n  \"same\": " + (difference.same() ? "true" : "false") + ",\n";
  json += "  \"onlyA\": " + jsonList(difference.onlyA, range);
  json += ",\n  \"onlyB\": " + jsonList(difference.onlyB, range);
  json += ",\n  \"differ\": " + jsonList(difference.bytes, [](const ByteDifference& bytes) {
            return jsonRange(bytes.range.start, bytes.range.end, bytes.range.length()) +
                   ", \"differing\": " + std::to_string(bytes.count) +
                   ", \"first\": " + std::to_string(bytes.first) +
                   ", \"firstHex\": " + jsonString(hex4(bytes.first)) +
                   ", \"a\": " + std::to_string(bytes.a) + ", \"b\": " + std::to_string(bytes.b) +
                   ", \"runs\": " + jsonRuns(bytes.runs);
          });
  return json + ",\n  \"execA\": " + jsonExec(imageA.exec) +
         ",\n  \"execB\": " + jsonExec(imageB.exec) + "\n}\n";
}

}  // namespace

int describe(const Options& options, Console& console) {
  Described described;
  described.inputs = placedInputs(inputFiles(options));
  std::shared_ptr<const Image> image;
  try {
    if (!readShaped(options, described, image, console)) return 1;
  } catch (const IoError& error) {
    // An exception out of prepareInputs passes by the close in readShaped, so the input is closed
    // here.
    CLOSEINPUT();
    console.err(diagnostic(ioErrorText(error)));
    return 1;
  }
  // The views made here look into *image, which the shared pointer keeps alive until the output is
  // done.
  describePieces(options, *image, described);
  const ImageInfo info = DESCRIBEIMAGE(*image);
  if (options.json) {
    console.outJson(infoJson(described, info));
  } else {
    console.out(infoText(described, info));
  }
  return 0;
}

int compare(const Options& options, Console& console) {
  std::shared_ptr<const Image> images[2];
  std::string names[2];
  for (size_t i = 0; i < 2; ++i) {
    // One for each image and gone after its round: a comparison needs just the image and the name
    // it was given.
    Described described;
    described.inputs = {placedInput(options.files[i])};
    names[i] = described.inputs.front().given;
    try {
      // 2 and not 1, since 1 says that the images differ. Where A fails, B is not read.
      if (!readShaped(options, described, images[i], console)) return 2;
    } catch (const IoError& error) {
      CLOSEINPUT();
      console.err(diagnostic(ioErrorText(error)));
      return 2;
    }
  }
  const ImageDifference difference = DIFFIMAGES(*images[0], *images[1]);
  if (options.json) {
    console.outJson(differenceJson(names[0], names[1], *images[0], *images[1], difference));
  } else {
    console.out(differenceText(names[0], names[1], *images[0], *images[1], difference));
  }
  return difference.same() ? 0 : 1;
}

}  // namespace zanthery::cli
