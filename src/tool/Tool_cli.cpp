/*
 * Splits a command's words into operands and named options, then answers questions about the
 * options. ParseArgs checks option words against the command's own table and stores their values
 * as text; the lookups read that map, so it has to run first. Bad input is told through UsageError
 * and a false result.
 */
#include "Tool_cli.h"

#include <charconv>

#include "Tool_text.h"

namespace tesvirk::tool {

std::optional<std::string> Args::Value(std::string_view name) const {
  const auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

bool ParseArgs(std::span<const std::string> args, std::span<const Option> known, Args& out) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string> inlineValue;
    // Splits at the first '=', so "--scale=3" gives 3 and "--scale=" an empty value, which still
    // counts as given.
    if (const size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      inlineValue = std::string(name.substr(equals + 1));
      name = name.substr(0, equals);
    } else if (!name.starts_with("--") && name.size() > 2) {
      inlineValue = std::string(name.substr(2));  // "-k2"
      name = name.substr(0, 2);
    }
    const Option* option = nullptr;
    for (const Option& candidate : known)
      if (candidate.name == name) option = &candidate;
    if (option == nullptr) {
      UsageError(std::string(Text{"unknown option ", "모르는 옵션 "}.Pick()) + "'" + arg + "'");
      return false;
    }
    std::string value;
    if (option->takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // The next word is taken whatever it looks like, so in "--to --raw" the value is "--raw";
        // stepping i keeps the loop from reading it again.
        value = args[++i];
      } else {
        UsageError(std::string(Text{"option needs a value: ", "옵션에 값이 필요합니다: "}.Pick()) +
                   std::string(name));
        return false;
      }
    } else if (inlineValue) {
      UsageError(
          std::string(Text{"option takes no value: ", "값을 받지 않는 옵션입니다: "}.Pick()) +
          std::string(name));
      return false;
    }
    // An option given twice keeps its last value.
    out.options[std::string(name)] = value;
  }
  return true;
}

bool IntOption(const Args& args, std::string_view name, int64_t low, int64_t high, int64_t& value) {
  const std::optional<std::string> text = args.Value(name);
  if (!text) return true;
  int64_t parsed = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, parsed);
  // Comparing stop with end refuses trailing characters, as in "12x"; an empty text or a number
  // beyond 64 bits comes back as an error. On refusal `value` is untouched.
  if (error != std::errc() || stop != end || parsed < low || parsed > high) {
    UsageError(std::string(name) + ": " +
               std::string(Text{"expects a whole number from ", "값은 "}.Pick()) +
               std::to_string(low) + std::string(Text{" to ", "부터 "}.Pick()) +
               std::to_string(high) + std::string(Text{"", "까지의 정수여야 합니다"}.Pick()) +
               ", '" + *text + "'");
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace tesvirk::tool
