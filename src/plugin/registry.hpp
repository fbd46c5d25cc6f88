#pragma once
// The registry calls of the plug-in, each failure logged and raised with a
// code of its own, and the dialogs' remembered settings on top of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/registry.hpp"

namespace trelmont::registry {

inline constexpr std::int32_t kKeyCloseFailed = 0x8004055C;
inline constexpr std::int32_t kKeyCreateFailed = 0x8004055D;
inline constexpr std::int32_t kKeyOpenFailed = 0x8004055E;
inline constexpr std::int32_t kValueMissing = 0x80040576;
inline constexpr std::int32_t kNumberReadFailed = 0x80040560;
inline constexpr std::int32_t kStringReadFailed = 0x80040561;
inline constexpr std::int32_t kNumberWriteFailed = 0x80040562;
inline constexpr std::int32_t kStringWriteFailed = 0x80040563;
inline constexpr std::int32_t kCreateKeyHandler = 0x80040555;
inline constexpr std::int32_t kOpenKeyHandler = 0x80040556;

void RegCloseKey(std::int32_t key);
std::int32_t RegCreateKey(std::int32_t parent, const std::string& subKey, std::int32_t access,
                          std::int32_t& disposition);
std::int32_t RegOpenKey(std::int32_t parent, const std::string& subKey, std::int32_t access);
std::int32_t RegQueryValueNumber(std::int32_t key, const std::string& name);
std::string RegQueryValueString(std::int32_t key, const std::string& name);
void RegSetValueNumber(std::int32_t key, const std::string& name, std::int32_t value);
void RegSetValueString(std::int32_t key, const std::string& name, const std::string& value);

// One remembered value of a dialog: a number or a text, and where the dialog
// keeps it.
struct Remembered {
  const char* name;
  std::int32_t* number = nullptr;
  std::string* text = nullptr;
};

// The procedures' labels and codes.
struct RememberedSet {
  const char* getLabel;
  std::int32_t getCode;
  const char* setLabel;
  std::int32_t setCode;
  std::vector<Remembered> values;  // in the order they are read and written
};

// Reads the machine's definitions folder into `systemIdentifier` ("\" made
// "/"; left as it was when the machine has none), then the values of the set.
// Answers False when the user's key or one of its values is missing; a value
// there that cannot be read leaves only that value as it was (logged).
bool RegGet(const RememberedSet& set, std::string& systemIdentifier);
// Writes the values of the set in order; False when the key cannot be created
// or a value cannot be written (logged; the others are still written).
bool RegSet(const RememberedSet& set);

// One value as an installation leaves it: a number, or else a text.
struct Installed {
  const char* name;
  std::optional<std::int32_t> number;
  std::string text;
};
// What the installer does before a user's first use: each of the values that
// the user's key lacks is set, and the key made when missing; values already
// there stay. Logs nothing and never raises: a value not set is a first use
// as without an installer.
void InstallDefaults(const std::vector<Installed>& values);

}  // namespace trelmont::registry
