/*
 * Answers window, message, shell, INI and message-text calls from one process-wide Desktop, from
 * files and from a fixed table. Window calls look a handle up in the desktop's map, while messages
 * and shell requests are appended to its lists before an answer is given. The calls that return
 * text share `copyOut`, so they cut and end it in the same way. Titles are kept as ANSI bytes, and
 * shell arguments are decoded before they are recorded.
 */
#include "runtime/win32.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "runtime/codepage.hpp"
#include "runtime/fs.hpp"
#include "runtime/strings.hpp"

// Passed on below, so that the started program gets this process's environment.
extern "C" char** environ;

namespace rt::win32 {
namespace {

// Copies at most size - 1 bytes of `value` and a NUL into `buffer`, never past
// its end, and answers the count of value bytes copied.
std::int32_t copyOut(const std::string& value, std::string& buffer, std::int32_t size) {
  // The smaller of the stated size and the real buffer counts. A negative size or an empty buffer
  // gives 0 with nothing written, not even a NUL.
  const std::int64_t room = std::min<std::int64_t>(size, static_cast<std::int64_t>(buffer.size()));
  if (room <= 0) return 0;
  // One byte is kept for the NUL: "hello" with room for 4 gives "hel", a NUL and the answer 3.
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(room - 1, static_cast<std::int64_t>(value.size())));
  std::memcpy(buffer.data(), value.data(), n);
  buffer[n] = '\0';
  return static_cast<std::int32_t>(n);
}


// The value of key in section of the INI text, or false when either is missing.
bool lookUp(const std::string& text, const std::string& section, const std::string& key, std::string& value) {
  bool inSection = false;
  std::size_t pos = 0;
  // The last line may lack a line feed; `end` is then the text's size, and `pos` moves one past
  // it, which ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(std::string_view(text).substr(pos, end - pos), kWhiteSpace);
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // The length between the brackets is `close` - 1: in "[Main]" the bracket is at 5, which
      // gives 4 characters. Without a closing bracket the rest of the line is the name.
      const std::string_view inside = std::string_view(line).substr(1, close == std::string::npos ? close : close - 1);
      const std::string name = trim(inside, kWhiteSpace);
      // A second section of the same name further down is therefore not searched.
      if (inSection) return false;  // the section ended without the key
      inSection = sameIgnoringCase(name, section);
      continue;
    }
    if (!inSection) continue;
    // The first equals sign divides the line, so a value may contain more of them.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!sameIgnoringCase(trim(std::string_view(line).substr(0, eq), kWhiteSpace), key)) continue;
    value = trim(std::string_view(line).substr(eq + 1), kWhiteSpace);
    // The size test keeps a lone quote from being taken as a pair. Blanks inside the quotes stay,
    // since the trimming came before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return true;
  }
  return false;
}

struct SystemText {
  std::int32_t code;
  const char* text;
};

// The texts of the system codes that the plug-in's log lines quote.
constexpr SystemText kSystemTexts[] = {
    {0, "The call succeeded."},
    {1, "The function is not supported."},
    {2, "The file or registry entry does not exist."},
    {3, "The path does not exist."},
    {5, "Access was refused."},
    {6, "The handle is not valid."},
    {8, "There is not enough memory for this call."},
    {13, "The data are not valid."},
    {87, "An argument is not valid."},
    {122, "The buffer is too small for the data."},
    {234, "More data are available than the buffer holds."},
    {259, "There are no more items."},
    {1009, "The registry is damaged."},
    {1010, "The registry key is not valid."},
    {1011, "The registry key could not be opened."},
    {1012, "The registry key could not be read."},
    {1013, "The registry key could not be written."},
    {1018, "The registry key has been marked for deletion."},
};

Desktop& theDesktop() {
  static Desktop d;
  return d;
}

}  // namespace

// The default member values are set before this body runs, so `addWindow` already has its first
// handle, and the main window gets 0x10010.
Desktop::Desktop() { mainWindow_ = addWindow("Finale", Rect{0, 0, 1024, 768}); }

std::int32_t Desktop::addWindow(const std::string& titleUtf8, const Rect& rect) {
  // Handles go up in steps of 16 and are not used again after `removeWindow`, so an old handle
  // does not reach a newer window.
  const std::int32_t h = nextHandle_;
  nextHandle_ += 0x10;
  windows_[h] = Window{toAnsi(titleUtf8), rect};
  return h;
}

void Desktop::removeWindow(std::int32_t hwnd) { windows_.erase(hwnd); }

// An unknown handle is ignored without a sign to the caller.
void Desktop::setTitle(std::int32_t hwnd, const std::string& titleUtf8) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.title = toAnsi(titleUtf8);
}

void Desktop::setRect(std::int32_t hwnd, const Rect& rect) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.rect = rect;
}

Desktop& desktop() { return theDesktop(); }

std::int32_t OpenWithDesktop(const ShellRequest& request) {
  if (request.file.empty()) return 2;
  std::string program = "xdg-open";
  std::string file = request.file;
  // argv needs writable char pointers, hence the local copies. They must outlive the spawn call.
  char* argv[] = {program.data(), file.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and answers an error number, not -1, so any value but 0 is a
  // failure.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return 2;
  int status = 0;
  // Blocks until the program ends and collects its status, so that no zombie process is left
  // behind.
  if (waitpid(pid, &status, 0) != pid) return 2;
  // A program ended by a signal counts as failed. ShellExecute reports success by a value above
  // 32, which 42 satisfies.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 42 : 2;
}
// This also drops the installed opener and starts the handles again at 0x10010.
void resetDesktop() { theDesktop() = Desktop{}; }

// The pointer leads into the map and is good only until the window is removed or the desktop
// reset.
const std::string* Desktop::titleBytes(std::int32_t hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second.title;
}

const Rect* Desktop::rect(std::int32_t hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second.rect;
}

// On 0 the caller's `rect` is left as it was.
std::int32_t GetWindowRect(std::int32_t hwnd, Rect& rect) {
  const Rect* r = desktop().rect(hwnd);
  if (!r) return 0;
  rect = *r;
  return 1;
}

// Counts bytes without the NUL, so `GetWindowTextA` needs a size one larger to give the whole
// title.
std::int32_t GetWindowTextLengthA(std::int32_t hwnd) {
  const std::string* t = desktop().titleBytes(hwnd);
  return t ? static_cast<std::int32_t>(t->size()) : 0;
}

std::int32_t GetWindowTextA(std::int32_t hwnd, std::string& buffer, std::int32_t size) {
  const std::string* t = desktop().titleBytes(hwnd);
  // A missing window is treated as an empty title: the buffer gets just a NUL, if it has room, and
  // the answer is 0.
  return copyOut(t ? *t : std::string(), buffer, size);
}

std::int32_t SendMessageA(std::int32_t hwnd, std::int32_t msg, std::int32_t wParam, std::int32_t lParam) {
  Desktop& d = desktop();
  d.sentMessages.push_back(SentMessage{hwnd, msg, wParam, lParam});
  return d.sendMessageResult;
}

std::int32_t ShellExecuteA(std::int32_t hwnd, const std::string& verb, const std::string& file,
                           const std::string& parameters, const std::string& folder, std::int32_t show) {
  Desktop& d = desktop();
  ShellRequest r{hwnd, fromAnsi(verb), fromAnsi(file), fromAnsi(parameters), fromAnsi(folder), show};
  // Recorded before the opener runs, so the request is in the list even if the opener fails.
  d.shellRequests.push_back(r);
  if (d.opener) return d.opener(r);
  return d.shellResult;
}

std::int32_t GetPrivateProfileStringA(const std::string& section, const std::string& key, const std::string& def,
                                      std::string& buffer, std::int32_t size, const std::string& file) {
  std::string value = def;
  try {
    const std::string path = fromAnsi(file);
    if (!path.empty() && fs::FileExists(path)) {
      // Kept apart from `value`, so the default stands unless the lookup succeeds.
      std::string found;
      if (lookUp(fs::ReadAllBytes(path), section, key, found)) value = found;
    }
  } catch (...) {
    // An unreadable file counts as a missing one, as it does for the system.
  }
  return copyOut(value, buffer, size);
}

std::int32_t FormatMessageA(std::int32_t flags, std::int32_t code, std::int32_t /*language*/, std::string& buffer,
                            std::int32_t size) {
  // Without the system flag nothing is looked up and the buffer is left untouched, as it is for a
  // code not in the table.
  if ((flags & kFormatMessageFromSystem) == 0) return 0;
  for (const SystemText& t : kSystemTexts) {
    if (t.code == code) return copyOut(toAnsi(t.text), buffer, size);
  }
  return 0;
}

}  // namespace rt::win32
