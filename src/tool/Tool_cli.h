// The command table's contract, and the option parsing every command shares.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesvirk::tool {

// A command's arguments after its name. Returns the exit status.
using Handler = int (*)(std::span<const std::string> args);

struct Command {
  std::string_view name;
  std::string_view usage;  // the synopsis after "tesvirk-tool NAME "
  Handler run;
};

// The commands; a new one is one line in this table (Tool_main.cpp) and its handler.
std::span<const Command> Commands();

int RunInfo(std::span<const std::string> args);
int RunSheet(std::span<const std::string> args);
int RunConvert(std::span<const std::string> args);
int RunCompose(std::span<const std::string> args);
int RunFind(std::span<const std::string> args);
int RunEdit(std::span<const std::string> args);

// An option a command takes: "--json", "-k"; `takesValue` for "-k 2", "--scale=3".
struct Option {
  std::string_view name;
  bool takesValue = false;
};

struct Args {
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;  // a flag's value is empty

  bool Has(std::string_view name) const { return options.find(name) != options.end(); }
  std::optional<std::string> Value(std::string_view name) const;
};

// Splits `args` into options and operands. "-" is an operand; "--" ends the options. On an
// unknown option or a missing value, tells the user and returns false.
bool ParseArgs(std::span<const std::string> args, std::span<const Option> known, Args& out);

// The whole number an option gives, when it lies in [low, high]; otherwise tells the user and
// returns false. Leaves `value` as it was when the option is absent.
bool IntOption(const Args& args, std::string_view name, int64_t low, int64_t high, int64_t& value);

// ExitOk when the output `out` is none of `inputs`; otherwise, after naming both, ExitFailure.
// Files are compared by device and inode, so that links count; an output that does not exist yet
// and "-" are no input.
int CheckOutputIsNoInput(const std::string& out, std::span<const std::string> inputs);

// Writes `bytes` to standard output for "-", otherwise replaces the file safely.
int WriteOutput(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tesvirk::tool
