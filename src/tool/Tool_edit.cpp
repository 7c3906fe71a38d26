// edit: the window's glyph operations on a font file, read and written as convert does.
#include <optional>
#include <string>
#include <vector>

#include "Glyph_edit.h"
#include "Tool_font.h"
#include "Tool_text.h"

namespace tesvirk::tool {
namespace {

struct Step {
  std::string flag;  // as given, for messages
  GlyphOp op;
};

std::optional<GlyphOp> FlagOp(std::string_view flag) {
  struct Named {
    std::string_view flag;
    GlyphOp op;
  };
  static constexpr Named Flags[] = {
      {"--flip-h", GlyphOp::FlipH},          {"--flip-v", GlyphOp::FlipV},
      {"--rotate-cw", GlyphOp::RotateCw},    {"--rotate-ccw", GlyphOp::RotateCcw},
      {"--invert", GlyphOp::Invert},         {"--bold", GlyphOp::Bold},
      {"--clear", GlyphOp::Clear},           {"--shift=up", GlyphOp::ShiftUp},
      {"--shift=down", GlyphOp::ShiftDown},  {"--shift=left", GlyphOp::ShiftLeft},
      {"--shift=right", GlyphOp::ShiftRight}};
  for (const Named& named : Flags)
    if (named.flag == flag) return named.op;
  return std::nullopt;
}

// Options whose value is the next argument, so that it is not taken for an operation.
bool TakesValue(std::string_view arg) {
  return arg == "-k" || arg == "--kind" || arg == "--raw" || arg == "--from" || arg == "--to";
}

}  // namespace

int RunEdit(std::span<const std::string> rawArgs) {
  // The operations keep their order and repeats, which the option map would lose: they are
  // taken out here and the rest goes to convert's reading and writing.
  std::vector<Step> steps;
  std::optional<std::string> glyphs;
  std::vector<std::string> rest;
  for (size_t i = 0; i < rawArgs.size(); ++i) {
    const std::string& arg = rawArgs[i];
    if (arg == "--") {
      rest.insert(rest.end(), rawArgs.begin() + static_cast<std::ptrdiff_t>(i), rawArgs.end());
      break;
    }
    if (TakesValue(arg) && i + 1 < rawArgs.size()) {
      rest.push_back(arg);
      rest.push_back(rawArgs[++i]);
      continue;
    }
    std::string flag = arg;
    if ((arg == "--shift" || arg == "--glyphs") && i + 1 < rawArgs.size())
      flag = arg + "=" + rawArgs[++i];
    if (flag.starts_with("--glyphs=")) {
      glyphs = flag.substr(9);
      continue;
    }
    if (flag == "--shift" || flag == "--glyphs")
      return UsageError(flag + std::string(Text{": needs a value", ": 값이 필요합니다"}.Pick()));
    if (flag.starts_with("--shift=")) {
      if (!FlagOp(flag))
        return UsageError(std::string(Text{"--shift: expects up, down, left or right, '",
                                           "--shift: up, down, left, right 중 하나여야 합니다, '"}
                                          .Pick()) +
                          flag.substr(8) + "'");
    }
    if (const std::optional<GlyphOp> op = FlagOp(flag)) {
      steps.push_back({flag, *op});
      continue;
    }
    rest.push_back(arg);
  }
  if (steps.empty())
    return UsageError(std::string(
        Text{"edit: give at least one of --flip-h, --flip-v, --rotate-cw, --rotate-ccw, "
             "--shift DIR, --invert, --bold, --clear",
             "edit: --flip-h, --flip-v, --rotate-cw, --rotate-ccw, --shift 방향, --invert, "
             "--bold, --clear 중 하나 이상을 주십시오"}
            .Pick()));

  const FontEditor edit = [&](Font& font, const std::string& in) {
    GlyphSet set = {{0, font.Count()}};
    if (glyphs) {
      if (const Problem problem = ParseGlyphSet(*glyphs, font.Count(), set))
        return UsageError("--glyphs: " + Describe(problem));
    }
    const GlyphSpan span = GlyphSpan::Of(font);
    for (const Step& step : steps) {
      // The change kept for undoing is not needed here; each goes once its step is done.
      GlyphChange change;
      if (Problem problem = ApplyOp(span, set, step.op, change)) {
        if (problem.status != Status::BadGlyph) {
          Complain(problem, in);
          return ExitFailure;
        }
        Say(in + ": " + step.flag + ": " + Describe(problem) +
            std::string(Text{"; only a glyph as wide as it is tall turns, and nothing was written",
                             "; 너비와 높이가 같은 글자만 돌리므로 아무것도 쓰지 않았습니다"}
                            .Pick()));
        return ExitFailure;
      }
    }
    return ExitOk;
  };
  return ConvertFont(rest, &edit);
}

}  // namespace tesvirk::tool
