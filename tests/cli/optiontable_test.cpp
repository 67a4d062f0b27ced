// The option table against what lists the options besides the help, which it prints: the bash
// completion and the manual page name the same options, take a value for the same ones, and the
// manual page names each value as the help does.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "clitest.h"
#include "options.h"
#include "terminal.h"
#include "textmatch.h"

namespace zanthery {
namespace {

using test::readFile;

const std::string PACKAGING = std::string(ZANTHERY_FIXTURES) + "/../../packaging/";

// Each option's names, "-f" and "--from", with the name of its value, lower case; empty for a
// flag.
std::map<std::string, std::string> tableOptions() {
  std::map<std::string, std::string> options;
  for (const cli::OptionRow& row : cli::OPTIONROWS()) {
    const std::string value = cli::lowerCase(row.value);
    options["--" + std::string(row.name)] = value;
    if (row.letter != 0) options[std::string{'-', row.letter}] = value;
  }
  return options;
}

// The words the completion offers for a word that begins with "-": a name ending in "=" takes a
// value, and names of a value option complete nothing after them; the others complete files.
TEST(OptionTable, TheCompletionOffersEveryOptionAndNoOther) {
  const std::string script = readFile(PACKAGING + "zanthery-cli.bash");
  const std::optional<test::Groups> words = test::searchText(script, "compgen -W '(-[^']*)'");
  EXPECT_TRUE(words);
  std::map<std::string, bool> offered;  // takes a value
  std::istringstream list(words ? (*words)[1].value_or("") : "");
  for (std::string word; list >> word;) {
    const bool value = word.ends_with('=');
    offered[value ? word.substr(0, word.size() - 1) : word] = value;
  }
  std::map<std::string, bool> expected;
  for (const auto& [name, value] : tableOptions())
    expected[name] = !value.empty() && name.starts_with("--");
  EXPECT_EQ(offered, expected);

  // Every name of a value option stands in a pattern of `case $prev`, which keeps file names
  // from being offered as its value.
  std::set<std::string> inPatterns;
  for (const test::Groups& at : test::searchAllText(script, "\n    (-[^)\n]*)\\)")) {
    std::istringstream names(at[1].value_or(""));
    for (std::string name; names >> name;) {
      if (name != "|") inPatterns.insert(name);
    }
  }
  std::set<std::string> valueOptions;
  for (const auto& [name, value] : tableOptions()) {
    if (!value.empty()) valueOptions.insert(name);
  }
  EXPECT_EQ(inPatterns, valueOptions);
}

// The formats --from and --to complete: those read, in the table's order, then after a bar those
// only written.
TEST(OptionTable, TheCompletionNamesTheFormatsOfTheTable) {
  const std::string script = readFile(PACKAGING + "zanthery-cli.bash");
  const std::optional<test::Groups> match =
      test::searchText(script, "_zanthery_cli_formats=\"([^\"]*)\"");
  ASSERT_TRUE(match);
  std::string read;
  std::string written;
  for (const Format& format : FORMATS)
    (format.reader ? read : written) += std::string(format.key) + " ";
  EXPECT_EQ((*match)[1].value_or("") + " ", read + "| " + written);
}

// Each entry of the OPTIONS section: its names and the name of its value, as roff sets them
// (".BR \-f "", "" \-\-from =\c" and ".I format" on the next line, or ".BI \-\-crop= range").
TEST(OptionTable, TheManualPageDescribesEveryOptionWithItsValue) {
  const std::string page = readFile(PACKAGING + "zanthery-cli.1");
  const size_t begin = page.find("\n.SH OPTIONS\n");
  const size_t end = page.find("\n.SH ", begin + 1);
  ASSERT_NE(begin, std::string::npos);
  std::istringstream section(page.substr(begin, end - begin));
  std::map<std::string, std::string> described;
  std::vector<std::string> lines;
  for (std::string line; std::getline(section, line);)
    lines.push_back(line);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::string entry = lines[i + 1];
    entry.erase(std::remove(entry.begin(), entry.end(), '\\'), entry.end());
    // The end of the options, and a value spelt out, as "--exec=keep", are no options.
    if (entry == ".B --" || entry.find("=keep") != std::string::npos) continue;
    const std::optional<test::Groups> match =
        test::matchText(entry, R"(\.B[RI]? (?:(-\w) ", " )?(--[\w-]+)( ?=)?(c)? ?(\w*))");
    ASSERT_TRUE(match) << entry;
    std::string value = (*match)[5].value_or("");
    if ((*match)[3] && value.empty() && (*match)[4]) {
      const std::optional<test::Groups> next = test::matchText(lines[i + 2], R"(\.I (\w+))");
      value = next ? (*next)[1].value_or("") : "";
    }
    described[(*match)[2].value_or("")] = value;
    if ((*match)[1]) described[*(*match)[1]] = value;
  }
  EXPECT_EQ(described, tableOptions());
}

}  // namespace
}  // namespace zanthery
