#include "plugin/registry.hpp"

#include <cstring>
#include <optional>

#include "common/errors.hpp"
#include "common/win_api.hpp"
#include "runtime/codepage.hpp"

namespace trelmont::registry {

namespace w = rt::win32;

namespace {

std::string systemText(std::int32_t code) { return FormatMessageSystem(code, 0, 1024); }

// A failed system call: the log line and the raise go straight to the caller.
[[noreturn]] void failed(std::int32_t code, const std::string& logText) { Fail(code, logText); }

bool isAnyOf(const rt::Error& e, std::initializer_list<std::int32_t> codes) {
  for (std::int32_t c : codes)
    if (IsCode(e, c)) return true;
  return false;
}

// A value that is there but cannot be read, or cannot be written, costs only
// that value, never the dialog that remembers it: the registry procedure has
// logged it. False when `step` failed so.
template <class F>
bool costsOnlyTheValue(F&& step) {
  try {
    step();
    return true;
  } catch (const rt::Error& e) {
    if (!isAnyOf(e, {kNumberReadFailed, kStringReadFailed, kNumberWriteFailed, kStringWriteFailed})) throw;
    return false;
  }
}

// A number as REG_DWORD stores it (four bytes, little-endian), and a text as
// REG_SZ does (its ANSI bytes and a NUL).
std::string numberBytes(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  return bytes;
}

std::string textBytes(const std::string& value) {
  std::string bytes = rt::toAnsi(value);
  bytes.push_back('\0');
  return bytes;
}

}  // namespace

void RegCloseKey(std::int32_t key) {
  Guard("RegCloseKey error ", 0x80040554, [&] {
    const std::int32_t rc = w::RegCloseKey(key);
    if (rc != 0) failed(kKeyCloseFailed, "Could not close registry key: " + systemText(rc));
  });
}

std::int32_t RegCreateKey(std::int32_t parent, const std::string& subKey, std::int32_t access,
                          std::int32_t& disposition) {
  return Guard("RegCreateKey error ", kCreateKeyHandler, [&] {
    std::int32_t key = 0;
    const std::int32_t rc =
        w::RegCreateKeyExA(parent, rt::toAnsi(subKey), 0, {}, 0, access, nullptr, key, disposition);
    if (rc != 0) failed(kKeyCreateFailed, "Could not create registry key: " + systemText(rc));
    return key;
  });
}

std::int32_t RegOpenKey(std::int32_t parent, const std::string& subKey, std::int32_t access) {
  return Guard("RegOpenKey error ", kOpenKeyHandler, [&] {
    std::int32_t key = 0;
    const std::int32_t rc = w::RegOpenKeyExA(parent, rt::toAnsi(subKey), 0, access, key);
    if (rc != 0) failed(kKeyOpenFailed, "Could not open registry key: " + systemText(rc));
    return key;
  });
}

std::int32_t RegQueryValueNumber(std::int32_t key, const std::string& name) {
  return Guard("RegQueryValueNumber error ", 0x80040558, [&] {
    std::string buffer(4, '\0');
    std::int32_t type = 0, size = 4;
    const std::int32_t rc = w::RegQueryValueExA(key, rt::toAnsi(name), 0, type, buffer, size);
    if (rc == w::ERROR_FILE_NOT_FOUND) failed(kValueMissing, "Could not read missing registry value " + name);
    if (rc != 0) failed(kNumberReadFailed, "Could not read numeric registry value " + name + ": " + systemText(rc));
    // The stored type is not examined: the four bytes read as a signed number.
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    return static_cast<std::int32_t>(u);
  });
}

std::string RegQueryValueString(std::int32_t key, const std::string& name) {
  return Guard("RegQueryValueString error ", 0x80040559, [&] {
    std::string buffer(1024, ' ');
    std::int32_t type = 0, size = 1024;
    const std::int32_t rc = w::RegQueryValueExA(key, rt::toAnsi(name), 0, type, buffer, size);
    if (rc == w::ERROR_FILE_NOT_FOUND) failed(kValueMissing, "Could not read missing registry value " + name);
    if (rc != 0) failed(kStringReadFailed, "Could not read string registry value " + name + ": " + systemText(rc));
    while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
    const auto nul = buffer.find('\0');
    if (nul != std::string::npos) buffer.resize(nul);
    return rt::fromAnsi(buffer);
  });
}

void RegSetValueNumber(std::int32_t key, const std::string& name, std::int32_t value) {
  Guard("RegSetValueNumber error ", 0x8004055A, [&] {
    const std::int32_t rc = w::RegSetValueExA(key, rt::toAnsi(name), 0, w::REG_DWORD, numberBytes(value));
    if (rc != 0) failed(kNumberWriteFailed, "Could not set numeric registry value " + name + ": " + systemText(rc));
  });
}

void RegSetValueString(std::int32_t key, const std::string& name, const std::string& value) {
  Guard("RegSetValueString error ", 0x8004055B, [&] {
    const std::int32_t rc = w::RegSetValueExA(key, rt::toAnsi(name), 0, w::REG_SZ, textBytes(value));
    if (rc != 0) failed(kStringWriteFailed, "Could not set string registry value " + name + ": " + systemText(rc));
  });
}

bool RegGet(const RememberedSet& set, std::string& systemIdentifier) {
  std::int32_t openKey = 0;
  auto closeOpen = [&] {
    if (openKey != 0) {
      const std::int32_t k = openKey;
      openKey = 0;
      RegCloseKey(k);
    }
  };
  auto missing = [](const rt::Error& e) { return isAnyOf(e, {kKeyOpenFailed, kValueMissing, kOpenKeyHandler}); };
  return GuardSaving(
      std::string(set.getLabel), set.getCode,
      [&] {
        // A machine without the definitions folder leaves the identifier as
        // it was; the user's own values are still read (and so never
        // overwritten by defaults for want of a machine setting).
        try {
          openKey = RegOpenKey(w::HKEY_LOCAL_MACHINE, w::kSettingsKey, w::KEY_READ);
          std::string folder = RegQueryValueString(openKey, w::kDtdDirValue);
          for (char& c : folder)
            if (c == '\\') c = '/';
          systemIdentifier = folder;
          closeOpen();
        } catch (const rt::Error& e) {
          closeOpen();
          if (!missing(e)) throw;
        }
        openKey = RegOpenKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_READ);
        // Read into a copy: a value that is missing leaves the dialog's own
        // values untouched; one that cannot be read (too long, for one)
        // leaves only that value as the dialog had it.
        std::vector<std::optional<std::int32_t>> numbers;
        std::vector<std::optional<std::string>> texts;
        for (const Remembered& r : set.values) {
          if (r.number) {
            numbers.emplace_back();
            costsOnlyTheValue([&] { numbers.back() = RegQueryValueNumber(openKey, r.name); });
          }
          if (r.text) {
            texts.emplace_back();
            costsOnlyTheValue([&] { texts.back() = RegQueryValueString(openKey, r.name); });
          }
        }
        closeOpen();
        std::size_t n = 0, t = 0;
        for (const Remembered& r : set.values) {
          if (r.number) {
            if (const auto& v = numbers[n++]) *r.number = *v;
          }
          if (r.text) {
            if (const auto& v = texts[t++]) *r.text = *v;
          }
        }
        return true;
      },
      [&](const rt::Error& e) -> std::optional<bool> {
        try {
          closeOpen();
        } catch (...) {
          // The failure being handled is the one to report.
        }
        if (missing(e)) return false;
        return std::nullopt;
      });
}

bool RegSet(const RememberedSet& set) {
  return GuardSaving(
      std::string(set.setLabel), set.setCode,
      [&] {
        std::int32_t disposition = 0;
        const std::int32_t key = RegCreateKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_WRITE, disposition);
        bool all = true;
        for (const Remembered& r : set.values) {
          if (r.number) all &= costsOnlyTheValue([&] { RegSetValueNumber(key, r.name, *r.number); });
          if (r.text) all &= costsOnlyTheValue([&] { RegSetValueString(key, r.name, *r.text); });
        }
        RegCloseKey(key);
        return all;
      },
      [](const rt::Error& e) -> std::optional<bool> {
        if (isAnyOf(e, {kKeyCreateFailed, kCreateKeyHandler})) return false;
        return std::nullopt;
      });
}

void InstallDefaults(const std::vector<Installed>& values) {
  std::int32_t key = 0, disposition = 0;
  if (w::RegCreateKeyExA(w::HKEY_CURRENT_USER, rt::toAnsi(w::kSettingsKey), 0, {}, 0, w::KEY_READ | w::KEY_WRITE,
                         nullptr, key, disposition) != 0)
    return;
  for (const Installed& v : values) {
    std::string buffer;
    std::int32_t type = 0, size = 0;
    if (w::RegQueryValueExA(key, rt::toAnsi(v.name), 0, type, buffer, size) != w::ERROR_FILE_NOT_FOUND) continue;
    if (v.number)
      w::RegSetValueExA(key, rt::toAnsi(v.name), 0, w::REG_DWORD, numberBytes(*v.number));
    else
      w::RegSetValueExA(key, rt::toAnsi(v.name), 0, w::REG_SZ, textBytes(v.text));
  }
  w::RegCloseKey(key);
}

}  // namespace trelmont::registry
