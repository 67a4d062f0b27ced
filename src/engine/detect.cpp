#include "detect.h"

#include "detectlines.h"
#include "numbertext.h"
#include "state.h"

namespace zanthery {

bool HEXPAIRBYTES(std::span<const uint8_t> digits, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (digits.size() % 2 != 0) return false;
  for (size_t at = 0; at < digits.size(); at += 2) {
    const int high = HEXDIGITVALUE(digits[at]);
    const int low = HEXDIGITVALUE(digits[at + 1]);
    if (high > 15 || low > 15) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

Likeness Detection::of(const Format& format) const {
  return likeness_[FORMATS.indexOf(format)];
}

std::vector<const Format*> Detection::marked() const {
  std::vector<const Format*> formats;
  for (const Format& format : FORMATS) {
    if (of(format) == Likeness::Marked) formats.push_back(&format);
  }
  return formats;
}

Detection DETECTFORMATS(std::span<const uint8_t> bytes, bool whole) {
  Detection detection;
  for (const Format& format : FORMATS)
    detection.likeness_.push_back(format.detector ? format.detector(bytes, whole) : Likeness::No);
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
  if (extension) return {extension, nullptr};
  for (const Format& format : FORMATS) {
    if (detection.of(format) == Likeness::Fits) return {&format, nullptr};
  }
  return {&FORMAT("bin"), nullptr, true};
}

// Where neither the content nor the extension tells, the person's choice stays; so it does for
// the extension of a format that is only written.
FormatSelection SELECTINPUTFORMAT(const Detection& detection, std::string_view fileName,
                                  const Format& selected) {
  const FormatChoice choice = CHOOSEINPUTFORMAT(detection, fileName);
  const Format& format = *choice.format;
  const Likeness likeness = detection.of(format);
  const bool byContent = likeness == Likeness::Marked || likeness == Likeness::Fits;
  const std::string file(fileName);
  const std::string caption(format.caption);
  if (!format.reader || (!byContent && &format != FORMATFOREXTENSION(fileName))) {
    return {nullptr, file + ": input format " + std::string(selected.caption) +
                         " kept, neither its content nor its extension names one"};
  }
  if (!byContent) return {&format, file + ": input format " + caption + ", by its extension"};
  std::string line =
      file + " holds " + std::string(format.contentName) + ": input format " + caption;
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
