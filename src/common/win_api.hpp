#pragma once
// Window placement of the dialogs, and the Win32 calls the plug-in makes
// outside the registry. Texts are UTF-8 here and cross to Win32 in the ANSI
// code page.
#include <cstdint>
#include <string>

#include "runtime/win32.hpp"

namespace trelmont {

// Centres the form on the owner window (positions in twips); a place left or
// above the screen's origin is moved to 0. Raises 0x8004045B (logged) when
// the owner window does not exist.
void CenterForm(rt::Form& form, std::int32_t& owner);
// Moves a form whose left or top lies beyond the screen back to 0.
void OffScreenCheck(rt::Form& form);

// `buffer` is the caller's whole buffer: afterwards it holds the value, a NUL
// and whatever followed in the buffer before. Answers the count copied.
std::int32_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& def,
                                     std::string& buffer, std::int32_t size, const std::string& file);
void GetWindowRect(std::int32_t hwnd, rt::win32::Rect& rect);
// The whole title; empty for a window that has gone.
std::string GetWindowText(std::int32_t hwnd);
std::int32_t SendMessage(std::int32_t hwnd, std::int32_t msg, std::int32_t wParam, std::int32_t lParam);
// Answers the shell's value unchecked (32 or less means failure).
std::int32_t ShellExecute(std::int32_t hwnd, const std::string& verb, const std::string& file,
                          const std::string& parameters, const std::string& folder, std::int32_t show);
// The system's text for an error code; empty for a code without one.
std::string FormatMessageSystem(std::int32_t code, std::int32_t language, std::int32_t size);

}  // namespace trelmont
