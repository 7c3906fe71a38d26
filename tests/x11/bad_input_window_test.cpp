// Bad input through the real window: broken font files, go-to numbers, drops, exports where
// nothing can be written, zoom at its ends. Each shows a notice (or nothing), leaves the font
// that was open on screen as it was and the window working.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../common/small_disk.h"
#include "window_fixture.h"

namespace {

using namespace x11test;
// Xlib has a Font of its own.
using x11test::Font;
using Bytes = std::vector<uint8_t>;

// ---- broken files, built here byte by byte ----

Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

void Put32(Bytes& out, uint32_t value) {
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

Bytes Psf1(uint8_t mode, uint8_t height, const Bytes& glyphs) {
  Bytes out = {0x36, 0x04, mode, height};
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  return out;
}

Bytes Psf2(uint32_t count, uint32_t width, uint32_t height, const Bytes& glyphs,
           const Bytes& table = {}) {
  Bytes out = {0x72, 0xb5, 0x4a, 0x86};
  for (const uint32_t field :
       {0u, 32u, table.empty() ? 0u : 1u, count, (width + 7) / 8 * height, height, width})
    Put32(out, field);
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

Bytes Psf2Patched(size_t offset, uint32_t value) {
  Bytes bytes = Psf2(2, 8, 16, Bytes(32, 1));
  for (int k = 0; k < 4; ++k)
    bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
  return bytes;
}

Bytes Gzip(const Bytes& plain) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  Bytes packed(deflateBound(&stream, plain.size()));
  stream.next_in = const_cast<Bytef*>(plain.data());
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int done = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return done == Z_STREAM_END ? packed : Bytes{};
}

std::string Bdf(const std::string& box, std::initializer_list<std::string> chars,
                bool endFont = true) {
  std::string text = "STARTFONT 2.1\nFONT x\nSIZE 16 75 75\nFONTBOUNDINGBOX " + box +
                     "\nSTARTPROPERTIES 1\nFONT_ASCENT 14\nENDPROPERTIES\nCHARS " +
                     std::to_string(chars.size()) + "\n";
  for (const std::string& c : chars)
    text += "STARTCHAR c\n" + c;
  return endFont ? text + "ENDFONT\n" : text;
}

std::string Char(long code, const std::string& bbx, int rows, bool endChar = true) {
  std::string text =
      "ENCODING " + std::to_string(code) + "\nSWIDTH 500 0\nDWIDTH 8 0\nBBX " + bbx + "\nBITMAP\n";
  for (int row = 0; row < rows; ++row)
    text += "3C\n";
  return endChar ? text + "ENDCHAR\n" : text;
}

Bytes HexLine(const std::string& line) {
  return BytesOf("0020:" + std::string(32, '0') + "\n" + line + "\n");
}

// The file type entries of the load dialog.
constexpr int kPsfEntry = 3;
constexpr int kBdfEntry = 4;
constexpr int kHexEntry = 5;

struct BrokenFile {
  const char* name;  // the file's name, which also names the fault
  int entry;
  std::function<Bytes()> bytes;
};

const BrokenFile kBrokenFiles[] = {
    {"psf1_header_cut.psf", kPsfEntry,
     [] {
       return Bytes{0x36, 0x04, 0};
     }},
    {"psf1_glyphs_cut.psf", kPsfEntry, [] { return Psf1(0, 16, Bytes(4095, 0)); }},
    {"psf1_no_rows.psf", kPsfEntry, [] { return Psf1(0, 0, {}); }},
    {"psf2_header_cut.psf", kPsfEntry,
     [] {
       Bytes bytes = Psf2(1, 8, 16, Bytes(16, 0));
       bytes.resize(20);
       return bytes;
     }},
    {"psf2_header_size_past_the_file.psf", kPsfEntry, [] { return Psf2Patched(8, 4000); }},
    {"psf2_glyph_count_overflows.psf", kPsfEntry, [] { return Psf2Patched(16, 0xFFFFFFFF); }},
    {"psf2_width_huge.psf", kPsfEntry, [] { return Psf2Patched(28, 0xFFFFFFFF); }},
    {"psf2_no_glyphs.psf", kPsfEntry, [] { return Psf2(0, 8, 16, {}); }},
    {"psf2_table_code_past_10FFFF.psfu", kPsfEntry,
     [] {
       return Psf2(1, 8, 16, Bytes(16, 0), {0xF4, 0x90, 0x80, 0x80, 0xFF});
     }},
    {"gzip_cut.psf.gz", kPsfEntry,
     [] {
       const Bytes packed = Gzip(Psf2(64, 8, 16, Bytes(1024, 0x5A)));
       return Bytes(packed.begin(),
                    packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
     }},
    {"gzip_corrupt.psf.gz", kPsfEntry,
     [] { return Bytes{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF}; }},
    {"gzip_bomb_129_MiB.psf.gz", kPsfEntry,
     [] {
       // A real font's header, then 129 members of 1 MiB of zeros: past the 128 MiB a packed
       // font may unpack to, in about 130 kB.
       Bytes bomb = Gzip(Psf2(1 << 16, 16, 16, {}));
       const Bytes member = Gzip(Bytes(1 << 20, 0));
       for (int i = 0; i < 129; ++i)
         bomb.insert(bomb.end(), member.begin(), member.end());
       return bomb;
     }},
    {"bdf_no_startfont.bdf", kBdfEntry, [] { return BytesOf("FONT x\n"); }},
    {"bdf_no_endchar_at_the_end.bdf", kBdfEntry,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 0 -2", 16, false)}, false)); }},
    {"bdf_bbx_negative.bdf", kBdfEntry,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "-8 16 0 -2", 16)})); }},
    {"bdf_bbx_huge.bdf", kBdfEntry,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "4000000 16 0 -2", 16)})); }},
    {"bdf_glyph_past_64_across.bdf", kBdfEntry,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(1, "8 16 60 -2", 16)})); }},
    {"bdf_encoding_past_10FFFF.bdf", kBdfEntry,
     [] { return BytesOf(Bdf("8 16 0 -2", {Char(0x110000, "0 0 0 0", 0)})); }},
    {"bdf_no_glyphs.bdf", kBdfEntry, [] { return BytesOf(Bdf("8 16 0 -2", {})); }},
    {"hex_odd_length.hex", kHexEntry, [] { return HexLine("0041:" + std::string(31, '0')); }},
    {"hex_bad_digit.hex", kHexEntry, [] { return HexLine("0041:" + std::string(31, '0') + "G"); }},
    {"hex_code_past_10FFFF.hex", kHexEntry,
     [] { return HexLine("110000:" + std::string(32, '0')); }},
    {"hex_glyph_of_48_digits.hex", kHexEntry,
     [] { return HexLine("0041:" + std::string(48, '0')); }},
    {"hex_empty.hex", kHexEntry, [] { return BytesOf("\n\n"); }},
};

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << path;
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `font` as a PSF2 file, so that it opens from the command line without a question.
void WritePsf(const fs::path& path, const Font& font) {
  const size_t glyphBytes = static_cast<size_t>(font.count) * font.GlyphBytes();
  ASSERT_NO_FATAL_FAILURE(WriteBytes(
      path, Psf2(static_cast<uint32_t>(font.count), static_cast<uint32_t>(font.CellWidth()), 16,
                 Bytes(font.bytes.begin(),
                       font.bytes.begin() + static_cast<std::ptrdiff_t>(glyphBytes)))));
}

class BadInputWindowTest : public FaultTest {
 protected:
  // Starts the program with `font` named on its command line and gives its window the keyboard.
  void StartWith(const Font& font) {
    const fs::path path = work_ / "good.psf";
    ASSERT_NO_FATAL_FAILURE(WritePsf(path, font));
    ASSERT_NO_FATAL_FAILURE(StartProgram({path.string()}));
    ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
    ASSERT_EQ(SheetDifference(font, nullptr), "") << Picture("sheet") << ProgramLogNote();
    count_ = SettledGrab(kCountPanel);
  }

  // A click on the information bar, off the sheet, gives the window the keyboard. With no
  // window manager to hand it back, a closed dialog leaves the keyboard with nobody.
  void GiveKeyboard() {
    ClickClient(Rect{kInfoBar.x + 600, kInfoBar.y + 10, 20, 20});
    ASSERT_TRUE(session_.WaitFocus(window_, kReactLimit))
        << "a click does not give the window the keyboard" << Picture("focus");
  }

  // The pointer off the sheet, then onto `cell`: the sheet still shows `font`, the frame
  // follows the pointer there and the glyph number panel shows something new.
  void ExpectFontInUse(const Font& font, int cell) {
    session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the notice"));
    EXPECT_TRUE(SettledGrab(kCountPanel) == count_)
        << "the glyph count changed" << Picture("count");
    const Rect sheet = ExpectedSheet(font);
    const Rect framed = CellRect(font, cell);
    session_.MovePointer(ScreenX(sheet.x + framed.x + 3), ScreenY(sheet.y + framed.y + 3));
    EXPECT_EQ(SheetDifference(font, &framed), "")
        << "the sheet or the frame on cell " << cell << Picture("sheet-frame");
    xsession::WaitFor([&] { return GrabClient(kCellPanel) != cellPanel_; }, kReactLimit);
    const Shot panel = SettledGrab(kCellPanel);
    EXPECT_TRUE(panel != cellPanel_)
        << "the glyph number panel shows nothing new for cell " << cell << Picture("cell-number");
    cellPanel_ = panel;
  }

  // Nothing but the main window comes up within a while.
  void ExpectNoWindow(const std::string& after) {
    std::this_thread::sleep_for(Millis(300));
    EXPECT_EQ(StrayWindows(), "") << "after " << after << Picture("stray");
  }

  // Opens the export dialog with Ctrl+E, chooses the file type entry and accepts `path`.
  void ExportThroughDialog(int entry, const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
    ASSERT_TRUE(session_.TapKey(XK_e, false, true));
    const auto dialog = session_.FindWindow(kExportTitle, kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no dialog \"" << kExportTitle << "\" after Ctrl+E"
                                    << Picture("no-export-dialog") << ProgramLogNote();
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit))
        << "the export dialog never got the keyboard" << Picture("export-dialog-focus");
    ASSERT_TRUE(ChooseEntryAndName(entry, path)) << "cannot choose entry " << entry << ", " << path;
    ASSERT_TRUE(session_.TapKey(XK_Return));
    exportDialog_ = *dialog;
  }

  static constexpr char kExportTitle[] = "내보내기";
  static constexpr char kGoToTitle[] = "글꼴 번호로 가기";
  Shot count_;
  Shot cellPanel_;
  ::Window exportDialog_ = 0;
};

// Every broken file, chosen with its own file type in the load dialog, is told and leaves the
// font that was open shown, counted and pointed at as before.
TEST_F(BadInputWindowTest, BrokenFilesThroughTheLoadDialogKeepTheOpenFont) {
  const Font font = MakeFont(2, 100, 0, 51);
  for (const BrokenFile& broken : kBrokenFiles)
    ASSERT_NO_FATAL_FAILURE(WriteBytes(work_ / broken.name, broken.bytes()));
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  int cell = 0;
  for (const BrokenFile& broken : kBrokenFiles) {
    SCOPED_TRACE(broken.name);
    ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(broken.entry, (work_ / broken.name).string()));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(std::string("loading ") + broken.name));
    cell = (cell + 37) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
  }
  Quit();
}

// A broken file named on the command line is told; the empty window then opens a good font.
TEST_F(BadInputWindowTest, BrokenFilesOnTheCommandLine) {
  const Font font = MakeFont(1, 60, 0, 52);
  ASSERT_NO_FATAL_FAILURE(WritePsf(work_ / "good.psf", font));
  for (const char* name : {"psf2_glyph_count_overflows.psf", "gzip_bomb_129_MiB.psf.gz",
                           "bdf_glyph_past_64_across.bdf", "hex_code_past_10FFFF.hex"}) {
    SCOPED_TRACE(name);
    const auto broken =
        std::find_if(std::begin(kBrokenFiles), std::end(kBrokenFiles),
                     [&](const BrokenFile& b) { return b.name == std::string(name); });
    ASSERT_NE(broken, std::end(kBrokenFiles));
    ASSERT_NO_FATAL_FAILURE(WriteBytes(work_ / name, broken->bytes()));
    ASSERT_NO_FATAL_FAILURE(StartProgram({(work_ / name).string()}));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(std::string("naming ") + name));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the notice"));
    ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(kPsfEntry, (work_ / "good.psf").string()));
    session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
    EXPECT_EQ(SheetDifference(font, nullptr), "") << Picture("sheet");
    ASSERT_TRUE(session_.SendDeleteWindow(window_));
    ExpectCleanExit("WM_DELETE_WINDOW");
  }
}

// Go to glyph with what is no glyph number: told, and the frame stays where it was.
TEST_F(BadInputWindowTest, GoToWithBadNumbersMovesNothing) {
  const Font font = MakeFont(2, 100, 0, 53);
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, 5));
  const Rect five = CellRect(font, 5);
  for (const char* typed : {"abc", "-1", "12abc", "100", "99999999999999999999999999",
                            "0xFFFFFFFFFFFFFFFFF", "0x", ""}) {
    SCOPED_TRACE(std::string("typed \"") + typed + "\"");
    ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
    ASSERT_TRUE(session_.TapKey(XK_g, false, true));
    const auto dialog = session_.FindWindow(kGoToTitle, kShowLimit);
    ASSERT_TRUE(dialog.has_value()) << "no go-to dialog after Ctrl+G" << Picture("no-go-to");
    ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit));
    ASSERT_TRUE(session_.TypeText(std::string(typed) + "\n"));
    ASSERT_TRUE(session_.WaitGone(*dialog, kReactLimit)) << Picture("go-to-stays");
    ASSERT_NO_FATAL_FAILURE(DismissNotice("going to a bad number"));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the notice"));
    EXPECT_EQ(SheetDifference(font, &five), "") << "the frame moved" << Picture("moved");
  }
  // A good number does move the frame: the rows above failed for their number alone.
  ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
  ASSERT_TRUE(session_.TapKey(XK_g, false, true));
  const auto dialog = session_.FindWindow(kGoToTitle, kShowLimit);
  ASSERT_TRUE(dialog.has_value());
  ASSERT_TRUE(session_.WaitFocus(*dialog, kReactLimit));
  ASSERT_TRUE(session_.TypeText("0x3F\n"));
  ASSERT_TRUE(session_.WaitGone(*dialog, kReactLimit));
  const Rect goneTo = CellRect(font, 63);
  EXPECT_EQ(SheetDifference(font, &goneTo), "") << Picture("go-to-63");
  ExpectNoWindow("going to 0x3F");
  Quit();
}

// Drops of what is no font file, through XDND as a file manager drops: told, the open font
// kept. Many files at once open the first and say so.
TEST_F(BadInputWindowTest, DropsOfWhatIsNoFontKeepTheOpenFont) {
  const Font font = MakeFont(2, 100, 0, 54);
  const Font other = MakeFont(1, 96, 0, 55);
  const fs::path folder = work_ / "folder.psf";
  fs::create_directory(folder);
  const fs::path fifo = work_ / "pipe.psf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const fs::path vanished = work_ / "vanished.psf";
  const fs::path empty = work_ / "empty.Fnt";
  ASSERT_NO_FATAL_FAILURE(WriteBytes(empty, {}));
  ASSERT_NO_FATAL_FAILURE(WritePsf(vanished, other));
  ASSERT_NO_FATAL_FAILURE(WritePsf(work_ / "other.psf", other));
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  fs::remove(vanished);

  const struct {
    const char* what;
    std::vector<std::string> uris;
  } drops[] = {
      {"a folder", {xsession::FileUri(folder.string())}},
      {"a FIFO", {xsession::FileUri(fifo.string())}},
      {"a device", {xsession::FileUri("/dev/null")}},
      {"a vanished file", {xsession::FileUri(vanished.string())}},
      {"a file of no bytes", {xsession::FileUri(empty.string())}},
      {"no local file", {"http://example.invalid/font.psf"}},
  };
  const Rect area = OnScreen(kScrollArea);
  int cell = 0;
  for (const auto& drop : drops) {
    SCOPED_TRACE(drop.what);
    const std::string failure = session_.DropUris(drop.uris, area.x + area.width / 2,
                                                  area.y + area.height - 20, kReactLimit);
    ASSERT_EQ(failure, "") << Picture("drop") << ProgramLogNote();
    ASSERT_TRUE(session_.FindWindow(kNoticeTitle, kShowLimit).has_value())
        << "no notice after dropping " << drop.what << Picture("no-notice");
    ASSERT_NO_FATAL_FAILURE(RepaintUnder("the notice"));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(std::string("dropping ") + drop.what));
    cell = (cell + 41) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
  }

  // Many files at once, the pointer resting on glyph 5 where the new, narrower sheet will
  // not be: the first file opens and the frame keeps its glyph number.
  const Rect sheet = ExpectedSheet(font);
  const Rect five = CellRect(font, 5);
  session_.MovePointer(ScreenX(sheet.x + five.x + 3), ScreenY(sheet.y + five.y + 3));
  ASSERT_EQ(SheetDifference(font, &five), "") << Picture("frame-before-many");
  std::vector<std::string> many{xsession::FileUri((work_ / "other.psf").string())};
  for (int i = 0; i < 200; ++i)
    many.push_back(xsession::FileUri((work_ / ("more-" + std::to_string(i) + ".psf")).string()));
  ASSERT_EQ(session_.DropUris(many, area.x + area.width / 2, area.y + 20, kReactLimit), "")
      << Picture("drop-many") << ProgramLogNote();
  ASSERT_NO_FATAL_FAILURE(DismissNotice("dropping many files"));
  const Rect otherFive = CellRect(other, 5);
  EXPECT_EQ(SheetDifference(other, &otherFive), "")
      << "the first dropped file is not shown framed on glyph 5" << Picture("first-of-many");
  ExpectNoWindow("the notice about many files");
  Quit();
}

// Zoom out at 1x and in at 8x change nothing; zooming back shows the sheet as it was.
TEST_F(BadInputWindowTest, ZoomAtBothEnds) {
  const Font font = MakeFont(1, 96, 0, 56);
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  const Shot plain = SettledGrab(kScrollArea);
  ASSERT_TRUE(session_.TapKey(XK_minus, false, true));
  std::this_thread::sleep_for(Millis(200));
  EXPECT_TRUE(SettledGrab(kScrollArea) == plain)
      << "Ctrl+- at 1x changed the view" << Picture("zoom-out-at-1x");
  for (int zoom = 2; zoom <= 8; ++zoom)
    ASSERT_TRUE(session_.TapKey(XK_plus, false, true));
  std::this_thread::sleep_for(Millis(200));
  const Shot eight = SettledGrab(kScrollArea);
  EXPECT_FALSE(eight == plain) << "Ctrl++ did not zoom";
  for (int extra = 0; extra < 3; ++extra)
    ASSERT_TRUE(session_.TapKey(XK_plus, false, true));
  std::this_thread::sleep_for(Millis(200));
  EXPECT_TRUE(SettledGrab(kScrollArea) == eight)
      << "Ctrl++ at 8x changed the view" << Picture("zoom-in-at-8x");
  for (int zoom = 8; zoom > 1; --zoom)
    ASSERT_TRUE(session_.TapKey(XK_minus, false, true));
  EXPECT_EQ(SheetDifference(font, nullptr), "") << Picture("zoomed-back");
  ExpectNoWindow("the zoom keys");
  Quit();
}

// With no font every key does nothing, and nothing pops up; export alone says once that there
// is nothing to write.
TEST_F(BadInputWindowTest, KeysOnAnEmptyWindow) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(GiveKeyboard());
  const Shot plain = SettledGrab(kScrollArea);
  const struct {
    unsigned long keysym;
    bool control;
  } keys[] = {{XK_plus, true},   {XK_equal, true}, {XK_minus, true},  {XK_minus, true},
              {XK_0, true},      {XK_g, true},     {XK_h, true},      {XK_Home, false},
              {XK_End, false},   {XK_Left, false}, {XK_Right, false}, {XK_Up, false},
              {XK_Down, false},  {XK_Next, false}, {XK_Prior, false}, {XK_space, false},
              {XK_Return, false}};
  for (const auto& key : keys)
    ASSERT_TRUE(session_.TapKey(key.keysym, false, key.control));
  ExpectNoWindow("keys on an empty window");
  EXPECT_TRUE(program_.Running()) << ProgramLogNote();
  // Back at 1x after the zoom keys: the empty view is as it was.
  ASSERT_TRUE(session_.TapKey(XK_0, false, true));
  EXPECT_TRUE(SettledGrab(kScrollArea) == plain) << Picture("empty-view");

  ASSERT_TRUE(session_.TapKey(XK_e, false, true));
  ASSERT_NO_FATAL_FAILURE(DismissNotice("Ctrl+E with no font"));
  ExpectNoWindow("the notice");
  Quit();
}

// An export that cannot be written, on a full disk or a read-only one, is told and leaves the
// file it was to replace as it was, with no temporary beside it; a folder's name only opens
// the folder in the dialog.
TEST_F(BadInputWindowTest, FailedExportsKeepTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting small file systems needs root";
  const fs::path full = work_ / "full";
  const fs::path readOnly = work_ / "read-only";
  const SmallDisk fullDisk(full);
  const SmallDisk readOnlyDisk(readOnly);
  for (const SmallDisk* disk : {&fullDisk, &readOnlyDisk})
    if (!disk->Failure().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->Failure();
  const Bytes old = BytesOf(std::string(3000, 'k'));
  for (const fs::path& disk : {full, readOnly})
    for (const char* name : {"keep.png", "keep.psf", "keep.bdf", "keep.hex"})
      ASSERT_NO_FATAL_FAILURE(WriteBytes(disk / name, old));
  fullDisk.Fill();
  ASSERT_TRUE(readOnlyDisk.MakeReadOnly()) << std::strerror(errno);

  const Font font = MakeFont(2, 100, 0, 57);
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  const struct {
    fs::path folder;
    int entry;
    const char* name;
  } exports[] = {
      {full, 1, "keep.png"}, {full, 3, "keep.psf"},     {full, 4, "keep.bdf"},
      {full, 5, "keep.hex"}, {readOnly, 2, "keep.png"}, {readOnly, 3, "keep.psf"},
  };
  int cell = 0;
  for (const auto& e : exports) {
    SCOPED_TRACE((e.folder / e.name).string());
    const std::vector<std::string> before = NamesIn(e.folder);
    ASSERT_NO_FATAL_FAILURE(ExportThroughDialog(e.entry, (e.folder / e.name).string()));
    ASSERT_TRUE(session_.WaitGone(exportDialog_, kReactLimit)) << Picture("export-stays");
    ASSERT_NO_FATAL_FAILURE(DismissNotice("a failed export"));
    EXPECT_TRUE(ReadBytes(e.folder / e.name) == old) << "the old file was changed";
    EXPECT_EQ(NamesIn(e.folder), before) << "a temporary was left behind";
    cell = (cell + 29) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
  }

  // The same entries where a file can be written do write it: the rows above failed for
  // their place alone.
  const struct {
    int entry;
    const char* name;
    std::string start;
  } written[] = {{1, "sheet.png", "\x89PNG"},
                 {3, "font.psf", "\x72\xb5\x4a\x86"},
                 {4, "font.bdf", "STARTFONT"},
                 {5, "font.hex", "0000:"}};
  for (const auto& w : written) {
    SCOPED_TRACE(w.name);
    ASSERT_NO_FATAL_FAILURE(ExportThroughDialog(w.entry, (work_ / w.name).string()));
    ASSERT_TRUE(session_.WaitGone(exportDialog_, kReactLimit)) << Picture("export-stays");
    std::string start;
    xsession::WaitFor(
        [&] {
          const Bytes bytes = ReadBytes(work_ / w.name);
          start.assign(bytes.begin(), bytes.begin() + std::min(bytes.size(), w.start.size()));
          return start == w.start;
        },
        kReactLimit);
    EXPECT_EQ(start, w.start);
  }
  ExpectNoWindow("the exports");

  // A folder's name is no place to export to: the dialog opens the folder instead and stays,
  // and once it is cancelled nothing was written anywhere.
  const fs::path folder = work_ / "folder.png";
  fs::create_directory(folder);
  const std::vector<std::string> before = NamesIn(work_);
  ASSERT_NO_FATAL_FAILURE(ExportThroughDialog(1, folder.string()));
  std::this_thread::sleep_for(Millis(500));
  EXPECT_TRUE(session_.Viewable(exportDialog_)) << "the dialog took a folder as the file";
  // The first Escape may only close the name box's completions.
  for (int i = 0; i < 3 && session_.Viewable(exportDialog_); ++i) {
    ASSERT_TRUE(session_.TapKey(XK_Escape));
    session_.WaitGone(exportDialog_, Millis(1000));
  }
  ASSERT_FALSE(session_.Viewable(exportDialog_)) << Picture("export-not-cancelled");
  ExpectNoWindow("cancelling the export");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(NamesIn(work_), before);
  Quit();
}

// ---- raw files through the layout dialog ----

constexpr int kOtherLayoutEntry = 6;
constexpr char kLayoutTitle[] = "글꼴 배치";
// Right of the buttons, where the window says what needs no box.
constexpr Rect kStatusArea{120, 6, 660, 29};

class LayoutDialogWindowTest : public BadInputWindowTest {
 protected:
  // Opens `path` through the load dialog's last entry or by a drop, and waits for the layout
  // dialog to have the keyboard.
  ::Window OpenInLayoutDialog(const fs::path& path, bool drop) {
    if (drop) {
      const Rect area = OnScreen(kScrollArea);
      EXPECT_EQ(session_.DropUris({xsession::FileUri(path.string())}, area.x + area.width / 2,
                                  area.y + area.height - 20, kReactLimit),
                "")
          << Picture("drop") << ProgramLogNote();
    } else {
      LoadThroughDialog(kOtherLayoutEntry, path.string());
    }
    const auto dialog = session_.FindWindow(kLayoutTitle, kShowLimit);
    EXPECT_TRUE(dialog.has_value())
        << "no layout dialog" << Picture("no-layout-dialog") << ProgramLogNote();
    if (!dialog) return 0;
    EXPECT_TRUE(session_.WaitFocus(*dialog, kReactLimit)) << "the layout dialog has no keyboard";
    return *dialog;
  }

  // Whether the status place shows any text.
  bool StatusSaysSomething() {
    const Shot status = GrabClient(kStatusArea);
    return std::any_of(status.pixels.begin(), status.pixels.end(),
                       [&](Rgb c) { return c != status.pixels[0]; });
  }

  // Whether the program has `path` open, as it has while it reads it.
  bool HasOpen(const fs::path& path) {
    std::error_code ignored;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(program_.Pid()) + "/fd", ignored))
      if (fs::read_symlink(entry.path(), ignored) == path) return true;
    return false;
  }
};

// A layout that does not fit the file cannot be accepted: Return leaves the dialog up, and the
// window beneath is drawn again under it. Escape then leaves it, with no box to close: the
// window says in its status place that the file was not opened, and the font open stays.
TEST_F(LayoutDialogWindowTest, ALayoutThatDoesNotFitCannotBeTakenAndEscapeLeavesIt) {
  const Font font = MakeFont(2, 100, 0, 58);
  const fs::path raw = work_ / "small.bin";
  ASSERT_NO_FATAL_FAILURE(WriteBytes(raw, MakeFont(1, 4, 3, 59).bytes));
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  int cell = 0;
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "through the load dialog");
    ASSERT_FALSE(StatusSaysSomething()) << Picture("status-before");
    const ::Window dialog = OpenInLayoutDialog(raw, drop);
    ASSERT_NE(dialog, 0u);
    // The offset a glyph at a time past the file's 67 bytes, whatever the glyph.
    for (int i = 0; i < 70; ++i)
      ASSERT_TRUE(session_.TapKey(XK_Down, false, false, true));
    ASSERT_TRUE(session_.TapKey(XK_Return));
    std::this_thread::sleep_for(Millis(300));
    EXPECT_TRUE(session_.Viewable(dialog)) << "a layout past the file's end was taken";
    ASSERT_NO_FATAL_FAILURE(RepaintUnder("the layout dialog"));
    ASSERT_TRUE(session_.WaitFocus(dialog, kReactLimit));
    ASSERT_TRUE(session_.TapKey(XK_Escape));
    ASSERT_TRUE(session_.WaitGone(dialog, kReactLimit)) << Picture("layout-dialog-stays");
    ExpectNoWindow("Escape in the layout dialog");
    EXPECT_TRUE(xsession::WaitFor([&] { return StatusSaysSomething(); }, kReactLimit))
        << "the window says nothing of the file left unopened" << Picture("status");
    cell = (cell + 23) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
    // The next font opened takes the words away.
    ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(kPsfEntry, (work_ / "good.psf").string()));
    EXPECT_TRUE(xsession::WaitFor([&] { return !StatusSaysSomething(); }, kReactLimit))
        << Picture("status-after");
    cell = (cell + 23) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
  }
  Quit();
}

// A file cut short or gone while its layout is being chosen is told once the layout is taken:
// the layout no longer fits, or there is no file. The window is drawn again under the notice,
// and the font open stays.
TEST_F(LayoutDialogWindowTest, AFileChangedWhileItsLayoutIsChosenIsTold) {
  const Font font = MakeFont(2, 100, 0, 60);
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  int cell = 0;
  for (const char* change : {"cut short", "gone"}) {
    SCOPED_TRACE(change);
    const fs::path raw = work_ / "raw.bin";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(raw, MakeFont(1, 64, 0, 61).bytes));
    const ::Window dialog = OpenInLayoutDialog(raw, false);
    ASSERT_NE(dialog, 0u);
    if (std::string(change) == "gone")
      fs::remove(raw);
    else
      ASSERT_EQ(::truncate(raw.c_str(), 10), 0) << std::strerror(errno);
    ASSERT_TRUE(session_.TapKey(XK_Return));
    ASSERT_TRUE(session_.WaitGone(dialog, kReactLimit)) << Picture("layout-dialog-stays");
    ASSERT_TRUE(session_.FindWindow(kNoticeTitle, kShowLimit).has_value())
        << "no notice" << Picture("no-notice") << ProgramLogNote();
    ASSERT_NO_FATAL_FAILURE(RepaintUnder("the notice"));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(change));
    cell = (cell + 31) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
  }
  Quit();
}

// Saving over a raw file that shrank, grew or went since it was opened writes nothing: a notice
// says why, the window is drawn again under it, and the font stays shown as it was.
TEST_F(LayoutDialogWindowTest, SavingOverAFileChangedSinceItOpenedWritesNothing) {
  const Font font = MakeFont(1, 64, 0, 62);
  ASSERT_NO_FATAL_FAILURE(StartWith(MakeFont(2, 100, 0, 63)));
  for (const char* change : {"shrunk", "grown", "gone"}) {
    SCOPED_TRACE(change);
    const fs::path raw = work_ / "raw.bin";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(raw, font.bytes));
    const ::Window dialog = OpenInLayoutDialog(raw, false);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(session_.TapKey(XK_Return));
    ASSERT_TRUE(session_.WaitGone(dialog, kReactLimit)) << Picture("layout-dialog-stays");
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the layout dialog"));
    session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
    const Shot shown = SettledGrab(kScrollArea);
    Bytes now = font.bytes;
    if (std::string(change) == "shrunk") now.resize(500);
    if (std::string(change) == "grown") now.push_back(7);
    if (std::string(change) == "gone")
      fs::remove(raw);
    else
      ASSERT_NO_FATAL_FAILURE(WriteBytes(raw, now));
    ASSERT_NO_FATAL_FAILURE(SaveThroughDialog(raw.string()));
    ASSERT_TRUE(session_.FindWindow(kNoticeTitle, kShowLimit).has_value())
        << "no notice" << Picture("no-notice") << ProgramLogNote();
    ASSERT_NO_FATAL_FAILURE(RepaintUnder("the notice"));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(std::string("saving over a file ") + change));
    ASSERT_NO_FATAL_FAILURE(ExpectNothingLeftOf("the notice"));
    if (std::string(change) == "gone")
      EXPECT_FALSE(fs::exists(raw)) << "a file was written";
    else
      EXPECT_TRUE(ReadBytes(raw) == now) << "the file was written";
    session_.MovePointer(ScreenX(600), ScreenY(kInfoBar.y + 20));
    EXPECT_TRUE(SettledGrab(kScrollArea) == shown) << "the font shown changed" << Picture("view");
  }
  Quit();
}

// A large file in another layout than the design's two, cut short or grown while it comes in:
// a notice says so, the window is drawn again under it, and the font before is back.
TEST_F(LayoutDialogWindowTest, ALargeFileInAnyLayoutChangedWhileItComesIn) {
  const Font font = MakeFont(2, 100, 0, 64);
  ASSERT_NO_FATAL_FAILURE(StartWith(font));
  int cell = 0;
  for (const char* change : {"cut", "grown"}) {
    SCOPED_TRACE(change);
    const fs::path large = work_ / "large.bin";
    {
      // Sparse: it takes no disk, and a hole reads as blank glyphs.
      std::ofstream(large, std::ios::binary | std::ios::trunc) << "x";
      fs::resize_file(large, (int64_t{600} << 20) + 8);
    }
    const ::Window dialog = OpenInLayoutDialog(large, false);
    ASSERT_NE(dialog, 0u);
    // A byte on: no longer the design's kind from the file's start, whatever was suggested.
    ASSERT_TRUE(session_.TapKey(XK_Right, false, false, true));
    ASSERT_TRUE(session_.TapKey(XK_Return));
    ASSERT_TRUE(session_.WaitGone(dialog, kReactLimit)) << Picture("layout-dialog-stays");
    if (!HasOpen(large)) {
      ASSERT_NO_FATAL_FAILURE(LoadThroughDialog(kPsfEntry, (work_ / "good.psf").string()));
      std::cout << "the whole of the file came in before it could be changed: not tried\n";
      continue;
    }
    if (std::string(change) == "cut")
      ASSERT_EQ(::truncate(large.c_str(), int64_t{100} << 20), 0) << std::strerror(errno);
    else
      std::ofstream(large, std::ios::binary | std::ios::app) << "more";
    ASSERT_TRUE(session_.FindWindow(kNoticeTitle, kShowLimit).has_value())
        << "no notice" << Picture("no-notice") << ProgramLogNote();
    ASSERT_NO_FATAL_FAILURE(RepaintUnder("the notice"));
    ASSERT_NO_FATAL_FAILURE(DismissNotice(std::string("the file ") + change));
    cell = (cell + 43) % font.count;
    ASSERT_NO_FATAL_FAILURE(ExpectFontInUse(font, cell));
  }
  Quit();
}

}  // namespace
