#pragma once
// The Win32 calls the plug-in makes outside the registry, over a headless
// desktop: the host's main window (a title and a rectangle), the screen and
// its twips per pixel, window messages and shell requests (recorded, never
// acted on unless an opener is installed), INI files read from disk, and the
// system's message texts. Texts cross these calls as bytes of the ANSI code
// page, as they would to the real calls.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rt {

// A form's place and size in twips (1/1440 inch).
struct Form {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

namespace win32 {

// A window rectangle in screen pixels.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const Rect&) const = default;
};

struct SentMessage {
  std::int32_t hwnd = 0;
  std::int32_t msg = 0;
  std::int32_t wParam = 0;
  std::int32_t lParam = 0;
  bool operator==(const SentMessage&) const = default;
};

// A shell request as it arrived; the texts are UTF-8 (decoded from the ANSI
// bytes), empty where the caller passed none.
struct ShellRequest {
  std::int32_t hwnd = 0;
  std::string verb;
  std::string file;
  std::string parameters;
  std::string folder;
  std::int32_t show = 0;
};

// The headless desktop. One per process; tests reset it.
class Desktop {
 public:
  Desktop();

  // Windows. The main window exists from the start.
  std::int32_t mainWindow() const { return mainWindow_; }
  std::int32_t addWindow(const std::string& titleUtf8, const Rect& rect);
  void removeWindow(std::int32_t hwnd);
  bool hasWindow(std::int32_t hwnd) const { return windows_.count(hwnd) != 0; }
  void setTitle(std::int32_t hwnd, const std::string& titleUtf8);
  void setRect(std::int32_t hwnd, const Rect& rect);
  // Null for a window that does not exist; the title as ANSI bytes.
  const std::string* titleBytes(std::int32_t hwnd) const;
  const Rect* rect(std::int32_t hwnd) const;

  // Screen size in pixels and the twips per pixel of each axis.
  std::int32_t screenWidthPixels = 1280;
  std::int32_t screenHeightPixels = 1024;
  double twipsPerPixelX = 15;
  double twipsPerPixelY = 15;
  // Screen size in twips, as forms measure it.
  double screenWidth() const { return screenWidthPixels * twipsPerPixelX; }
  double screenHeight() const { return screenHeightPixels * twipsPerPixelY; }

  // Every message sent, in order, and the answer that SendMessageA gives.
  std::vector<SentMessage> sentMessages;
  std::int32_t sendMessageResult = 0;

  // Every shell request, in order. Without an opener a request is only
  // recorded and answered with `shellResult`; an opener (the command-line
  // host's) acts on it and gives the answer.
  std::vector<ShellRequest> shellRequests;
  std::int32_t shellResult = 42;
  std::function<std::int32_t(const ShellRequest&)> opener;

 private:
  struct Window {
    std::string title;  // ANSI bytes
    Rect rect;
  };
  std::map<std::int32_t, Window> windows_;
  std::int32_t mainWindow_ = 0;
  std::int32_t nextHandle_ = 0x00010010;
};

Desktop& desktop();

// An opener for the command-line host: hands the request's file to the
// desktop's usual opener ("xdg-open") as one argument, with no shell between,
// and waits for the opener to return. Answers 42 when it ran and succeeded,
// 2 (file not found) otherwise. Tests never install it.
std::int32_t OpenWithDesktop(const ShellRequest& request);
// A fresh desktop: one main window, the default screen, nothing recorded.
void resetDesktop();

// --- The calls, with their Win32 argument forms (texts as ANSI bytes) ---

// 0 for a window that does not exist.
std::int32_t GetWindowRect(std::int32_t hwnd, Rect& rect);
// 0 for a window that has gone.
std::int32_t GetWindowTextLengthA(std::int32_t hwnd);
// Copies at most size - 1 bytes of the title and a NUL into `buffer` (never
// past its end) and answers the count copied.
std::int32_t GetWindowTextA(std::int32_t hwnd, std::string& buffer, std::int32_t size);
std::int32_t SendMessageA(std::int32_t hwnd, std::int32_t msg, std::int32_t wParam, std::int32_t lParam);
// An empty text stands for "none".
std::int32_t ShellExecuteA(std::int32_t hwnd, const std::string& verb, const std::string& file,
                           const std::string& parameters, const std::string& folder, std::int32_t show);

// Reads `key` of `section` from the INI file `file` (names compared without
// regard to letter case; the value trimmed of blanks and of one pair of
// enclosing quotes). When the file, the section or the key is missing, the
// default is taken. At most size - 1 bytes of the value and a NUL are copied
// into `buffer`, never past its end; the rest of the buffer is left as it
// was. Answers the count copied, without the NUL.
std::int32_t GetPrivateProfileStringA(const std::string& section, const std::string& key, const std::string& def,
                                      std::string& buffer, std::int32_t size, const std::string& file);

inline constexpr std::int32_t kFormatMessageFromSystem = 0x1000;
// The system's text for `code` (flag kFormatMessageFromSystem), at most
// size - 1 bytes of it followed by a NUL; answers the count written, 0 for a
// code without a text.
std::int32_t FormatMessageA(std::int32_t flags, std::int32_t code, std::int32_t language, std::string& buffer,
                            std::int32_t size);

}  // namespace win32
}  // namespace rt
