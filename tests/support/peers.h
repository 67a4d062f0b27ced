// What the tests against other tools share: running a peer, and an image as srec_cat reads it.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "enginetest.h"

namespace zanthery::test {

using Args = std::vector<std::string>;

inline Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A range of the image with its bytes.
struct Source {
  int32_t start;
  std::string bytes;
  int32_t end() const { return start + static_cast<int32_t>(bytes.size()) - 1; }
};

inline std::string randomBytes(uint32_t seed, size_t count) {
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(rng());
  return bytes;
}

// A value as srec_cat's options take it, "0x0300".
inline std::string hex(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// Runs a program that must succeed, and unless `warnings` are allowed, without a word on
// stderr; its stdout.
inline std::string runPeer(const Args& argv, bool warnings = false) {
  const ProcessResult result = runProcess(argv);
  EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
  if (!warnings) {
    EXPECT_EQ(result.err, "") << argv[0];
  }
  return result.out;
}

// srec_cat's input arguments for the sources as one image: a binary file at each address.
inline Args sourceArguments(const TempDir& dir, const std::vector<Source>& sources) {
  Args args;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string name = dir.file("source" + std::to_string(i) + ".bin");
    writeFile(name, sources[i].bytes);
    args = args + Args{name, "-binary", "-offset", hex(sources[i].start)};
  }
  return args;
}

// srec_cat's listing of an image, address by address, with the gaps left blank. Parts come in
// the order of the part table, which need not be ascending. A file without an execution address
// makes srec_cat warn of its formats where it has a place for one, which `warnings` allows.
inline std::string hexDump(const Args& input, bool warnings = false) {
  return runPeer(
      Args{"srec_cat", "-disable-sequence-warnings"} + input + Args{"-o", "-", "-hex-dump"},
      warnings);
}

// zanthery-cli's arguments for the sources as one image: a binary file at each address, merged.
inline Args mergedArguments(const TempDir& dir, const std::vector<Source>& sources) {
  Args args = {"-m"};
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string name = dir.file("ours" + std::to_string(i) + ".bin");
    writeFile(name, sources[i].bytes);
    args.push_back(name + "@" + INTTOHEX(sources[i].start, 4));
  }
  return args;
}

}  // namespace zanthery::test
