// The man page's examples, run as written on files of the kinds they name: a newcomer copies
// them first.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tool_run.h"

namespace {

std::vector<std::string> ManExamples() {
  std::ifstream page(std::string(TESVIRK_DOC) + "/tesvirk-tool.1");
  std::vector<std::string> lines;
  bool inExamples = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH", 0) == 0) inExamples = line == ".SH EXAMPLES";
    if (inExamples && line.rfind("tesvirk-tool ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// The words of an example line after the command, roff's "\-" a dash and a "DIR/*.EXT" the
// files of DIR that end so.
std::vector<std::string> Words(const std::string& line, const TempDir& dir) {
  std::istringstream in(line.substr(line.find(' ') + 1));
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    for (size_t at; (at = word.find("\\-")) != std::string::npos;)
      word.erase(at, 1);
    const size_t star = word.find("/*");
    if (star == std::string::npos) {
      words.push_back(word);
      continue;
    }
    const std::string folder = word.substr(0, star);
    const std::string ending = word.substr(star + 2);
    for (const auto& entry : fs::directory_iterator(dir.Path() / folder)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(ending)) words.push_back(folder + "/" + name);
    }
  }
  return words;
}

TEST(ManExamples, EveryExampleRunsOnFilesOfTheKindsItNames) {
  const std::vector<std::string> examples = ManExamples();
  ASSERT_FALSE(examples.empty());
  TempDir dir;
  WriteBytes(dir / "HANGUL.Fnt", RandomBytes(11520, 1));
  WriteBytes(dir / "VGA.Fnt", RandomBytes(4096, 2));
  WriteBytes(dir / "bios.rom", RandomBytes(65536, 3));
  const std::string hex =
      "0041:0000000018242442427E424242420000\n"
      "AC00:00000000000000000000000000000000000000000000000000000000000000FF\n";
  WriteBytes(dir / "unifont.hex", Bytes(hex.begin(), hex.end()));
  fs::copy_file("/usr/share/seabios/vgabios-stdvga.bin", dir / "vgabios.rom");
  fs::copy_file("/usr/share/consolefonts/Uni2-Fixed16.psf.gz", dir / "Uni2-Fixed16.psf.gz");
  fs::create_directory(dir.Path() / "firmware");
  fs::copy_file("/usr/share/seabios/vgabios-cirrus.bin", dir / "firmware/cirrus.bin");
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    const ToolResult result = RunTool(Words(example, dir), dir);
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

}  // namespace
