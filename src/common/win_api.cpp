/*
 * Places dialogs relative to an owner window or the screen, and wraps a handful of Win32 calls.
 * Each function hands its body to `Guard` together with its own name and error number. Text
 * arguments pass through `rt::toAnsi` on the way in, and text results through `rt::fromAnsi` on
 * the way out. `CenterForm` relies on the `GetWindowRect` wrapper below; the other functions work
 * independently and keep no state between calls.
 */
#include "common/win_api.hpp"

#include <algorithm>

#include "common/errors.hpp"
#include "runtime/codepage.hpp"
#include "runtime/numbers.hpp"

namespace trelmont {

// With 15 twips per pixel, an owner 800 pixels wide at x = 100 gives a width of 12000 and a left
// of 1500; a form 6000 wide then lands at 1500 + 6000 / 2 = 4500.
void CenterForm(rt::Form& form, std::int32_t& owner) {
  Guard("CenterForm error ", 0x8004056F, [&] {
    rt::win32::Rect r;
    // The wrapper raises on failure, so the form is not moved by an unfilled rectangle.
    trelmont::GetWindowRect(owner, r);
    const rt::win32::Desktop& d = rt::win32::desktop();
    // Subtracting as doubles keeps extreme coordinates from overflowing before the scaling.
    const std::int32_t ownerWidth = rt::toInt32((static_cast<double>(r.right) - r.left) * d.twipsPerPixelX);
    const std::int32_t ownerHeight = rt::toInt32((static_cast<double>(r.bottom) - r.top) * d.twipsPerPixelY);
    const std::int32_t ownerX = rt::toInt32(r.left * d.twipsPerPixelX);
    const std::int32_t ownerY = rt::toInt32(r.top * d.twipsPerPixelY);
    // Integer division truncates toward zero: a difference of -101 halves to -50.
    const std::int32_t dx = rt::checked32(static_cast<std::int64_t>(ownerWidth) - form.Width);
    // Negative when the form is taller than its owner, which puts the form's top above the
    // owner's.
    const std::int32_t dy = rt::checked32(static_cast<std::int64_t>(ownerHeight) - form.Height);
    form.Left = rt::checked32(static_cast<std::int64_t>(ownerX) + dx / 2);
    form.Top = rt::checked32(static_cast<std::int64_t>(ownerY) + dy / 2);
    if (form.Left < 0) form.Left = 0;
    if (form.Top < 0) form.Top = 0;
  });
}

// The axes are judged separately: a form too far right keeps its `Top`.
void OffScreenCheck(rt::Form& form) {
  Guard("OffScreenCheck error ", 0x800407CF, [&] {
    const rt::win32::Desktop& d = rt::win32::desktop();
    if (form.Left > d.screenWidth()) form.Left = 0;
    if (form.Top > d.screenHeight()) form.Top = 0;
  });
}

std::int32_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                     std::string& buffer, std::int32_t size, const std::string& file) {
  return Guard("GetPrivateProfileString error ", 0x800404F2, [&] {
    // The caller's variable converts to a byte buffer with room for its
    // terminating NUL after it; what Win32 leaves there converts back whole,
    // at the variable's own length.
    std::string bytes = rt::toAnsi(buffer);
    const std::size_t length = bytes.size();
    bytes.push_back('\0');
    const std::int32_t n = rt::win32::GetPrivateProfileStringA(rt::toAnsi(section), rt::toAnsi(key), rt::toAnsi(def),
                                                               bytes, size, rt::toAnsi(file));
    // Drops just the added NUL, so a buffer of 255 bytes, 256 during the call, is 255 again; the
    // count returned tells the caller where the value ends.
    bytes.resize(length);
    buffer = rt::fromAnsi(bytes);
    return n;
  });
}

void GetWindowRect(std::int32_t hwnd, rt::win32::Rect& rect) {
  Guard("GetWindowRect error ", 0x8004045A, [&] {
    if (rt::win32::GetWindowRect(hwnd, rect) == 0) Fail(0x8004045B, "Win32 call to GetWindowRect failed");
  });
}

std::string GetWindowText(std::int32_t hwnd) {
  return Guard("GetWindowText error ", 0x800404E9, [&] {
    const std::int32_t n = rt::win32::GetWindowTextLengthA(hwnd);
    // One byte more for the terminating NUL: a title of 5 bytes needs 6.
    std::string bytes(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    const std::int32_t copied = rt::win32::GetWindowTextA(hwnd, bytes, rt::checked32(static_cast<std::int64_t>(n) + 1));
    // Cut by the count actually copied, which excludes the NUL, since the title may change between
    // the two calls.
    bytes.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return rt::fromAnsi(bytes);
  });
}

std::int32_t SendMessage(std::int32_t hwnd, std::int32_t msg, std::int32_t wParam, std::int32_t lParam) {
  return Guard("SendMessage error ", 0x8004053E, [&] { return rt::win32::SendMessageA(hwnd, msg, wParam, lParam); });
}

std::int32_t ShellExecute(std::int32_t hwnd, const std::string& verb, const std::string& file,
                          const std::string& parameters, const std::string& folder, std::int32_t show) {
  return Guard("ShellExecute error ", 0x800405B3, [&] {
    return rt::win32::ShellExecuteA(hwnd, rt::toAnsi(verb), rt::toAnsi(file), rt::toAnsi(parameters),
                                    rt::toAnsi(folder), show);
  });
}

std::string FormatMessageSystem(std::int32_t code, std::int32_t language, std::int32_t size) {
  return Guard("FormatMessageSystem error ", 0x80040564, [&] {
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    const std::int32_t n =
        rt::win32::FormatMessageA(rt::win32::kFormatMessageFromSystem, code, language, bytes, size);
    // A failed call answers 0 and yields an empty text; the upper bound keeps the resize from
    // growing the buffer.
    bytes.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>(bytes.size()))));
    return rt::fromAnsi(bytes);
  });
}

}  // namespace trelmont
