#include "detect.h"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "detectlines.h"
#include "hextext.h"
#include "numbertext.h"
#include "state.h"

namespace zanthery {

bool HEXPAIRBYTES(std::span<const uint8_t> digits, std::vector<uint8_t>& bytes) {
  // Decoded together, as the readers' fast paths decode a record, into the detector's vector,
  // which keeps its room from one line to the next.
  bytes.resize(digits.size() % 2 != 0 ? 0 : digits.size() / 2);
  return digits.size() % 2 == 0 && DECODEHEXPAIRS(digits.data(), bytes.size(), bytes.data()) >= 0;
}

Likeness Detection::of(const Format& format) const {
  return seen(format).likeness;
}

const Seen& Detection::seen(const Format& format) const {
  return seen_[FORMATS.indexOf(format)];
}

std::vector<const Format*> Detection::marked() const {
  std::vector<const Format*> formats;
  for (const Format& format : FORMATS) {
    if (of(format) == Likeness::Marked) formats.push_back(&format);
  }
  return formats;
}

namespace {

// Each byte's class in the look at a content: a hex digit or a blank, another character, or a
// control byte other than a tab, a line end or a form feed, which a text does not hold.
enum : uint8_t { DIGITORBLANK = 0, OTHER = 1, CONTROL = 3 };
constexpr auto CONTENTCLASS = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    classes[static_cast<size_t>(c)] = blank || digit                        ? DIGITORBLANK
                                      : (c < ' ' && c != '\f') || c == 0x7F ? CONTROL
                                                                            : OTHER;
  }
  return classes;
}();

// The record mark a line that begins with one begins with: ":" of Intel HEX, ";" of papertape,
// "S" and a digit of S-records, "/" and "%" and a hex digit of Tektronix and extended
// Tektronix records (not "//" of a comment), the STX that opens ASCII-hex text.
std::string LINEMARK(std::span<const uint8_t> line) {
  size_t at = 0;
  while (at < line.size() && isDetectBlank(line[at]))
    ++at;
  if (at == line.size()) return {};
  const char c = static_cast<char>(line[at]);
  if (c == ':' || c == ';' || c == '\x02') return std::string(1, c);
  const bool digitAfter = at + 1 < line.size() && HEXDIGITSET.contains(line[at + 1]);
  if ((c == '/' || c == '%') && digitAfter) return std::string(1, c);
  if (c == 'S' && at + 1 < line.size() && line[at + 1] >= '0' && line[at + 1] <= '9') {
    return {c, static_cast<char>(line[at + 1])};
  }
  return {};
}

// The format a record mark is of, and the words that name the mark.
const Format& FORMATOFMARK(const std::string& mark) {
  if (mark == ":") return FORMAT("ihex");
  if (mark == ";") return FORMAT("mos");
  if (mark == "/") return FORMAT("tek");
  if (mark == "%") return FORMAT("xtek");
  if (mark == "\x02") return FORMAT("ascii");
  return FORMAT("srec");
}
std::string MARKTEXT(const std::string& mark) {
  return mark == "\x02" ? "STX" : "\"" + mark + "\"";
}

// How many of `scan` are other characters than hex digits and blanks, and whether a control
// byte is among them; sixteen at a time where the processor has vectors.
void COUNTOTHERS(std::span<const uint8_t> scan, size_t& others, bool& control) {
  size_t at = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const auto equal = [](__m128i c, char to) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(to)); };
  const auto atMost = [&zero](__m128i value, uint8_t most) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(value, _mm_set1_epi8(static_cast<char>(most))), zero);
  };
  int controls = 0;
  for (; at + 16 <= scan.size(); at += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan.data() + at));
    const __m128i digit = atMost(_mm_sub_epi8(c, _mm_set1_epi8('0')), 9);
    const __m128i letter =
        atMost(_mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), 5);
    const __m128i lineBlank =
        _mm_or_si128(_mm_or_si128(equal(c, '\t'), equal(c, '\n')), equal(c, '\r'));
    const __m128i blank = _mm_or_si128(lineBlank, equal(c, ' '));
    const int fits = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(digit, letter), blank));
    others += static_cast<size_t>(__builtin_popcount(~fits & 0xFFFF));
    const __m128i low = _mm_andnot_si128(_mm_or_si128(lineBlank, equal(c, '\f')), atMost(c, 0x1F));
    controls |= _mm_movemask_epi8(_mm_or_si128(low, equal(c, 0x7F)));
  }
  control = control || controls != 0;
#endif
  for (; at < scan.size(); ++at) {
    const uint8_t kind = CONTENTCLASS[scan[at]];
    others += kind & OTHER;
    control = control || kind == CONTROL;
  }
}

// What the detectors look at, counted in one pass; the lines' marks are looked for only up to
// the first.
ContentLook LOOKAT(std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> text = WITHOUTBYTEORDERMARK(bytes);
  const std::span<const uint8_t> scan = text.first(std::min(text.size(), DETECTLOOKAHEAD));
  ContentLook look;
  look.empty = scan.empty();
  size_t others = 0;
  COUNTOTHERS(scan, others, look.binary);
  look.mostlyOthers = others * 2 > scan.size();
  for (size_t at = 0; at < scan.size() && look.lineMark.empty();) {
    const auto* end =
        static_cast<const uint8_t*>(std::memchr(scan.data() + at, '\n', scan.size() - at));
    const size_t length = end ? static_cast<size_t>(end - scan.data()) - at : scan.size() - at;
    look.lineMark = LINEMARK(scan.subspan(at, length));
    at += length + 1;
  }
  // The STX and ETX around ASCII-hex text are no binary bytes: text between them whose bytes are
  // damaged is still text.
  if (look.binary && look.lineMark == "\x02") {
    look.binary = std::any_of(scan.begin(), scan.end(), [](uint8_t c) {
      return c != 0x02 && c != 0x03 && CONTENTCLASS[c] == CONTROL;
    });
  }
  return look;
}

// Why the content is not read as `chosen`, which the extension or the default chose: plain hex
// that is binary bytes, record lines or other text, and raw binary that is text.
void CONTRADICT(const Detection& detection, FormatChoice& choice) {
  const ContentLook& look = detection.look();
  const Format& chosen = *choice.format;
  if (&chosen == &FORMAT("hex")) {
    if (!look.lineMark.empty()) {
      choice.against = "its lines begin with the record mark " + MARKTEXT(look.lineMark) +
                       ", not plain hex digits";
      choice.instead = &FORMATOFMARK(look.lineMark);
    } else if (look.mostlyOthers && look.binary) {
      choice.against = "it holds binary bytes, not plain hex digits";
      choice.instead = &FORMAT("bin");
    } else if (look.mostlyOthers) {
      choice.against = "it holds text that is mostly not hex digits";
    }
  } else if (choice.byDefault && !look.empty && !look.binary) {
    choice.against = "it holds lines of text, not raw binary, and nothing names its format";
    if (detection.of(FORMAT("hex")) == Likeness::Possible) choice.instead = &FORMAT("hex");
    if (look.lineMark == "\x02") choice.instead = &FORMAT("ascii");
  }
}

}  // namespace

Detection DETECTFORMATS(std::span<const uint8_t> bytes, bool whole) {
  Detection detection;
  for (const Format& format : FORMATS)
    detection.seen_.push_back(format.detector ? format.detector(bytes, whole) : Seen());
  // Records that mark a format choose it: nothing is contradicted then.
  if (detection.marked().empty()) detection.look_ = LOOKAT(bytes);
  return detection;
}

Detection DETECTLOADFILE(bool readAhead) {
  // However a pipe hands its bytes over, the detectors see as much as they look at, or all the
  // input; whole is the opened file's own, whatever its name stands for by now. Without reading
  // ahead they see what the first read brings: a stream that stays open, as a serial line does,
  // is not waited for.
  if (!readAhead) LOADFILE.eof();
  const std::span<const uint8_t> bytes =
      readAhead ? LOADFILE.lookAhead(DETECTLOOKAHEAD) : LOADFILE.buffered();
  return DETECTFORMATS(bytes, LOADFILE.wholeBuffered());
}

FormatChoice CHOOSEINPUTFORMAT(const Detection& detection, std::string_view fileName) {
  const Format* extension = FORMATFOREXTENSION(fileName);
  const std::vector<const Format*> marked = detection.marked();
  if (!marked.empty()) {
    if (extension && detection.of(*extension) >= Likeness::Possible) return {extension, nullptr};
    return {marked.front(), extension};
  }
  FormatChoice choice{&FORMAT("bin"), nullptr, true};
  if (extension) {
    choice = {extension, nullptr};
  } else {
    for (const Format& format : FORMATS) {
      if (detection.of(format) == Likeness::Fits) return {&format, nullptr};
    }
  }
  CONTRADICT(detection, choice);
  return choice;
}

std::string DAMAGETEXT(const Detection& detection, const Format& format) {
  const Seen& seen = detection.seen(format);
  if (seen.faultLine == 0) return {};
  return std::string(format.contentName) + "; the record at line " +
         std::to_string(seen.faultLine) + " " + std::string(seen.fault);
}

// Where neither the content nor the extension tells, the person's choice stays; so it does for
// the extension of a format that is only written.
// A content that is damaged records of the extension's format is read by the extension, as
// the records' shape alone would not tell.
FormatSelection SELECTINPUTFORMAT(const Detection& detection, std::string_view fileName,
                                  const Format& selected) {
  const FormatChoice choice = CHOOSEINPUTFORMAT(detection, fileName);
  const Format& format = *choice.format;
  const Likeness likeness = detection.of(format);
  const std::string damage = DAMAGETEXT(detection, format);
  const bool byExtension = &format == FORMATFOREXTENSION(fileName);
  const bool byContent = (likeness == Likeness::Marked || likeness == Likeness::Fits) &&
                         (damage.empty() || !byExtension);
  const std::string file(fileName);
  const std::string caption(format.caption);
  const std::string against = choice.against.empty() ? "" : ", but " + choice.against;
  if (!format.reader || (!byContent && !byExtension)) {
    return {nullptr, file + ": input format " + std::string(selected.caption) +
                         " kept, neither its content nor its extension names one" + against};
  }
  if (!byContent) {
    return {&format, file + ": input format " + caption + ", by its extension" + against};
  }
  std::string line = file + " holds " +
                     (damage.empty() ? std::string(format.contentName) : damage) +
                     ": input format " + caption;
  if (choice.overruled) {
    line += ", not " + std::string(choice.overruled->caption) + " as its extension says";
  }
  return {&format, line};
}

const Format* CONTRADICTEDBY(const Detection& detection, const Format& named) {
  if (detection.of(named) >= Likeness::Possible) return nullptr;
  const std::vector<const Format*> marked = detection.marked();
  return marked.empty() ? nullptr : marked.front();
}

}  // namespace zanthery
