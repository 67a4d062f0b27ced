/*
 * Wraps std::regex for the tests. Each call compiles its pattern anew, and a malformed one throws
 * std::regex_error to the caller. The three searching functions pass their matches to groupsOf,
 * which copies the text out, so results don't depend on the searched string.
 */
#include "textmatch.h"

#include <regex>

namespace zanthery::test {

namespace {

Groups groupsOf(const std::smatch& match) {
  Groups groups;
  // str() is empty for a group that took no part, so `matched` tells it from one that matched
  // nothing.
  for (const auto& group : match)
    groups.push_back(group.matched ? std::optional<std::string>(group.str()) : std::nullopt);
  return groups;
}

}  // namespace

std::optional<Groups> searchText(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return std::nullopt;
  return groupsOf(match);
}

std::optional<Groups> matchText(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_match(text, match, std::regex(pattern))) return std::nullopt;
  return groupsOf(match);
}

std::vector<Groups> searchAllText(const std::string& text, const std::string& pattern) {
  // Named, not a temporary, because the iterator keeps a pointer to it.
  const std::regex expression(pattern);
  std::vector<Groups> all;
  for (auto at = std::sregex_iterator(text.begin(), text.end(), expression);
       at != std::sregex_iterator(); ++at) {
    all.push_back(groupsOf(*at));
  }
  return all;
}

std::string replaceText(const std::string& text, const std::string& pattern,
                        const std::string& with) {
  return std::regex_replace(text, std::regex(pattern), with);
}

}  // namespace zanthery::test
