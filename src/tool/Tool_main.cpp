// tesvirk-tool: the font core on the command line, for scripts and batch use.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Tool_cli.h"
#include "Tool_text.h"

namespace tesvirk::tool {

namespace {

// The handlers share one signature, so a new command needs a handler and a row here: Run finds it
// by its name and PrintHelp lists it in this order. Here the usage text is only printed, so a
// change to a handler's options has to be made in it by hand.
constexpr Command Table[] = {
    {"info", "[--json] [--raw LAYOUT] FILE...", RunInfo},
    {"sheet", "[-k KIND | --raw LAYOUT] [--scale N] [--columns N] [--grid] [--small] IN OUT.png",
     RunSheet},
    {"convert",
     "[--from FMT] [--to FMT|LAYOUT] [-k KIND | --raw LAYOUT] [--first N] [--count N] "
     "[--codepage CP] IN OUT",
     RunConvert},
    {"compose",
     "[--layout 8x4x4|10x4x4] [--raw LAYOUT] [--to FMT] [--text TEXT [--latin FONT]] FONT OUT",
     RunCompose},
    {"find", "[--json] [--min-score S] [--sheet DIR] FILE...", RunFind},
    {"edit",
     "[--glyphs RANGE] --flip-h|--flip-v|--rotate-cw|--rotate-ccw|--shift DIR|--invert|--bold|"
     "--clear... [--from FMT] [--to FMT|LAYOUT] [-k KIND | --raw LAYOUT] IN OUT",
     RunEdit},
};

// Each text is a printf format for PrintHelp, which passes one string: keep exactly one %s in each
// language and double any percent sign added to the words, or printf reads an argument that is not
// there.
constexpr Text Help = {
    R"(Usage: tesvirk-tool COMMAND [OPTION...] ARGUMENT...
Raw bitmap fonts (8x16 and 16x16 glyphs, or any layout) and the formats around them, on the
command line.

Commands:
%s
Options:
  -k, --kind KIND   1 or 8x16, 2 or 16x16: the glyph size of a raw font
  --raw LAYOUT      the input is a raw font in LAYOUT: WxH[,offset=N][,stride=N][,count=N]
                    [,lsb][,cols[,pages][,msb]][,inverse], e.g. 8x14,offset=0x83c0,count=256
  --json            info: one JSON object a file, one a line; find: one a hit
  --min-score S     find: show hits scoring at least S, 0 to 1 (default 0.75)
  --sheet DIR       find: a PNG sheet of each hit in DIR, named FILE@0xOFFSET.png
  --scale N         sheet: each font pixel an N x N square (1 to 16, default 1)
  --columns N       sheet: cells a row (default 48)
  --grid            sheet: a grey line between cells
  --small           sheet: a smaller PNG, made several times slower
  --from, --to FMT  raw, psf, psf1 (read), bdf, hex, png (written): the formats, when the
                    file names do not say or say wrong; --to also takes a raw LAYOUT
  --first N         convert: code point of the first cell or glyph (decimal or U+XXXX)
  --count N         convert: cells to take, by code point, from --first
  --codepage CP     convert: code page of a 256-glyph raw font (437, 850, ...)
  --layout L        compose: the jamo layout, 8x4x4 or 10x4x4 (default: from the size)
  --text TEXT       compose: draw TEXT to PNG instead of every syllable
  --latin FONT      compose: 8x16 code page 437 font for what is not Hangul in --text
  --glyphs RANGE    edit: the glyphs to change, such as 0x41-0x5a,200 (default: all)
  --flip-h, --flip-v, --rotate-cw, --rotate-ccw, --shift up|down|left|right, --invert,
  --bold, --clear   edit: the operations, done left to right, each as often as given;
                    a turn needs square glyphs, a shift wraps around
  -h, --help        this text
  --version         the version

A dash as the output writes to standard output. Exit status: 0 done, 1 failed, 2 usage error.
)",
    R"(사용법: tesvirk-tool 명령 [옵션...] 인자...
비트맵 글꼴(8x16, 16x16 글자 또는 어떤 배치든)과 그 주변 형식을 명령줄에서 다룹니다.

명령:
%s
옵션:
  -k, --kind 종류   1 또는 8x16, 2 또는 16x16: raw 글꼴의 글자 크기
  --raw 배치        입력이 이 배치의 raw 글꼴: WxH[,offset=N][,stride=N][,count=N]
                    [,lsb][,cols[,pages][,msb]][,inverse], 예: 8x14,offset=0x83c0,count=256
  --json            info: 파일 하나에 JSON 객체 한 줄; find: 찾은 글꼴 하나에 한 줄
  --min-score S     find: 점수가 S 이상인 것만 보임, 0부터 1 (기본 0.75)
  --sheet 폴더      find: 찾은 글꼴마다 PNG 그림을 폴더에 FILE@0xOFFSET.png로 씀
  --scale N         sheet: 글꼴 픽셀 하나를 N x N으로 (1부터 16, 기본 1)
  --columns N       sheet: 한 줄의 칸 수 (기본 48)
  --grid            sheet: 칸 사이에 회색 선
  --small           sheet: 더 작은 PNG (몇 배 느림)
  --from, --to 형식 raw, psf, psf1 (읽기), bdf, hex, png (쓰기): 파일 이름이 말하지
                    않거나 틀릴 때의 형식; --to는 raw 배치도 받습니다
  --first N         convert: 첫 칸 또는 글자의 코드 포인트 (십진수 또는 U+XXXX)
  --count N         convert: --first부터 코드 포인트로 가져올 칸 수
  --codepage CP     convert: 256자 raw 글꼴의 코드 페이지 (437, 850, ...)
  --layout 배열     compose: 자모 배열, 8x4x4 또는 10x4x4 (기본: 크기로 알아봄)
  --text 글         compose: 모든 음절 대신 글을 PNG로 그림
  --latin 글꼴      compose: --text에서 한글이 아닌 글자를 그릴 8x16 코드 페이지 437 글꼴
  --glyphs 범위     edit: 바꿀 글자, 예: 0x41-0x5a,200 (기본: 모두)
  --flip-h, --flip-v, --rotate-cw, --rotate-ccw, --shift up|down|left|right, --invert,
  --bold, --clear   edit: 작업, 왼쪽부터 차례로, 준 횟수만큼; 돌리기는 정사각형 글자만,
                    밀기는 밀려난 픽셀이 반대쪽으로 들어옴
  -h, --help        이 도움말
  --version         버전

출력에 대시(-)를 주면 표준 출력으로 씁니다. 종료 상태: 0 성공, 1 실패, 2 사용법 오류.
)"};

// Fills one line for each command into the help text of the locale's language. Help asked for
// after a command's name also prints the whole text.
int PrintHelp() {
  std::string commands;
  for (const Command& command : Table) {
    commands += "  tesvirk-tool ";
    commands += command.name;
    commands += ' ';
    commands += command.usage;
    commands += '\n';
  }
  // Pick gives a string_view, which need not end in a null byte, so it is copied into a string
  // before printf takes it as a format.
  std::printf(std::string(Help.Pick()).c_str(), commands.c_str());
  // Standard output is buffered, so a full disk may show only at the flush; its result decides the
  // exit status.
  return std::fflush(stdout) == 0 ? ExitOk : ExitFailure;
}

int Run(int argc, char** argv) {
  // The program's name is skipped. With argc 3 the range is argv + 1 to argv + 3, two arguments;
  // with argc 0 there is no name to skip, and the range stays empty instead of running backwards.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.empty())
    return UsageError(std::string(Text{"no command given", "명령이 없습니다"}.Pick()));
  const std::string& first = args[0];
  if (first == "-h" || first == "--help" || first == "help") return PrintHelp();
  if (first == "--version") {
    std::printf("tesvirk-tool %s\n", TESVIRK_VERSION);
    return std::fflush(stdout) == 0 ? ExitOk : ExitFailure;
  }
  for (const Command& command : Table) {
    if (command.name != first) continue;
    // The span borrows from args, which outlives the handler's run. With the command alone,
    // args.size() - 1 is 0 and the span is empty.
    const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
    // The arguments are searched before the handler sees them, so help wins over an error in the
    // rest: sheet --scale 99 -h prints the help, though 99 is above the limit of 16.
    for (const std::string& arg : rest)
      if (arg == "-h" || arg == "--help") return PrintHelp();
    return command.run(rest);
  }
  return UsageError(std::string(Text{"unknown command ", "모르는 명령 "}.Pick()) + "'" + first +
                    "'");
}

}  // namespace

std::span<const Command> Commands() {
  return Table;
}

}  // namespace tesvirk::tool

// Turns a standard exception that escapes a command into a message and exit status 1; otherwise
// the status from Run is passed on.
int main(int argc, char** argv) {
  try {
    return tesvirk::tool::Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so its handler has to come first, or the message would
    // be the library's what() text instead of one in the locale's language.
    tesvirk::tool::Complain(tesvirk::tool::Failure(tesvirk::Status::OutOfMemory));
  } catch (const std::exception& error) {
    tesvirk::tool::Say(error.what());
  }
  return tesvirk::tool::ExitFailure;
}
