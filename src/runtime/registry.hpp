#pragma once
// The Win32 registry calls over a stand-in with the registry's two scopes.
// The machine scope is read-only to callers: it holds what an installation
// sets (the folder of the document type definitions, found next to the
// executable). The user scope lives in a small text file (by default
// $XDG_CONFIG_HOME/kestrin/settings, else ~/.config/kestrin/settings), read
// when a key is opened and written whole through a temporary file after each
// change (or once, at the end of a command that holds it). Values are bytes with a type (REG_SZ, REG_DWORD) as the calls pass
// them; names of keys and values are compared without regard to letter case.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rt::win32 {

inline constexpr std::int32_t HKEY_CURRENT_USER = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t HKEY_LOCAL_MACHINE = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t REG_SZ = 1, REG_DWORD = 4;
inline constexpr std::int32_t KEY_READ = 0x20019, KEY_WRITE = 0x20006;
inline constexpr std::int32_t REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;
inline constexpr std::int32_t ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_ACCESS_DENIED = 5,
                              ERROR_INVALID_HANDLE = 6, ERROR_MORE_DATA = 234;

struct RegistryValue {
  std::int32_t type = REG_SZ;
  std::string data;  // the bytes as stored (a REG_SZ with its NUL)
  bool operator==(const RegistryValue&) const = default;
};

// Orders names without regard to ASCII letter case, as the registry compares them.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
// Values of one key by name, keys of one scope by path ("Software\\...").
using RegistryKey = std::map<std::string, RegistryValue, NoCaseLess>;
using RegistryScope = std::map<std::string, RegistryKey, NoCaseLess>;

class Registry {
 public:
  // The machine scope; the host (or a test) fills it, callers only read it.
  RegistryScope machine;
  // The file of the user scope; empty keeps the user scope in memory only.
  std::string userFile;
  // A call of that name ("RegOpenKeyExA", ...) answers this code instead of
  // working (tests).
  std::map<std::string, std::int32_t> failures;

  // The user scope as the file holds it now (in memory when there is no
  // file). A file that cannot be read as settings counts as an empty scope.
  RegistryScope readUserScope() const;
  // False when the file cannot be written; what it held stays.
  bool writeUserScope(const RegistryScope& scope);

  // From now until `commit`, the user scope is read from its file once and
  // changes are kept in memory, so that one command replaces the file at
  // most once however many values it remembers.
  void hold();
  // Ends the holding: writes the held scope when it changed. Empty when all
  // is well, else the file and what failed (the file keeps what it held).
  std::string commit();

 private:
  std::string writeFile(const RegistryScope& scope);
  RegistryScope memoryUser_;
  std::optional<RegistryScope> held_;
  bool heldChanged_ = false;
};

// The user scope's file text, and back (nothing for a text that is not one).
std::string formatSettingsFile(const RegistryScope& scope);
std::optional<RegistryScope> parseSettingsFile(std::string_view text);

// The process's registry: the machine scope holds `DtdDir` when a definitions
// folder is found next to the executable (kDtdDirValue under kSettingsKey);
// the user scope's file is the default one.
Registry& registry();
// A registry with nothing in either scope, the user scope in memory (tests).
void resetRegistry();

inline constexpr const char* kSettingsKey = "Software\\Velorin\\Kestrin for Finale";
inline constexpr const char* kDtdDirValue = "DtdDir";
// $XDG_CONFIG_HOME/kestrin/settings, else $HOME/.config/kestrin/settings;
// empty when neither variable is set.
std::string defaultUserSettingsFile();
// The first of <exe folder>/../share/kestrin/dtd and <exe folder>/dtd that
// holds "partwise.dtd", or nothing.
std::optional<std::string> installedDefinitionsFolder();

// The calls, with their Win32 argument forms (names as ANSI bytes).
std::int32_t RegOpenKeyExA(std::int32_t hkey, const std::string& subKey, std::int32_t options, std::int32_t access,
                           std::int32_t& result);
std::int32_t RegCreateKeyExA(std::int32_t hkey, const std::string& subKey, std::int32_t reserved,
                             const std::string& className, std::int32_t options, std::int32_t access,
                             const void* security, std::int32_t& result, std::int32_t& disposition);
// `size` is the buffer's size on the way in and the value's size on the way
// out; a value larger than the buffer answers ERROR_MORE_DATA and copies
// nothing. The buffer is resized to `size` on the way in.
std::int32_t RegQueryValueExA(std::int32_t key, const std::string& name, std::int32_t reserved, std::int32_t& type,
                              std::string& buffer, std::int32_t& size);
std::int32_t RegSetValueExA(std::int32_t key, const std::string& name, std::int32_t reserved, std::int32_t type,
                            std::string_view data);
std::int32_t RegCloseKey(std::int32_t key);

}  // namespace rt::win32
