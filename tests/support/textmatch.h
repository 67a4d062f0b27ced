// Regular expressions for the tests, as std::regex takes them (ECMAScript), built in one file of
// the support library: std::regex costs each file that instantiates it seconds of every build.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zanthery::test {

// A match's text and its groups', the whole match first; a group that took no part is none.
using Groups = std::vector<std::optional<std::string>>;

// The first match of `pattern` in `text`; none where there is none.
std::optional<Groups> searchText(const std::string& text, const std::string& pattern);
// `pattern` matching the whole of `text`; none where it does not.
std::optional<Groups> matchText(const std::string& text, const std::string& pattern);
// Every match of `pattern` in `text`, in order.
std::vector<Groups> searchAllText(const std::string& text, const std::string& pattern);
// `text` with every match of `pattern` replaced by `with` ($1 for a group).
std::string replaceText(const std::string& text, const std::string& pattern,
                        const std::string& with);

}  // namespace zanthery::test
