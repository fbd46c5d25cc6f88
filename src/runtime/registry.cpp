/*
 * Emulates the registry calls over in-memory maps and one text file. Opening or creating a key
 * gives out a number that stands for a scope and a path. Later calls look that number up and fetch
 * the scope again, so a handle carries no values of its own. A change to the user scope copies the
 * whole scope, alters the copy and hands it back to `writeUserScope`, which stores it in the held
 * copy, in memory or in the file. Changes made between `hold` and `commit` reach the file in one
 * write.
 */
#include "runtime/registry.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/codepage.hpp"
#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace rt::win32 {

namespace {

// Keeps the path rather than a pointer to the key, because each call works on a fresh copy of the
// scope.
struct OpenKey {
  bool machine = false;
  std::string path;
  bool writable = false;
};

std::map<std::int32_t, OpenKey>& openKeys() {
  static std::map<std::int32_t, OpenKey> keys;
  return keys;
}

// Handles count up from 256, while the two root keys are negative as 32-bit integers, so the two
// do not meet. `resetRegistry` leaves the counter alone, so a handle from before a reset does not
// come to name a newer key.
std::int32_t& nextHandle() {
  static std::int32_t next = 0x100;
  return next;
}

// The calls go on when this answers 0, so a planted ERROR_SUCCESS has the same effect as no entry.
std::int32_t failure(const char* call) {
  const auto& f = registry().failures;
  auto it = f.find(call);
  return it == f.end() ? ERROR_SUCCESS : it->second;
}

// Only the two roots can be parents here: a handle from `addHandle` is refused, so a nested key is
// opened by its full path from a root.
bool isRoot(std::int32_t hkey) { return hkey == HKEY_CURRENT_USER || hkey == HKEY_LOCAL_MACHINE; }

std::int32_t addHandle(OpenKey key) {
  const std::int32_t h = nextHandle()++;
  openKeys()[h] = std::move(key);
  return h;
}

Registry makeProcessRegistry() {
  Registry r;
  r.userFile = defaultUserSettingsFile();
  if (auto dtd = installedDefinitionsFolder()) {
    std::string bytes = toAnsi(*dtd);
    // A REG_SZ is stored with its NUL, and the reported size counts it.
    bytes.push_back('\0');
    r.machine[kSettingsKey][kDtdDirValue] = RegistryValue{REG_SZ, bytes};
  }
  return r;
}

// Built on first use, so the environment and the executable's folder are looked at once, at that
// moment. A reset assigns into this same object, which keeps references from `registry()` valid.
Registry& theRegistry() {
  static Registry r = makeProcessRegistry();
  return r;
}

// Settings file: a header line, then "[key path]" lines each followed by its
// values, one a line: "name"=dword:N, "name"=sz:"text" (the text's bytes and
// the NUL after them), or "name"=hex(T):bytes for anything else. Names and
// texts write '\' as "\\" and '"' and every byte outside printable ASCII as \xHH.
constexpr std::string_view kHeader = "KestrinSettings 1";

// Turns a"b into "a\x22b". Since a line feed becomes \x0A, a name or text cannot break the line
// structure that the parser relies on.
std::string quote(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F && c != '"') {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the backslash, the x, two digits and the NUL.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text at the start of `s`, advancing past it.
bool unquote(std::string_view& s, std::string& out) {
  if (s.empty() || s.front() != '"') return false;
  s.remove_prefix(1);
  out.clear();
  // A quote inside the text is written as \x22, so the first bare quote is the closing one.
  while (!s.empty() && s.front() != '"') {
    // The doubled backslash is tested first, since the next branch accepts only \x after a
    // backslash.
    if (s.starts_with("\\\\")) {
      out.push_back('\\');
      s.remove_prefix(2);
    } else if (s.front() == '\\') {
      // The size test comes first because s[2] and s[3] are read next.
      if (s.size() < 4 || s[1] != 'x') return false;
      const int hi = hexDigit(s[2]), lo = hexDigit(s[3]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      s.remove_prefix(4);
    } else {
      out.push_back(s.front());
      s.remove_prefix(1);
    }
  }
  if (s.empty()) return false;
  s.remove_prefix(1);
  return true;
}

// On false, `v` may be partly filled, so the caller must drop it. Each form has to use up the
// whole text; anything left over is an error.
bool parseValue(std::string_view s, RegistryValue& v) {
  if (s.starts_with("dword:")) {
    s.remove_prefix(6);
    const std::string text(s);
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    // The empty text needs its own test, as strtoll stops at its NUL and answers 0. Numbers too
    // large for strtoll are clamped to its limits and so fail the range test too.
    if (text.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(n));
    v.type = REG_DWORD;
    v.data.clear();
    // Stored lowest byte first: 258 becomes 02 01 00 00, and -2 becomes FE FF FF FF.
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return true;
  }
  if (s.starts_with("sz:")) {
    s.remove_prefix(3);
    v.type = REG_SZ;
    if (!unquote(s, v.data) || !s.empty()) return false;
    // `formatValue` leaves the final NUL out of the text, so it is put back here.
    v.data.push_back('\0');
    return true;
  }
  if (s.starts_with("hex(")) {
    s.remove_prefix(4);
    const auto close = s.find("):");
    if (close == std::string_view::npos) return false;
    const std::string type(s.substr(0, close));
    char* end = nullptr;
    v.type = static_cast<std::int32_t>(std::strtol(type.c_str(), &end, 10));
    if (type.empty() || *end != '\0') return false;
    s.remove_prefix(close + 2);
    // Two digits make a byte; the loop below reads pairs and would run past the end on an odd
    // count.
    if (s.size() % 2 != 0) return false;
    v.data.clear();
    for (std::size_t i = 0; i < s.size(); i += 2) {
      const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.data.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
  }
  return false;
}

// Chooses a readable form only when `parseValue` can rebuild the same bytes from it. A REG_DWORD
// that is not four bytes long, or a REG_SZ with no final NUL or with one inside, goes out as hex:
// type 3 with bytes 01 AB gives hex(3):01AB.
std::string formatValue(const RegistryValue& v) {
  if (v.type == REG_DWORD && v.data.size() == 4) {
    std::uint32_t u = 0;
    // The step through unsigned char stops a byte of 0x80 or more from being sign-extended over
    // the higher bits.
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(v.data[i])) << (8 * i);
    // Written signed, to match the parser's range: FF FF FF FF gives dword:-1.
    return "dword:" + std::to_string(static_cast<std::int32_t>(u));
  }
  if (v.type == REG_SZ && !v.data.empty() && v.data.back() == '\0' &&
      v.data.find('\0') == v.data.size() - 1) {
    return "sz:" + quote(std::string_view(v.data).substr(0, v.data.size() - 1));
  }
  std::string out = "hex(" + std::to_string(v.type) + "):";
  for (unsigned char c : v.data) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

}  // namespace

// Two names are the same key to the maps when neither sorts before the other, as with "DtdDir" and
// "DTDDIR". The casts are needed because tolower is undefined for negative values other than EOF.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// A key without values still gets its heading line, so a key that was only created survives a
// write and a read.
std::string formatSettingsFile(const RegistryScope& scope) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [path, key] : scope) {
    out += "[" + quote(path) + "]\n";
    for (const auto& [name, value] : key) out += quote(name) + "=" + formatValue(value) + "\n";
  }
  return out;
}

// One malformed line rejects the whole text, and so does a text without the header, the empty one
// included. A repeated heading continues the earlier key, and a repeated name takes the later
// value.
std::optional<RegistryScope> parseSettingsFile(std::string_view text) {
  RegistryScope scope;
  RegistryKey* current = nullptr;
  bool first = true;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line may lack its line feed. Adding 1 to npos would wrap to 0 and read the same
    // text for ever.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      if (line != kHeader) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    std::string name;
    if (line.front() == '[') {
      line.remove_prefix(1);
      if (!unquote(line, name) || line != "]") return std::nullopt;
      // Map nodes do not move, so this pointer stays valid while further keys are added.
      current = &scope[name];
      continue;
    }
    // `unquote` moves `line` past the name, so the tests after it see what follows the closing
    // quote.
    if (!current || !unquote(line, name) || line.empty() || line.front() != '=') return std::nullopt;
    line.remove_prefix(1);
    RegistryValue v;
    if (!parseValue(line, v)) return std::nullopt;
    (*current)[name] = v;
  }
  if (first) return std::nullopt;
  return scope;
}

// Looks at the held copy first, then at the memory scope, then at the file. The answer is a copy,
// so altering it has no effect until it is passed to `writeUserScope`.
RegistryScope Registry::readUserScope() const {
  if (held_) return *held_;
  if (userFile.empty()) return memoryUser_;
  try {
    if (!fs::FileExists(userFile)) return {};
    if (auto scope = parseSettingsFile(fs::ReadAllBytes(userFile))) return *scope;
  } catch (...) {
    // An unreadable file holds no settings.
  }
  return {};
}

bool Registry::writeUserScope(const RegistryScope& scope) {
  if (held_) {
    // Storing a value that is already there leaves the flag unset, so `commit` then has nothing to
    // write.
    if (*held_ != scope) {
      held_ = scope;
      heldChanged_ = true;
    }
    return true;
  }
  return writeFile(scope).empty();
}

std::string Registry::writeFile(const RegistryScope& scope) {
  if (userFile.empty()) {
    memoryUser_ = scope;
    return {};
  }
  try {
    // On a first run the settings folder may not exist yet.
    std::filesystem::create_directories(std::filesystem::path(userFile).parent_path());
    fs::WriteAllBytes(userFile, formatSettingsFile(scope));
    return {};
  } catch (const Error& e) {
    return userFile + ": " + e.description();
  } catch (const std::exception& e) {
    return userFile + ": " + e.what();
  }
}

void Registry::hold() {
  held_ = readUserScope();
  heldChanged_ = false;
}

std::string Registry::commit() {
  if (!held_) return {};
  // The scope is moved out and the holding ended before the write, so later reads go to the file
  // again even when the write fails.
  const RegistryScope scope = std::move(*held_);
  held_.reset();
  if (!heldChanged_) return {};
  return writeFile(scope);
}

Registry& registry() { return theRegistry(); }

void resetRegistry() {
  // A default Registry has an empty `userFile`, which sends reads and writes to `memoryUser_`.
  theRegistry() = Registry{};
  openKeys().clear();
}

std::string defaultUserSettingsFile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A variable that is set but empty counts as not set.
  if (xdg && *xdg) return (std::filesystem::path(xdg) / "kestrin" / "settings").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (std::filesystem::path(home) / ".config" / "kestrin" / "settings").string();
  return {};
}

std::optional<std::string> installedDefinitionsFolder() {
  std::error_code ec;
  // On Linux this link names the running executable, whatever the current folder is.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  const auto dir = exe.parent_path();
  // For /opt/app/bin/tool this tries /opt/app/share/kestrin/dtd, then /opt/app/bin/dtd.
  for (const auto& candidate : {dir.parent_path() / "share" / "kestrin" / "dtd", dir / "dtd"}) {
    if (std::filesystem::is_regular_file(candidate / "partwise.dtd", ec)) {
      return std::filesystem::weakly_canonical(candidate, ec).string();
    }
  }
  return std::nullopt;
}

std::int32_t RegOpenKeyExA(std::int32_t hkey, const std::string& subKey, std::int32_t /*options*/,
                           std::int32_t access, std::int32_t& result) {
  if (std::int32_t f = failure("RegOpenKeyExA")) return f;
  if (!isRoot(hkey)) return ERROR_INVALID_HANDLE;
  const std::string path = fromAnsi(subKey);
  const bool machine = hkey == HKEY_LOCAL_MACHINE;
  // Any right outside KEY_READ counts as writing. KEY_WRITE shares the bit 0x20000 with KEY_READ,
  // so a plain `access & KEY_WRITE` would take a read for a write; 0x20006 & ~0x20019 leaves 6.
  const bool writes = (access & ~KEY_READ) != 0;
  if (machine && writes) return ERROR_ACCESS_DENIED;
  const bool exists = machine ? registry().machine.count(path) != 0 : registry().readUserScope().count(path) != 0;
  if (!exists) return ERROR_FILE_NOT_FOUND;
  result = addHandle(OpenKey{machine, path, writes});
  return ERROR_SUCCESS;
}

std::int32_t RegCreateKeyExA(std::int32_t hkey, const std::string& subKey, std::int32_t /*reserved*/,
                             const std::string& /*className*/, std::int32_t /*options*/, std::int32_t access,
                             const void* /*security*/, std::int32_t& result, std::int32_t& disposition) {
  if (std::int32_t f = failure("RegCreateKeyExA")) return f;
  if (!isRoot(hkey)) return ERROR_INVALID_HANDLE;
  if (hkey == HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
  const std::string path = fromAnsi(subKey);
  RegistryScope scope = registry().readUserScope();
  if (scope.count(path)) {
    disposition = REG_OPENED_EXISTING_KEY;
  } else {
    // Indexing adds the key with no values. It is written at once, before a handle is given out,
    // so a failed write leaves no open handle.
    scope[path];
    if (!registry().writeUserScope(scope)) return ERROR_ACCESS_DENIED;
    disposition = REG_CREATED_NEW_KEY;
  }
  // A key created with KEY_READ alone gets a handle that `RegSetValueExA` refuses.
  result = addHandle(OpenKey{false, path, (access & ~KEY_READ) != 0});
  return ERROR_SUCCESS;
}

std::int32_t RegQueryValueExA(std::int32_t key, const std::string& name, std::int32_t /*reserved*/,
                              std::int32_t& type, std::string& buffer, std::int32_t& size) {
  if (std::int32_t f = failure("RegQueryValueExA")) return f;
  auto it = openKeys().find(key);
  if (it == openKeys().end()) return ERROR_INVALID_HANDLE;
  const OpenKey& k = it->second;
  // `v` below refers into this copy, which therefore has to live until the return.
  const RegistryScope scope = k.machine ? registry().machine : registry().readUserScope();
  auto keyIt = scope.find(k.path);
  if (keyIt == scope.end()) return ERROR_FILE_NOT_FOUND;
  auto valueIt = keyIt->second.find(fromAnsi(name));
  if (valueIt == keyIt->second.end()) return ERROR_FILE_NOT_FOUND;
  const RegistryValue& v = valueIt->second;
  const std::int32_t capacity = size < 0 ? 0 : size;
  buffer.resize(static_cast<std::size_t>(capacity));
  type = v.type;
  // Set before the capacity test, so that a caller can retry with enough room: a 10-byte value and
  // a size of 4 give ERROR_MORE_DATA and a size of 10.
  size = static_cast<std::int32_t>(v.data.size());
  if (v.data.size() > static_cast<std::size_t>(capacity)) return ERROR_MORE_DATA;
  // The buffer keeps its full capacity; `size` tells how much of it is the value.
  buffer.replace(0, v.data.size(), v.data);
  return ERROR_SUCCESS;
}

std::int32_t RegSetValueExA(std::int32_t key, const std::string& name, std::int32_t /*reserved*/, std::int32_t type,
                            std::string_view data) {
  if (std::int32_t f = failure("RegSetValueExA")) return f;
  auto it = openKeys().find(key);
  if (it == openKeys().end()) return ERROR_INVALID_HANDLE;
  const OpenKey& k = it->second;
  if (k.machine || !k.writable) return ERROR_ACCESS_DENIED;
  RegistryScope scope = registry().readUserScope();
  // The bytes are stored as given, with no NUL added: a REG_SZ of "ab" without one is filed as
  // hex(1):6162. Indexing also makes the key again if it has gone since it was opened.
  scope[k.path][fromAnsi(name)] = RegistryValue{type, std::string(data)};
  return registry().writeUserScope(scope) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::int32_t RegCloseKey(std::int32_t key) {
  if (std::int32_t f = failure("RegCloseKey")) return f;
  // Closing the same handle twice answers ERROR_INVALID_HANDLE the second time.
  return openKeys().erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace rt::win32
