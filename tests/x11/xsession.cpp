/*
 * Runs GUI tests against a private X server: it starts programs, Xvfb among them, as child
 * processes, then acts as an X client that finds windows, fakes pointer and key input, takes
 * pictures of the screen and plays the other side in clipboard and drag-and-drop exchanges. The
 * usual order is VirtualServer::Start, then Session::Open with the display name it worked out,
 * then the rest of Session, which works on the one connection in display_. Fake input is synced
 * with the server, but the program under test reacts in its own time, so results are awaited by
 * polling against a time limit. A Child owns its process and kills it on destruction, so the
 * objects must live as long as the processes are needed.
 */
#include "xsession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;

namespace xsession {

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while the tree is walked; an error about one that has just gone must
// not end the test process, as Xlib's default handler would.
int IgnoreXError(::Display*, XErrorEvent*) {
  // Xlib ignores the value. The call that failed still tells its caller through its own result,
  // such as a zero status, and that is what the methods below test.
  return 0;
}

// Xlib ends the process after this returns; the message at least says why.
int ReportLostServer(::Display*) {
  std::fprintf(stderr, "the connection to the X server broke: did Xvfb die?\n");
  return 0;
}

// Turns a waitpid status into one of two cases: exit(3) gives exited with code 3, a death by
// SIGKILL gives signal 9 and leaves exited unset.
ExitStatus Decode(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// Builds the null-terminated pointer array that execve takes. The pointers lead into the strings
// themselves, so the vector must outlive the result and stay unchanged meanwhile.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// PNG pieces: the checksums are written out here so that a failure picture needs no library.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      // Each entry is the effect of one byte on the remainder, found by shifting out its eight
      // bits, lowest first. The table is built once, on the first call.
      uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i)
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Appends the highest byte first, as PNG and the zlib trailer need: 0x01020304 becomes 01 02 03 04
// on any host.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data: a header of 13 bytes is stored with length 13 and a CRC over 17 bytes.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

// Polls `ready` until it holds or the limit has passed. It is asked before the first sleep, so a
// condition that already holds costs no delay.
bool WaitFor(const std::function<bool()>& ready, Millis limit, Millis step) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    // One last look after the deadline: the condition may have come true since the check above,
    // notably when the thread was held up for long.
    if (Clock::now() >= deadline) return ready();
    std::this_thread::sleep_for(step);
  }
}

std::string ToString(Rgb colour) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", colour.r, colour.g, colour.b);
  return text;
}

// The result has the size of `area` even where that reaches past the picture; such pixels are a
// default Rgb. From a picture 10 wide, an area with x 8 and width 4 takes columns 8 and 9 and
// fills the two beyond. Pixel (0,0) of the part is (area.x, area.y) of the whole.
Shot Shot::Crop(const Rect& area) const {
  Shot part;
  part.width = area.width;
  part.height = area.height;
  part.pixels.reserve(static_cast<size_t>(area.width) * area.height);
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      part.pixels.push_back(Contains(x, y) ? At(x, y) : Rgb{});
  return part;
}

bool WritePng(const Shot& shot, const std::string& path) {
  std::vector<uint8_t> raw;
  // Each row is one filter byte and three bytes a pixel: a picture of 2 by 2 takes 2 * (2 * 3 + 1)
  // = 14 bytes.
  raw.reserve(static_cast<size_t>(shot.width * 3 + 1) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < shot.width; ++x) {
      const Rgb c = shot.At(x, y);
      raw.insert(raw.end(), {c.r, c.g, c.b});
    }
  }
  // A zlib stream of stored blocks, with its Adler-32 at the end.
  std::vector<uint8_t> zlib = {0x78, 0x01};
  size_t done = 0;
  // A stored block holds at most 65535 bytes, as its length field has 16 bits. 70000 bytes become
  // a block of 65535 and a last one of 4465. The test stands at the end so that an empty picture
  // still gets the one final block a stream must have.
  do {
    const size_t len = std::min<size_t>(65535, raw.size() - done);
    // The first byte of a block is 1 for the last block and 0 for the others; a reader stops at
    // the 1.
    zlib.push_back(done + len == raw.size() ? 1 : 0);
    // The length goes low byte first, unlike the other numbers in the file, and is followed by its
    // complement: 4465 is 0x1171, stored as 71 11 8E EE.
    zlib.insert(zlib.end(), {static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8),
                             static_cast<uint8_t>(~len), static_cast<uint8_t>(~len >> 8)});
    zlib.insert(zlib.end(), raw.begin() + done, raw.begin() + done + len);
    done += len;
  } while (done < raw.size());
  // Adler-32 runs over the raw bytes, not the blocks around them. Both sums stay below 65521, so
  // each fits in its 16-bit half of the final value.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(zlib, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(shot.width));
  PutBigEndian(header, static_cast<uint32_t>(shot.height));
  // Eight bits a sample, colour type 2 (RGB without alpha), then the standard compression and
  // filter methods and no interlacing. This must match the three bytes a pixel written above.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});

  std::ofstream file(path, std::ios::binary);
  // If the file could not be opened, the write does nothing and the stream stays in its failed
  // state, which gives the false result.
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(file);
}

std::string ToString(const ExitStatus& status) {
  return status.exited ? "exit code " + std::to_string(status.code)
                       : "killed by signal " + std::to_string(status.signal);
}

// ---------------------------------------------------------------------------------------------

Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) {
  // The moved-from object must forget the process, or its destructor would kill the child that now
  // belongs to this one.
  other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The process held so far is killed and reaped before its pid is overwritten; after that
    // nothing could reach it.
    Kill();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

Child::~Child() {
  Kill();
}

Child Child::Start(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& logFile,
                   std::string* error) {
  Child child;
  // Tells the parent why exec failed; closed by a successful exec.
  int report[2];
  // The pipe turns a failed exec into an error message. Both ends close on exec, so a successful
  // exec shows as end of file and a failed one as the errno value.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return child;
  }
  // Copies, because execve wants pointers to non-const characters. They are laid out before the
  // fork so that the child need not allocate memory. argv[0] must be there and be a path, since
  // execve does not search PATH.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environment;
  std::vector<char*> argPointers = Pointers(args);
  std::vector<char*> envPointers = Pointers(env);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return child;
  }
  if (pid == 0) {
    // Nothing may outlive a test that was killed on its timeout.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died between fork and prctl, and then its death signal would never come.
    // A changed parent pid shows that case.
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    if (!logFile.empty()) {
      // Append mode keeps what the file already holds and puts each write at its end. Output and
      // error share the one descriptor, so their order is kept.
      const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(log);
      }
    }
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execve(argPointers[0], argPointers.data(), envPointers.data());
    // Only reached when exec failed. errno is saved first, before another call can change it.
    const int code = errno;
    [[maybe_unused]] ssize_t ignored = ::write(report[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(report[1]);
  int code = 0;
  // Blocks until the child has run exec or given up: 0 bytes mean exec closed the pipe, a whole
  // int is the reason it failed. The parent has to close its own write end first, or end of file
  // would never come.
  const ssize_t got = ::read(report[0], &code, sizeof code);
  ::close(report[0]);
  child.pid_ = pid;
  if (got == static_cast<ssize_t>(sizeof code)) {
    *error = "cannot run " + argv[0] + ": " + std::strerror(code);
    // The child exits right after reporting, so this normally reaps it at once. Resetting pid_
    // then makes the object stand for no process.
    child.WaitExit(Millis(2000));
    child.pid_ = -1;
  }
  return child;
}

// Asks without blocking, and reaps the child if it has ended. Once status_ is set, waitpid must
// not be called again: the pid is free and may come to belong to another process.
bool Child::Running() {
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) status_ = Decode(status);
  return !status_;
}

// Polls every 10 ms. An empty result means the child is still running after the limit, or that
// there is no child to wait for; a timeout does not kill it.
std::optional<ExitStatus> Child::WaitExit(Millis limit) {
  if (pid_ <= 0) return std::nullopt;
  WaitFor([this] { return !Running(); }, limit, Millis(10));
  return status_;
}

// Ends the child at once and waits until it is reaped, so no zombie stays. Running comes first
// because a child that has already been reaped must not be signalled by its old pid. Repeated
// calls do nothing, as pid_ is then -1.
void Child::Kill() {
  if (pid_ <= 0) return;
  if (Running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) status_ = Decode(status);
  }
  pid_ = -1;
}

// Copies this process's environment with changes: "LANG=C" sets or replaces a variable, while a
// bare "LANG" removes it. Names are compared whole, so "LANG" leaves "LANGUAGE=en" alone.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  // Without a '=', find gives npos and substr returns the whole entry, which is how a bare name
  // matches.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool changed = false;
    for (const std::string& change : changes)
      changed = changed || nameOf(change) == nameOf(text);
    if (!changed) result.push_back(text);
  }
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) result.push_back(change);
  return result;
}

std::string FileUri(const std::string& path) {
  static const char digits[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    // isalnum is undefined for negative values, and the digit lookups need 0 to 255. A UTF-8
    // letter such as é, bytes C3 A9, becomes %C3%A9.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("-._~/", c) != nullptr) {
      uri += c;
    } else {
      uri += '%';
      uri += digits[byte >> 4];
      uri += digits[byte & 15];
    }
  }
  return uri;
}

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive so that an empty last entry counts. "/bin:" has size 5: the first pass
  // tries /bin and moves start to 5, the second finds an empty entry, which means the current
  // directory.
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

bool VirtualServer::Start(int width, int height, const std::string& logFile, std::string* error,
                          Millis limit) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    *error = "Xvfb is not on PATH: these tests need a real X server (Debian package xvfb)";
    return false;
  }
  // The server picks a free display number itself and sends it through this pipe, so test runs
  // side by side do not compete for a fixed one.
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // The child keeps the write end across exec; only the server writes there.
  const int serverFd = ::fcntl(ready[1], F_DUPFD, 10);
  ::close(ready[1]);
  // Size and depth in the server's notation, such as 1280x800x24.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd names the descriptor for the display number. -noreset keeps the server from
  // resetting when its last client leaves, so sessions may come and go.
  server_ = Child::Start({xvfb, "-displayfd", std::to_string(serverFd), "-screen", "0", screen,
                          "-dpi", "96", "-nolisten", "tcp", "-noreset"},
                         EnvironmentWith({}), logFile, error);
  ::close(serverFd);
  if (!server_.Started()) {
    ::close(ready[0]);
    return false;
  }

  std::string number;
  const auto deadline = Clock::now() + limit;
  // The number counts only once its newline has come. A read may bring just part of it, and taking
  // "1" out of "12" would name another display.
  while (number.find('\n') == std::string::npos) {
    // The time left is worked out anew on each pass, so several short reads together still keep to
    // the limit.
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    pollfd waiting{ready[0], POLLIN, 0};
    if (left <= 0 || ::poll(&waiting, 1, static_cast<int>(left)) <= 0) break;
    char buffer[32];
    const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
    // Zero bytes mean that the write end is closed, as when the server has died. The parent's copy
    // was closed above, so this ends the wait early.
    if (got <= 0) break;
    number.append(buffer, static_cast<size_t>(got));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    // The server's own output usually holds the reason, so it is added to the error.
    std::ifstream log(logFile);
    const std::string said{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    *error = "Xvfb did not report its display within " + std::to_string(limit.count()) + " ms" +
             (said.empty() ? std::string() : "; it said:\n" + said);
    Stop();
    return false;
  }
  // "99" and a newline become ":99", the form XOpenDisplay takes.
  name_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

// Asks with SIGTERM first, so that the server can remove its lock file and socket; a server that
// is still there after three seconds is killed. Without a started server this does nothing.
void VirtualServer::Stop() {
  if (!server_.Started()) return;
  if (server_.Running()) {
    ::kill(server_.Pid(), SIGTERM);
    server_.WaitExit(Millis(3000));
  }
  server_.Kill();
  name_.clear();
}

// ---------------------------------------------------------------------------------------------

Session::~Session() {
  Close();
}

void Session::Close() {
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
}

// Both handlers hold for the whole process, not just this connection, and are set before anything
// can fail. If only XTEST is missing, the result is false but the connection stays open until
// Close.
bool Session::Open(const std::string& displayName, std::string* error) {
  XSetErrorHandler(IgnoreXError);
  XSetIOErrorHandler(ReportLostServer);
  display_ = XOpenDisplay(displayName.c_str());
  if (display_ == nullptr) {
    *error = "cannot open display " + displayName;
    return false;
  }
  int event = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event, &errorBase, &major, &minor)) {
    *error = "the X server has no XTEST extension";
    return false;
  }
  return true;
}

::Window Session::Root() const {
  return DefaultRootWindow(display_);
}

void Session::Flush() {
  // XSync waits until the server has processed every request sent so far, where XFlush would only
  // send them. False keeps the events that arrive meanwhile in the queue.
  XSync(display_, False);
}

// Prefers the UTF-8 title of the desktop conventions and falls back to the older WM_NAME when that
// is absent, empty or of another type. A window without either, or one that has gone, gives an
// empty string.
std::string Session::Title(::Window window) {
  const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in units of four bytes, so up to 4096 bytes of title are read.
  if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(display_, window, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// True when the window and all its ancestors are mapped; it may still be covered by others. A
// window that no longer exists gives false like a hidden one, and WaitGone relies on this.
bool Session::Viewable(::Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Searches the whole tree, since a window manager may put an application's window inside a frame
// of its own. The title must match exactly.
std::optional<::Window> Session::FindNow(const std::string& title) {
  std::vector<::Window> pending = {Root()};
  while (!pending.empty()) {
    // XQueryTree lists children from bottom to top, so taking from the back visits the uppermost
    // first. Of two windows with the same title, the upper one is found.
    const ::Window window = pending.back();
    pending.pop_back();
    if (window != Root() && Title(window) == title && Viewable(window)) return window;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Fails for a window that went away after it was listed; its branch is then skipped.
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
      pending.insert(pending.end(), children, children + count);
      if (children != nullptr) XFree(children);
    }
  }
  return std::nullopt;
}

std::optional<::Window> Session::FindWindow(const std::string& title, Millis limit) {
  std::optional<::Window> found;
  // Each try walks the tree anew, with several round trips for each window, hence the longer step
  // of 50 ms.
  WaitFor([&] { return (found = FindNow(title)).has_value(); }, limit, Millis(50));
  return found;
}

bool Session::WaitViewable(::Window window, Millis limit) {
  return WaitFor([&] { return Viewable(window); }, limit);
}

bool Session::WaitGone(::Window window, Millis limit) {
  return WaitFor([&] { return !Viewable(window); }, limit);
}

// Lists the direct children of the root from bottom to top. Under a window manager that frames its
// windows, these are the frames.
std::vector<std::pair<::Window, Rect>> Session::ViewableTopLevels() {
  std::vector<std::pair<::Window, Rect>> found;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, Root(), &root, &parent, &children, &count) == 0) return found;
  for (unsigned i = 0; i < count; ++i) {
    if (!Viewable(children[i])) continue;
    if (const auto rect = ScreenRect(children[i])) found.emplace_back(children[i], *rect);
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool Session::WaitFocus(::Window window, Millis limit) {
  return WaitFor(
      [&] {
        ::Window focus = 0;
        int revert = 0;
        // The answer may also be None or PointerRoot. Neither is a window whose parents could be
        // followed, so the loop below ends on them.
        XGetInputFocus(display_, &focus, &revert);
        // Walk up from the focus: a toolkit may focus a child of its top-level window.
        while (focus != None && focus != PointerRoot && focus != Root()) {
          if (focus == window) return true;
          ::Window root = 0, parent = 0, *children = nullptr;
          unsigned count = 0;
          // The focused window may vanish during the walk. That counts as no focus for now, and
          // the next poll asks again.
          if (XQueryTree(display_, focus, &root, &parent, &children, &count) == 0) return false;
          if (children != nullptr) XFree(children);
          focus = parent;
        }
        return false;
      },
      limit);
}

std::optional<Rect> Session::ScreenRect(::Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  // The x and y among the attributes are relative to the parent, so the window's own origin is
  // translated to the root instead. It lies inside the border, as do the width and height.
  if (!XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child)) return std::nullopt;
  return Rect{x, y, attributes.width, attributes.height};
}

void Session::MovePointer(int x, int y) {
  // The coordinates are absolute on the screen. The last argument of the XTest calls is a delay in
  // milliseconds, and CurrentTime, being 0, means at once.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  Flush();
}

// The button stays down until ReleaseButton, so a drag is a press, some MovePointer calls and a
// release.
void Session::PressButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  Flush();
}

void Session::ReleaseButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  Flush();
}

void Session::Click(int x, int y, unsigned button) {
  MovePointer(x, y);
  // A toolkit may take a press that comes with no time after the move as a press elsewhere.
  std::this_thread::sleep_for(Millis(60));
  PressButton(button);
  std::this_thread::sleep_for(Millis(30));
  ReleaseButton(button);
}

// Finds the key for a keysym and whether it needs Shift. On a usual layout 'a' and 'A' give the
// same keycode, with false and true.
std::optional<std::pair<unsigned, bool>> Session::KeyFor(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) return std::nullopt;
  if (XkbKeycodeToKeysym(display_, code, 0, 0) == keysym) return std::make_pair(code, false);
  if (XkbKeycodeToKeysym(display_, code, 0, 1) == keysym) return std::make_pair(code, true);
  // The keysym sits in another group or level of the key, so it is taken without Shift.
  return std::make_pair(code, false);
}

bool Session::TapKey(unsigned long keysym, bool shift, bool control, bool alt) {
  const auto key = KeyFor(keysym);
  if (!key) return false;
  const KeyCode shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
  const KeyCode controlKey = XKeysymToKeycode(display_, XK_Control_L);
  const KeyCode altKey = XKeysymToKeycode(display_, XK_Alt_L);
  // Checked before any key goes down, so that a false result leaves no modifier pressed.
  if (alt && altKey == 0) return false;
  // Shift is pressed if the caller asks for it or the character needs it, but only once: 'A' with
  // control sends control, shift and the key down, then the key, shift and control up.
  const bool withShift = shift || key->second;
  if (alt) XTestFakeKeyEvent(display_, altKey, True, CurrentTime);
  if (control) XTestFakeKeyEvent(display_, controlKey, True, CurrentTime);
  if (withShift) XTestFakeKeyEvent(display_, shiftKey, True, CurrentTime);
  XTestFakeKeyEvent(display_, key->first, True, CurrentTime);
  XTestFakeKeyEvent(display_, key->first, False, CurrentTime);
  if (withShift) XTestFakeKeyEvent(display_, shiftKey, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display_, controlKey, False, CurrentTime);
  if (alt) XTestFakeKeyEvent(display_, altKey, False, CurrentTime);
  // The events are sent together and synced once, after the modifiers are up again.
  Flush();
  std::this_thread::sleep_for(Millis(5));
  return true;
}

// Types printable ASCII, newline and tab. The whole text is checked first, so a character without
// a key gives false with nothing typed. Bytes of a longer UTF-8 character lie outside the range
// and are refused too.
bool Session::TypeText(std::string_view text) {
  std::vector<unsigned long> keysyms;
  for (const char c : text) {
    unsigned long keysym = 0;
    if (c == '\n')
      keysym = XK_Return;
    else if (c == '\t')
      keysym = XK_Tab;
    else if (c >= 0x20 && c <= 0x7E)
      keysym = static_cast<unsigned char>(c);  // Latin-1 keysyms are the character codes
    if (keysym == 0 || !KeyFor(keysym)) return false;
    keysyms.push_back(keysym);
  }
  for (const unsigned long keysym : keysyms)
    TapKey(keysym);
  return true;
}

// Reads the picture from the root window, so it shows what is on screen, without the pointer.
// Unlike Crop, it needs an area wholly inside the screen; when the server refuses, the result is
// an empty Shot.
Shot Session::Grab(const Rect& area) {
  Shot shot;
  XImage* image = XGetImage(display_, Root(), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return shot;
  auto channel = [](unsigned long pixel, unsigned long mask) {
    // Without this, a mask with no bits would keep the loop below running for ever.
    if (mask == 0) return uint8_t{0};
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
      ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    // Scales any channel width to 0 to 255. With the mask 0xF800, a value of 16 out of 31 gives 16
    // * 255 / 31 = 131; an eight-bit channel keeps its value.
    return static_cast<uint8_t>(value * 255 / top);
  };
  shot.width = area.width;
  shot.height = area.height;
  shot.pixels.reserve(static_cast<size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      shot.pixels.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                             channel(pixel, image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return shot;
}

Shot Session::GrabScreen() {
  const int screen = DefaultScreen(display_);
  return Grab({0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)});
}

// Asks the window to close, as a window manager's close button would. The program may refuse or
// show a question first, and true only says that the message was sent, so the caller should follow
// with WaitGone.
bool Session::SendDeleteWindow(::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display_, window, False, NoEventMask, &event);
  Flush();
  return sent != 0;
}

// Goes down from the root to the window under the point and returns the first one that announces
// XdndAware, with its version. Reaching the innermost window without finding one gives an empty
// result.
std::optional<std::pair<::Window, long>> Session::DropTargetAt(int x, int y) {
  const Atom aware = XInternAtom(display_, "XdndAware", False);
  ::Window window = Root();
  int fromX = x, fromY = y;
  for (;;) {
    int inX = 0, inY = 0;
    ::Window child = None;
    // Source and destination are the same window here, because only the child under the point is
    // wanted.
    if (!XTranslateCoordinates(display_, window, window, fromX, fromY, &inX, &inY, &child) ||
        child == None)
      return std::nullopt;
    ::Window ignored = None;
    // Moves the point into the child's coordinates for the next round: (300,200) on the root
    // becomes (200,150) in a frame at (100,50).
    XTranslateCoordinates(display_, window, child, fromX, fromY, &fromX, &fromY, &ignored);
    window = child;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      // Xlib hands out data of format 32 as longs, even where a long has 64 bits. A malformed
      // property counts as none, and the search goes on further down.
      const long version = count == 1 && format == 32 ? *reinterpret_cast<long*>(data) : -1;
      XFree(data);
      if (version >= 0) return std::make_pair(window, version);
    }
  }
}

// Plays the source of an XDND drop by messages alone; the pointer neither moves nor presses. The
// result is empty on success and otherwise says which step failed. The URIs go out as given, so
// they must be encoded already, as FileUri does.
std::string Session::DropUris(const std::vector<std::string>& uris, int x, int y, Millis limit) {
  const auto target = DropTargetAt(x, y);
  if (!target)
    return "no window that takes drops at " + std::to_string(x) + "," + std::to_string(y);
  // Versions below 3 put XdndAware elsewhere and are long gone.
  if (target->second < 3) return "the target speaks XDND version " + std::to_string(target->second);
  // Both sides must speak the same version: the target's own, but no higher than 5.
  const long version = std::min(target->second, 5L);
  const auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
  const Atom selection = atom("XdndSelection");
  const Atom uriList = atom("text/uri-list");
  const Atom targets = atom("TARGETS");
  const Atom copy = atom("XdndActionCopy");
  // In a text/uri-list each line ends with carriage return and newline, the last one too.
  std::string data;
  for (const std::string& uri : uris)
    data += uri + "\r\n";

  // Never mapped: it only serves as the address for the target's replies and as the owner of the
  // selection.
  const ::Window source = XCreateSimpleWindow(display_, Root(), -10, -10, 1, 1, 0, 0, 0);
  // Removes the window on each way out. That also ends its ownership of the selection, so it must
  // not happen before the target has fetched the data.
  struct Destroy {
    ::Display* display;
    ::Window window;
    ~Destroy() {
      XDestroyWindow(display, window);
      XSync(display, False);
    }
  } destroy{display_, source};
  XSetSelectionOwner(display_, selection, source, CurrentTime);
  // Taking a selection gives no result of its own; asking for the owner is how to learn whether it
  // worked.
  if (XGetSelectionOwner(display_, selection) != source) return "cannot own the XdndSelection";

  // The first value of each XDND message sent here is the source window, where the target sends
  // its answers.
  const auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target->first;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display_, target->first, False, NoEventMask, &event);
    Flush();
  };
  // Answers the target's requests for the data until a client message `awaited` comes; false
  // when none comes in time.
  const auto deadline = Clock::now() + limit;
  // Requests are served during both waits, since a target may look at the data before it accepts.
  // The deadline is shared too, so the whole drop keeps to one limit.
  const auto serveUntil = [&](const char* awaited, XClientMessageEvent* got) {
    const Atom wanted = atom(awaited);
    for (;;) {
      // The queue must be empty before poll is called: events Xlib has already read no longer show
      // on the socket, and poll would sleep while they wait.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.window == source &&
            event.xclient.message_type == wanted) {
          *got = event.xclient;
          return true;
        }
        if (event.type != SelectionRequest || event.xselectionrequest.selection != selection)
          continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = request.requestor;
        answer.xselection.selection = request.selection;
        answer.xselection.target = request.target;
        answer.xselection.time = request.time;
        // A requestor from before ICCCM names no property: the target stands for it.
        const Atom property = request.property != None ? request.property : request.target;
        answer.xselection.property = property;
        // The data must be in the requestor's property before the notification is sent, as the
        // requestor reads it when told.
        if (request.target == uriList) {
          XChangeProperty(display_, request.requestor, property, uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
        } else if (request.target == targets) {
          // Longs rather than 32-bit integers, because that is how Xlib takes data of format 32.
          const long offered[] = {static_cast<long>(targets), static_cast<long>(uriList)};
          XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered), 2);
        } else {
          // A notification without a property tells the requestor that this form is not on offer.
          answer.xselection.property = None;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
        Flush();
      }
      const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd waiting{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
  };

  // The version fills the top byte, so 5 becomes 0x05000000. The lowest bit stays clear, which
  // says that the types, up to three, are all in the message itself.
  send("XdndEnter", version << 24, static_cast<long>(uriList), None, None);
  // Root coordinates packed into one value, x in the upper half: (300,200) becomes 0x012C00C8.
  send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(copy));
  XClientMessageEvent status{};
  if (!serveUntil("XdndStatus", &status)) {
    // Tells the target that the drag is over, so that it does not keep showing a pending drop.
    send("XdndLeave", 0, 0, 0, 0);
    return "no XdndStatus within " + std::to_string(limit.count()) + " ms";
  }
  // The lowest bit says whether the target would accept a drop at this place.
  if ((status.data.l[1] & 1) == 0) {
    send("XdndLeave", 0, 0, 0, 0);
    return "the target does not take the drop";
  }
  send("XdndDrop", 0, CurrentTime, 0, 0);
  XClientMessageEvent finished{};
  // Most targets ask for the data only after the drop, so the source goes on serving until the
  // target says it has finished.
  if (!serveUntil("XdndFinished", &finished))
    return "no XdndFinished within " + std::to_string(limit.count()) + " ms";
  return {};
}

// Asks the clipboard's owner for one form of its content. The result is empty if there is no
// owner, it refuses or it does not answer in time. An owner that supplies empty text gives an
// empty string instead.
std::optional<std::string> Session::ReadClipboard(const std::string& target, Millis limit) {
  const auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
  const ::Window requestor = XCreateSimpleWindow(display_, Root(), -10, -10, 1, 1, 0, 0, 0);
  struct Destroy {
    ::Display* display;
    ::Window window;
    ~Destroy() {
      XDestroyWindow(display, window);
      XSync(display, False);
    }
  } destroy{display_, requestor};
  const Atom property = atom("TESVIRK_TEST_CLIPBOARD");
  const Atom wanted = atom(target.c_str());
  // The owner writes its answer into this property of the requestor window and then sends a
  // SelectionNotify. With no owner, the server itself sends one that names no property.
  XConvertSelection(display_, atom("CLIPBOARD"), wanted, property, requestor, CurrentTime);
  Flush();
  XEvent event{};
  const bool answered = WaitFor(
      [&] { return XCheckTypedWindowEvent(display_, requestor, SelectionNotify, &event) != 0; },
      limit, Millis(5));
  if (!answered || event.xselection.property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is in units of four bytes, so up to 64 MiB are read. True deletes the property once
  // it has been read to the end.
  if (XGetWindowProperty(display_, requestor, property, 0, 1 << 24, True, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::string got;
  // The TARGETS answer is a list of atoms, returned as one name a line, such as "TARGETS" and
  // "UTF8_STRING". Format 32 arrives as longs, which have the size of an Atom.
  if (type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display_, atoms[i]);
      if (name != nullptr) got += std::string(name) + "\n";
      XFree(name);
    }
  } else if (format == 8) {
    got.assign(reinterpret_cast<const char*>(data), count);
  }
  XFree(data);
  // Data in pieces (INCR) is more than these tests ask for.
  if (type == atom("INCR")) return std::nullopt;
  return got;
}

// Owns the clipboard and answers requests until done() holds; each offer is a target name with its
// data. False means that ownership failed or time ran out. The offers are withdrawn on return, as
// the owner window goes.
bool Session::ServeClipboard(const std::vector<std::pair<std::string, std::string>>& offers,
                             const std::function<void()>& then, const std::function<bool()>& done,
                             Millis limit) {
  const auto atom = [this](const std::string& name) {
    return XInternAtom(display_, name.c_str(), False);
  };
  const Atom clipboard = atom("CLIPBOARD");
  const Atom targets = atom("TARGETS");
  const ::Window owner = XCreateSimpleWindow(display_, Root(), -10, -10, 1, 1, 0, 0, 0);
  struct Destroy {
    ::Display* display;
    ::Window window;
    ~Destroy() {
      XDestroyWindow(display, window);
      XSync(display, False);
    }
  } destroy{display_, owner};
  XSetSelectionOwner(display_, clipboard, owner, CurrentTime);
  if (XGetSelectionOwner(display_, clipboard) != owner) return false;
  // Called once ownership is certain, so a paste started here finds the offers. It must not wait
  // for that paste to finish: requests are answered only after it returns.
  then();
  const auto deadline = Clock::now() + limit;
  for (;;) {
    XEvent event;
    while (XCheckTypedWindowEvent(display_, owner, SelectionRequest, &event)) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent answer{};
      answer.xselection.type = SelectionNotify;
      answer.xselection.requestor = request.requestor;
      answer.xselection.selection = request.selection;
      answer.xselection.target = request.target;
      answer.xselection.time = request.time;
      const Atom property = request.property != None ? request.property : request.target;
      answer.xselection.property = property;
      // Compares atoms, so a name must match exactly. If two offers share a name, the first is
      // used.
      const auto offer = std::find_if(offers.begin(), offers.end(), [&](const auto& o) {
        return atom(o.first) == request.target;
      });
      // The list is answered before any offer is considered. With text/plain and text/html on
      // offer it holds three atoms, TARGETS itself among them.
      if (request.target == targets) {
        std::vector<long> offered{static_cast<long>(targets)};
        for (const auto& o : offers)
          offered.push_back(static_cast<long>(atom(o.first)));
        XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()),
                        static_cast<int>(offered.size()));
      } else if (offer != offers.end()) {
        XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offer->second.data()),
                        static_cast<int>(offer->second.size()));
      } else {
        answer.xselection.property = None;
      }
      XSendEvent(display_, request.requestor, False, NoEventMask, &answer);
      Flush();
    }
    // Asked after the waiting requests are answered and before the time is checked, so a success
    // that comes at the last moment still counts.
    if (done()) return true;
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Sleeps until the server sends something, but at most 20 ms, because done() may come true
    // without any X event.
    pollfd waiting{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 20)));
  }
}

}  // namespace xsession
