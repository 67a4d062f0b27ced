// The hex text reader's two ways of reading byte numbers, driven through the same steps over the
// same input: the fast paths (the digit-pair peek of GETHEXBYTENUMBER, the run decoders of
// GETHEXBYTENUMBERS and GETSPACEDHEXBYTENUMBERS, and DECODEHEXPAIRS, with which the readers take
// a record's digits whole) and the path that takes one character at a time. A model over the input
// as a string gives what both must record; the engine's tests and a fuzz target share it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hextext.h"
#include "numbertext.h"
#include "state.h"

namespace zanthery::hexpaths {

enum class Kind : uint8_t { Byte, Number, Numbers, Spaced, Whole };

// One call: GETBYTE, GETHEXBYTENUMBER, GETHEXBYTENUMBERS(count) or GETSPACEDHEXBYTENUMBERS
// whose take refuses the byte after the first `refuseAfter` (never when negative); or `count`
// pairs decoded whole where the buffer holds them as hex digits side by side and the set reads
// every hex digit as one, as the readers do, and read as GETHEXBYTENUMBERS(count) otherwise.
struct Step {
  Kind kind;
  int32_t count = 0;
  int32_t refuseAfter = -1;
};

// What a step left: its result (the count taken, -1 for a refusal, 1 or 0 for true or false),
// DATABYTE (which a refused spaced run leaves unspecified), the bytes handed to take, the
// position in the input and EXITREASON.
struct Outcome {
  int32_t result = 0;
  uint8_t databyte = 0;
  std::string taken;
  int64_t position = 0;
  std::string exitreason;
  bool operator==(const Outcome&) const = default;
};

// DATABYTE and EXITREASON as every step finds them.
inline constexpr uint8_t DATABYTEBEFORE = '?';
inline constexpr const char* EXITREASONBEFORE = "before";

inline std::string describe(const Outcome& outcome) {
  std::string text = "result " + std::to_string(outcome.result) + " databyte " +
                     INTTOHEX(outcome.databyte, 2) + " taken ";
  for (const char c : outcome.taken)
    text += INTTOHEX(static_cast<uint8_t>(c), 2);
  return text + " at " + std::to_string(outcome.position) + " exit \"" + outcome.exitreason + "\"";
}

inline std::vector<std::string> describe(const std::vector<Outcome>& outcomes) {
  std::vector<std::string> lines;
  for (const Outcome& outcome : outcomes)
    lines.push_back(describe(outcome));
  return lines;
}

enum class Path { Fast, ByCharacter };

// The installed set reads each hex digit as a digit of its value: the readers decode digits
// whole only under such a set.
inline bool readsHexDigits() {
  for (const char c : std::string_view("0123456789ABCDEFabcdef")) {
    if (EXPECTEDSET.digit(static_cast<uint8_t>(c)) != HEXDIGITVALUE(static_cast<uint8_t>(c)))
      return false;
  }
  return true;
}

// `count` pairs taken whole from the buffer, as the readers' record paths take them; false,
// with nothing taken, where the buffer does not hold them as hex digits.
inline bool takeWhole(int32_t count, std::string& taken) {
  const std::span<const uint8_t> text = LOADFILE.buffered();
  uint8_t bytes[64];
  const auto pairs = static_cast<size_t>(count);
  if (pairs > sizeof bytes || text.size() < 2 * pairs || !readsHexDigits() ||
      DECODEHEXPAIRS(text.data(), pairs, bytes) < 0) {
    return false;
  }
  taken.assign(bytes, bytes + pairs);
  LOADFILE.skip(2 * pairs);
  return true;
}

// The steps taken on LOADFILE through EXPECTEDSET, as they are.
inline std::vector<Outcome> run(Path path, const std::vector<Step>& steps) {
  std::vector<Outcome> outcomes;
  for (const Step& step : steps) {
    Outcome outcome;
    outcome.databyte = DATABYTEBEFORE;
    EXITREASON = EXITREASONBEFORE;
    const auto take = [&outcome, &step](uint8_t byte) {
      if (step.refuseAfter >= 0 && static_cast<int32_t>(outcome.taken.size()) == step.refuseAfter)
        return false;
      outcome.taken.push_back(static_cast<char>(byte));
      return true;
    };
    switch (step.kind) {
      case Kind::Byte:
        outcome.result = GETBYTE(outcome.databyte);
        break;
      case Kind::Number:
        outcome.result = path == Path::Fast ? GETHEXBYTENUMBER(outcome.databyte)
                                            : GETHEXBYTENUMBERBYCHARACTER(outcome.databyte);
        break;
      case Kind::Whole:
        if (path == Path::Fast && takeWhole(step.count, outcome.taken)) {
          outcome.result = step.count;
          break;
        }
        [[fallthrough]];
      case Kind::Numbers:
        if (path == Path::Fast && step.kind == Kind::Numbers) {
          outcome.result = GETHEXBYTENUMBERS(step.count, take);
          break;
        }
        while (outcome.result < step.count) {
          uint8_t byte = 0;
          if (!GETHEXBYTENUMBERBYCHARACTER(byte)) break;
          if (!take(byte)) {
            outcome.result = -1;
            break;
          }
          ++outcome.result;
        }
        break;
      case Kind::Spaced:
        if (path == Path::Fast) {
          outcome.result = GETSPACEDHEXBYTENUMBERS(outcome.databyte, take);
        } else {
          for (;; ++outcome.result) {
            outcome.databyte = 0;
            if (!GETHEXBYTENUMBERBYCHARACTER(outcome.databyte)) break;
            if (!take(outcome.databyte)) {
              outcome.result = -1;
              break;
            }
          }
        }
        if (outcome.result < 0) outcome.databyte = DATABYTEBEFORE;
        break;
    }
    outcome.position = LOADFILE.position();
    outcome.exitreason = EXITREASON;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

// The same steps over `input` as a string, one character at a time: every character passes
// through DATABYTE, those outside `set` are dropped, a digit is 0-9 or a capital letter.
inline std::vector<Outcome> model(const TCHARSET& set, std::string_view input,
                                  const std::vector<Step>& steps) {
  size_t at = 0;
  std::string exitreason;
  const auto getByte = [&](uint8_t& databyte) {
    while (at < input.size()) {
      databyte = static_cast<uint8_t>(input[at++]);
      if (set.contains(databyte)) return true;
    }
    exitreason = PASTEOFTEXT;
    return false;
  };
  const auto getNumber = [&](uint8_t& databyte) {
    if (!getByte(databyte) || !isDigitCharacter(databyte)) return false;
    const uint8_t high = databyte;
    if (!getByte(databyte) || !isDigitCharacter(databyte)) return false;
    databyte = static_cast<uint8_t>(CONVERTFROMHEX(high) * 16 + CONVERTFROMHEX(databyte));
    return true;
  };
  std::vector<Outcome> outcomes;
  for (const Step& step : steps) {
    Outcome outcome;
    outcome.databyte = DATABYTEBEFORE;
    exitreason = EXITREASONBEFORE;
    switch (step.kind) {
      case Kind::Byte:
        outcome.result = getByte(outcome.databyte);
        break;
      case Kind::Number:
        outcome.result = getNumber(outcome.databyte);
        break;
      case Kind::Numbers:
      case Kind::Whole:
        while (outcome.result < step.count) {
          uint8_t byte = 0;
          if (!getNumber(byte)) break;
          if (static_cast<int32_t>(outcome.taken.size()) == step.refuseAfter) {
            outcome.result = -1;
            break;
          }
          outcome.taken.push_back(static_cast<char>(byte));
          ++outcome.result;
        }
        break;
      case Kind::Spaced:
        for (;; ++outcome.result) {
          outcome.databyte = 0;
          if (!getNumber(outcome.databyte)) break;
          if (static_cast<int32_t>(outcome.taken.size()) == step.refuseAfter) {
            outcome.result = -1;
            outcome.databyte = DATABYTEBEFORE;
            break;
          }
          outcome.taken.push_back(static_cast<char>(outcome.databyte));
        }
        break;
    }
    outcome.position = static_cast<int64_t>(at);
    outcome.exitreason = exitreason;
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

}  // namespace zanthery::hexpaths
