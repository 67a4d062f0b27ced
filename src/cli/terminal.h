// What every part of the command line shares: its name, the streams "-" stands for, and how its
// lines on standard error begin.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace zanthery::cli {

inline constexpr std::string_view PROGRAM = "zanthery-cli";

// "-" as INPUT or OUTPUT: the process's own streams, which the file layer reads and writes
// through these names.
inline constexpr std::string_view STREAM = "-";
// Defined in terminal.cpp: inline here, every file that includes this one made them at the start.
extern const std::string STANDARDINPUT;
extern const std::string STANDARDOUTPUT;

// What messages call an input.
inline std::string shownName(const std::string& input) {
  return input == STREAM ? "standard input" : input;
}

inline std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// `text` as a terminal is to show it: each control character (C0, DEL, C1) as a backslash and its
// three octal digits ("\033"), or, written in UTF-8, as "\u" and its four hex digits ("\u009B"),
// and so each character that turns the direction of the text (U+202A to U+202E, U+2066 to
// U+2069, "\u202E"); a name can then neither move the cursor, set the title nor show reversed.
// A backslash of the text's own is shown doubled ("\\"), so that no name looks like another's
// escape. Where `keepLines`, line ends stay. Where not `plainText`, the text is JSON, whose own
// escapes its backslashes start: they stay as they are, and a control character is shown by
// JSON's escape ("\u007F"), so that what a terminal shows is still JSON.
std::string terminalText(std::string_view text, bool keepLines = false, bool plainText = true);

// A line of ours on standard error: a message, a note, a warning or a question, any name in it as
// a terminal is to show it, wherever standard error goes.
inline std::string diagnostic(std::string_view text) {
  return std::string(PROGRAM) + ": " + terminalText(text) + '\n';
}

}  // namespace zanthery::cli
