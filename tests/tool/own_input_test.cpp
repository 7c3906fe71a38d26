// An output that is one of the command's own inputs, by its name or through a link, is refused
// before anything is written: the tool would otherwise replace the font it is reading.
#include <gtest/gtest.h>

#include <algorithm>

#include "../common/jamo_fonts.h"
#include "tool_run.h"

namespace {

struct OwnInputCase {
  const char* name;
  std::vector<std::string> args;  // the output is added last
  std::string input;              // the input the output is made to be
};

void PrintTo(const OwnInputCase& c, std::ostream* os) {
  *os << c.name;
}

enum class Link { SamePath, HardLink, SymbolicLink };

class OwnInputTest : public ::testing::TestWithParam<std::tuple<OwnInputCase, Link>> {
 protected:
  void SetUp() override {
    WriteBytes(dir / "font.Fnt", RandomBytes(4096, 3));
    WriteBytes(dir / "latin", RandomBytes(4096, 4));
    WriteBytes(dir / "jamo.Fnt", jamo_fonts::NumberedFont(*tesvirk::FindHangulLayout("8x4x4")));
  }
  TempDir dir;
};

TEST_P(OwnInputTest, IsRefusedNamingBothAndNothingIsWritten) {
  const auto& [c, link] = GetParam();
  std::string out = c.input;
  if (link == Link::HardLink) {
    out = "hard";
    fs::create_hard_link(dir / c.input, dir / out);
  } else if (link == Link::SymbolicLink) {
    out = "soft";
    fs::create_symlink(c.input, dir / out);
  }
  const Bytes before = ReadBytes(dir / c.input);
  std::vector<std::string> args = c.args;
  args.push_back(out);
  const auto files = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (!entry.path().filename().string().starts_with(".std"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before_files = files();

  for (const std::string& env : {std::string(), std::string("LANG=ko_KR.UTF-8")}) {
    const ToolResult result = RunTool(
        args, dir, env.empty() ? std::vector<std::string>{} : std::vector<std::string>{env});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(out), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" " + c.input), std::string::npos) << result.err;
    EXPECT_EQ(ReadBytes(dir / c.input), before);
    EXPECT_EQ(files(), before_files) << "something was written";
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<OwnInputCase, Link>>& info) {
  static const char* const links[] = {"same_path", "hard_link", "symbolic_link"};
  return std::string(std::get<0>(info.param).name) + "_" +
         links[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Table, OwnInputTest,
    ::testing::Combine(
        ::testing::Values(
            OwnInputCase{"sheet", {"sheet", "-k", "1", "font.Fnt"}, "font.Fnt"},
            OwnInputCase{"convert", {"convert", "-k", "1", "--to", "raw", "font.Fnt"}, "font.Fnt"},
            OwnInputCase{"compose", {"compose", "--to", "raw", "jamo.Fnt"}, "jamo.Fnt"},
            OwnInputCase{"compose_text_latin",
                         {"compose", "--text", "A", "--latin", "latin", "jamo.Fnt"},
                         "latin"}),
        ::testing::Values(Link::SamePath, Link::HardLink, Link::SymbolicLink)),
    CaseName);

}  // namespace
