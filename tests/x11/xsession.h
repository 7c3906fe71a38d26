// Drives real windows on a private X server: the server itself, the program under test, the
// pointer and keyboard through XTest, and screenshots read back as RGB.
//
// Every wait takes a limit, so a program that never shows a window, never exits or never
// paints makes a test fail instead of hang.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xsession {

using Millis = std::chrono::milliseconds;

// Calls `ready` until it returns true or `limit` has passed; the last answer is returned.
bool WaitFor(const std::function<bool()>& ready, Millis limit, Millis step = Millis(20));

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
std::string ToString(Rgb colour);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A grabbed piece of the screen.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // rows from the top

  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Shot Crop(const Rect& area) const;
  bool operator==(const Shot&) const = default;
};

// Writes `shot` as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const Shot& shot, const std::string& path);

// How a child process ended.
struct ExitStatus {
  bool exited = false;  // false: killed by `signal`
  int code = 0;
  int signal = 0;
  bool Clean() const { return exited && code == 0; }
};
std::string ToString(const ExitStatus& status);

// A child process that is killed, if it still runs, when this object goes.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  // Starts `argv` with the environment `environment` ("NAME=value" entries), its standard
  // output and error sent to `logFile` (or kept when empty). On failure the child is empty and
  // `error` says why.
  static Child Start(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment, const std::string& logFile,
                     std::string* error);

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  // The way the child ended, once it ends within `limit`.
  std::optional<ExitStatus> WaitExit(Millis limit);
  // Ends the child the hard way and collects it.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

// The environment of this process with `changes` applied: "NAME=value" sets, "NAME" alone
// removes.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// The file: URI of an absolute path, with every byte but the unreserved ones and '/'
// percent-encoded.
std::string FileUri(const std::string& path);

// Where `program` is found on PATH, or empty.
std::string FindOnPath(const std::string& program);

// A private Xvfb on a display number of its own choosing.
class VirtualServer {
 public:
  VirtualServer() = default;
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;
  ~VirtualServer() { Stop(); }

  // Starts the server with one screen of `width` x `height` at 24 bits; false with `error`
  // set when it could not be had within `limit`.
  bool Start(int width, int height, const std::string& logFile, std::string* error,
             Millis limit = Millis(10000));
  void Stop();
  // ":N", the value for DISPLAY.
  const std::string& Name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

// A client connection to the server, with what a test does as a user.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  bool Open(const std::string& displayName, std::string* error);
  // Must come before the server stops: Xlib ends the process on a connection that breaks.
  void Close();
  ::Display* Raw() const { return display_; }
  ::Window Root() const;

  // The window's title from _NET_WM_NAME (UTF-8), else WM_NAME.
  std::string Title(::Window window);
  // A window anywhere in the tree whose title is `title` and that is viewable, once there is
  // one within `limit`.
  std::optional<::Window> FindWindow(const std::string& title, Millis limit);
  bool Viewable(::Window window);
  bool WaitViewable(::Window window, Millis limit);
  // Waits for the window to be unmapped or destroyed.
  bool WaitGone(::Window window, Millis limit);
  // Windows directly below the root that are viewable now, with where they are.
  std::vector<std::pair<::Window, Rect>> ViewableTopLevels();
  // Waits for the keyboard focus to be on `window` or inside it.
  bool WaitFocus(::Window window, Millis limit);
  // The window's inside (without any border) in root coordinates.
  std::optional<Rect> ScreenRect(::Window window);

  void MovePointer(int x, int y);
  void PressButton(unsigned button);
  void ReleaseButton(unsigned button);
  void Click(int x, int y, unsigned button = 1);
  // Presses and releases `keysym`, holding Shift, Control and Alt around it as asked.
  bool TapKey(unsigned long keysym, bool shift = false, bool control = false, bool alt = false);
  // Types printable ASCII (and \n as Return, \t as Tab), with Shift where the keymap needs it.
  // False, having typed nothing, when a character has no key.
  bool TypeText(std::string_view text);

  // The screen's pixels within `area` (root coordinates), as they are now.
  Shot Grab(const Rect& area);
  Shot GrabScreen();

  // Asks the window to close the way a window manager's close box does.
  bool SendDeleteWindow(::Window window);

  // Drags `uris` (as text/uri-list) from a window of this client onto the screen point
  // (x, y) and drops them there, as a file manager does through XDND: enter, position, the
  // target's status, drop, the data asked for through the XdndSelection, finished. Empty
  // when the target took the drop and said it was finished within `limit`, else what went
  // wrong.
  std::string DropUris(const std::vector<std::string>& uris, int x, int y, Millis limit);

  // What the owner of the CLIPBOARD selection gives for `target` (an atom's name: "UTF8_STRING",
  // a MIME type), as another program asks for it; for "TARGETS" the names of the atoms offered,
  // a line each. Nothing when no one owns it, it is refused, or no answer comes within `limit`.
  std::optional<std::string> ReadClipboard(const std::string& target, Millis limit);
  // Owns the CLIPBOARD selection, offering `offers` (a target's name, its bytes), runs `then`,
  // and answers every request for it until `done` holds or `limit` passes; false when it could
  // not own the selection or `done` never held.
  bool ServeClipboard(const std::vector<std::pair<std::string, std::string>>& offers,
                      const std::function<void()>& then, const std::function<bool()>& done,
                      Millis limit);

 private:
  // The key that gives `keysym`, and whether Shift is needed for it.
  std::optional<std::pair<unsigned, bool>> KeyFor(unsigned long keysym);
  std::optional<::Window> FindNow(const std::string& title);
  void Flush();
  // The top-level window at the screen point that takes drops, and its XDND version.
  std::optional<std::pair<::Window, long>> DropTargetAt(int x, int y);

  ::Display* display_ = nullptr;
};

}  // namespace xsession
