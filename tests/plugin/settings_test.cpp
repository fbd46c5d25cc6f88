// The settings store: the registry stand-in's two scopes and file, and the
// plug-in's registry procedures over it.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/win_api.hpp"
#include "plugin/dialogs.hpp"
#include "plugin/registry.hpp"
#include "runtime/codepage.hpp"
#include "runtime/fs.hpp"
#include "shell_fixture.hpp"
#include "support/raises.hpp"

namespace shell_testing {
namespace {

namespace w = rt::win32;
namespace reg = trelmont::registry;

using SettingsStore = ShellTest;

TEST_F(SettingsStore, FileKeepsEveryByteAndTypeAndRefusesGarbage) {
  w::RegistryScope scope;
  // The backslash, the quote, the byte above 0x7F and the control byte each need care when written
  // as text. The length 11 counts the bytes before the NUL, which is part of the stored data.
  scope["Software\\A"]["Text"] = {w::REG_SZ, std::string("C:\\M\xFC\"sik \x01", 11) + '\0'};
  scope["Software\\A"]["Empty"] = {w::REG_SZ, std::string(1, '\0')};
  // These are the four bytes of -300, lowest first: 0xFFFFFED4. The file shows them as a signed
  // decimal.
  scope["Software\\A"]["N"] = {w::REG_DWORD, std::string("\xD4\xFE\xFF\xFF", 4)};
  // A number with two bytes instead of four cannot be written as a plain dword, yet it must come
  // back with the same type and length.
  scope["Software\\A"]["Odd"] = {w::REG_DWORD, std::string("\x01\x02", 2)};
  const std::string text = w::formatSettingsFile(scope);
  EXPECT_NE(text.find("\"N\"=dword:-300"), std::string::npos) << text;
  const auto back = w::parseSettingsFile(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, scope);
  // Names compare without regard to case.
  EXPECT_EQ(back->at("software\\a").at("text").data, scope["Software\\A"]["Text"].data);
  // In order: no header, a wrong header, a value before any key, a number that is not one, and a
  // string left open. One bad line refuses the whole text, not just that value.
  for (const char* bad : {"", "Other 1\n", "KestrinSettings 1\n\"x\"=dword:1\n", "KestrinSettings 1\n[\"k\"]\n\"x\"=dword:z\n",
                          "KestrinSettings 1\n[\"k\"]\n\"x\"=sz:\"open\n"}) {
    EXPECT_FALSE(w::parseSettingsFile(bad)) << bad;
  }
  // A settings file that is not one counts as no settings at all.
  makeFile("config/kestrin/settings", "garbage");
  EXPECT_TRUE(w::registry().readUserScope().empty());
}

TEST_F(SettingsStore, Win32CallsKeepTheMachineScopeReadOnly) {
  std::int32_t key = 0, disposition = 0;
  // Opening never creates a key, so the user's key is missing until the create call below.
  EXPECT_EQ(w::RegOpenKeyExA(w::HKEY_CURRENT_USER, w::kSettingsKey, 0, w::KEY_READ, key), w::ERROR_FILE_NOT_FOUND);
  // The refusal depends on the access asked for: the machine scope rejects any opening to write,
  // and creating a key there as well.
  EXPECT_EQ(w::RegOpenKeyExA(w::HKEY_LOCAL_MACHINE, w::kSettingsKey, 0, w::KEY_WRITE, key), w::ERROR_ACCESS_DENIED);
  EXPECT_EQ(w::RegCreateKeyExA(w::HKEY_LOCAL_MACHINE, w::kSettingsKey, 0, "", 0, w::KEY_WRITE, nullptr, key, disposition),
            w::ERROR_ACCESS_DENIED);
  ASSERT_EQ(w::RegCreateKeyExA(w::HKEY_CURRENT_USER, w::kSettingsKey, 0, "", 0, w::KEY_WRITE, nullptr, key, disposition),
            w::ERROR_SUCCESS);
  EXPECT_EQ(disposition, w::REG_CREATED_NEW_KEY);
  // With its NUL the value takes 1101 bytes, more than the 1024 offered when it is read back
  // below.
  EXPECT_EQ(w::RegSetValueExA(key, "Long", 0, w::REG_SZ, std::string(1100, 'a') + '\0'), w::ERROR_SUCCESS);
  EXPECT_EQ(w::RegCloseKey(key), w::ERROR_SUCCESS);
  // A handle is good for one close; the second finds it already gone.
  EXPECT_EQ(w::RegCloseKey(key), w::ERROR_INVALID_HANDLE);
  // The user scope went to its file, through which a new reader sees it.
  EXPECT_TRUE(rt::fs::FileExists(scratch.file("config/kestrin/settings")));
  ASSERT_EQ(w::RegOpenKeyExA(w::HKEY_CURRENT_USER, w::kSettingsKey, 0, w::KEY_READ, key), w::ERROR_SUCCESS);
  std::string buffer;
  std::int32_t type = 0, size = 1024;
  // The lower-case name still finds "Long". When the buffer is too small, the call fails but
  // reports the size needed, 1101, in the same argument that carried the limit.
  EXPECT_EQ(w::RegQueryValueExA(key, "long", 0, type, buffer, size), w::ERROR_MORE_DATA);
  EXPECT_EQ(size, 1101);
  // The access given at opening stays with the handle, so writing through it is refused even in
  // the user scope.
  EXPECT_EQ(w::RegSetValueExA(key, "X", 0, w::REG_DWORD, "abcd"), w::ERROR_ACCESS_DENIED);  // opened to read
  w::RegCloseKey(key);
}

TEST_F(SettingsStore, ProceduresLogAndRaiseTheirCodes) {
  // Each failure: the procedure, its code, its log line.
  std::int32_t disposition = 0;
  // Nothing has been created yet, so this open must fail. The log lines of this and the later
  // failures pile up and are compared in order at the end.
  EXPECT_EQ(testing_support::errorOf([] { reg::RegOpenKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_READ); }),
            reg::kKeyOpenFailed);
  const std::int32_t key = reg::RegCreateKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_WRITE, disposition);
  EXPECT_EQ(testing_support::errorOf([&] { reg::RegQueryValueNumber(key, "ExU"); }), reg::kValueMissing);
  // Writing has no such limit, but reading does: 1024 letters and the NUL make 1025 bytes, one
  // more than the read buffer takes.
  reg::RegSetValueString(key, "Long", std::string(1024, 'a'));
  EXPECT_EQ(testing_support::errorOf([&] { reg::RegQueryValueString(key, "Long"); }), reg::kStringReadFailed);
  // Eight characters and a NUL are nine bytes, too many for the four of a number.
  reg::RegSetValueString(key, "Pair", "12345678");
  EXPECT_EQ(testing_support::errorOf([&] { reg::RegQueryValueNumber(key, "Pair"); }), reg::kNumberReadFailed);
  // The entry makes every call of that name fail with Win32 code 5, access denied, until the map
  // is cleared. Both writes below therefore fail, each with a code of its own.
  w::registry().failures["RegSetValueExA"] = 5;
  EXPECT_EQ(testing_support::errorOf([&] { reg::RegSetValueNumber(key, "ExT", 1); }), reg::kNumberWriteFailed);
  EXPECT_EQ(testing_support::errorOf([&] { reg::RegSetValueString(key, "ExOD", ""); }), reg::kStringWriteFailed);
  w::registry().failures.clear();
  reg::RegCloseKey(key);
  // The key was closed just before, so its handle is no longer valid.
  EXPECT_EQ(testing_support::errorOf([&] { reg::RegCloseKey(key); }), reg::kKeyCloseFailed);
  EXPECT_EQ(logLines, (std::vector<std::string>{
                          "Could not open registry key: The file or registry entry does not exist.",
                          "Could not read missing registry value ExU",
                          "Could not read string registry value Long: More data are available than the buffer holds.",
                          "Could not read numeric registry value Pair: More data are available than the buffer holds.",
                          "Could not set numeric registry value ExT: Access was refused.",
                          "Could not set string registry value ExOD: Access was refused.",
                          "Could not close registry key: The handle is not valid.",
                      }));
}

TEST_F(SettingsStore, ValuesCrossAsTheirStoredBytes) {
  std::int32_t disposition = 0;
  const std::int32_t key = reg::RegCreateKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_WRITE, disposition);
  reg::RegSetValueNumber(key, "ExU", -300);
  reg::RegSetValueString(key, "ExOD", "");
  reg::RegSetValueString(key, "ImOD", "/M\u00fcsik/St\u00fccke");
  reg::RegCloseKey(key);
  // An empty string is stored as a lone NUL, not as a value without data.
  EXPECT_EQ(stored("ExOD")->data, std::string(1, '\0'));
  // Each ü is two bytes of UTF-8 in the program and the single byte 0xFC in the store, which gives
  // 13 bytes before the NUL. The literal is split because the c after \xFC would otherwise be read
  // as another hex digit.
  EXPECT_EQ(stored("ImOD")->data, std::string("/M\xFCsik/St\xFC" "cke", 13) + '\0');
  const std::int32_t r = reg::RegOpenKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_READ);
  EXPECT_EQ(reg::RegQueryValueNumber(r, "ExU"), -300);
  EXPECT_EQ(reg::RegQueryValueString(r, "ImOD"), "/M\u00fcsik/St\u00fccke");
  EXPECT_EQ(reg::RegQueryValueString(r, "ExOD"), "");
  reg::RegCloseKey(r);
}

TEST_F(SettingsStore, RegGetReadsTheFolderAndKeepsUserValuesWithoutIt) {
  std::int32_t a = 0;
  std::string b;
  // Each entry names a value and points to the variable that holds it: a number in the second
  // place, or nullptr there and a string in the third. RegGet and RegSet work through these
  // pointers, so the variables must outlive the set.
  const reg::RememberedSet set{"TestRegGet error ", 1, "TestRegSet error ", 2, {{"A", &a}, {"B", nullptr, &b}}};
  std::string identifier = "before";
  // No user values yet: False, the folder read all the same.
  EXPECT_FALSE(reg::RegGet(set, identifier));
  EXPECT_EQ(identifier, "C:/Program Files/Scores/dtd");
  a = 7;
  b = "/x";
  EXPECT_TRUE(reg::RegSet(set));
  // Both variables are emptied so that the values found below can only have come from the store.
  a = 0;
  b.clear();
  // No definitions folder on the machine: the identifier stays, and the
  // user's values are still read rather than replaced by defaults.
  w::registry().machine.clear();
  identifier = "kept";
  logLines.clear();
  // True speaks of the user's values alone. The missing machine folder costs one log line and
  // leaves the identifier untouched.
  EXPECT_TRUE(reg::RegGet(set, identifier));
  EXPECT_EQ(identifier, "kept");
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, "/x");
  EXPECT_EQ(logLines, std::vector<std::string>{"Could not open registry key: The file or registry entry does not exist."});
  // A key that cannot be created: False, nothing stored.
  w::registry().failures["RegCreateKeyExA"] = 5;
  EXPECT_FALSE(reg::RegSet(set));
}

TEST_F(SettingsStore, AValueThatCannotBeReadOrWrittenCostsOnlyThatValue) {
  std::int32_t a = 0;
  // The starting text shows what happens to a value that cannot be read: its variable keeps what
  // it held.
  std::string b = "mine", c;
  const reg::RememberedSet set{"TestRegGet error ", 1, "TestRegSet error ", 2,
                               {{"A", &a}, {"B", nullptr, &b}, {"C", nullptr, &c}}};
  std::int32_t disposition = 0;
  const std::int32_t key = reg::RegCreateKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_WRITE, disposition);
  reg::RegSetValueNumber(key, "A", 7);
  reg::RegSetValueString(key, "B", std::string(1024, 'f'));  // with its NUL one byte past what is read
  reg::RegSetValueString(key, "C", "/c");
  reg::RegCloseKey(key);
  std::string identifier;
  logLines.clear();
  // The answer stays True although B failed, and C, which comes after it, is still read.
  EXPECT_TRUE(reg::RegGet(set, identifier));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, "mine");
  EXPECT_EQ(c, "/c");
  EXPECT_EQ(logLines, std::vector<std::string>{
                          "Could not read string registry value B: More data are available than the buffer holds."});
  // Writes that fail: each value logged, the others still written, False.
  w::registry().failures["RegSetValueExA"] = 5;
  logLines.clear();
  EXPECT_FALSE(reg::RegSet(set));
  // Three lines for three values prove that the loop goes on after the first failed write.
  EXPECT_EQ(logLines.size(), 3u);
  w::registry().failures.clear();
}

TEST_F(SettingsStore, AHeldScopeReplacesTheFileOnceWhenItChanged) {
  const std::string file = scratch.file("config/kestrin/settings");
  std::int32_t a = 1;
  std::string b = "/b";
  const reg::RememberedSet set{"TestRegGet error ", 1, "TestRegSet error ", 2, {{"A", &a}, {"B", nullptr, &b}}};
  // From here until commit, writes stay in memory and no file appears. Both RegSet calls below end
  // up in a single write.
  w::registry().hold();
  EXPECT_TRUE(reg::RegSet(set));
  a = 2;
  EXPECT_TRUE(reg::RegSet(set));
  std::string identifier;
  a = 0;
  EXPECT_TRUE(reg::RegGet(set, identifier));  // reads what is held
  EXPECT_EQ(a, 2);
  EXPECT_FALSE(rt::fs::FileExists(file));
  // An empty text means that the commit succeeded.
  EXPECT_EQ(w::registry().commit(), "");
  // The file holds the later value, 2, as four bytes with the lowest first.
  EXPECT_EQ(w::registry().readUserScope().at(w::kSettingsKey).at("A").data, std::string("\x02\0\0\0", 4));
  // Nothing changed: the file is not written again (a blank line, which a
  // rewrite would drop, stays).
  const std::string marked = rt::fs::ReadAllBytes(file) + "\n";
  rt::fs::WriteAllBytes(file, marked);
  // Only a read happens while the scope is held, so the commit has nothing to save and leaves the
  // added line alone.
  w::registry().hold();
  EXPECT_TRUE(reg::RegGet(set, identifier));
  EXPECT_EQ(w::registry().commit(), "");
  EXPECT_EQ(rt::fs::ReadAllBytes(file), marked);
  // A file that cannot be written: the failure names it, nothing is raised.
  w::registry().hold();
  // The value must differ from the stored 2, or the commit would skip writing and the failure
  // would not show.
  a = 3;
  EXPECT_TRUE(reg::RegSet(set));
  w::registry().userFile = scratch.file("settings-as-folder");
  // A folder under the very name of the settings file makes writing it impossible.
  std::filesystem::create_directories(w::registry().userFile);
  const std::string failed = w::registry().commit();
  // Searching backwards from position 0 can match only at the start, so the message must begin
  // with the path and a colon.
  EXPECT_EQ(failed.rfind(w::registry().userFile + ": ", 0), 0u) << failed;
}

// What the installer leaves: every remembered value of both dialogs that the
// user lacks, each as a first use would write it; what the user has stays.
TEST_F(SettingsStore, TheInstallerLeavesEveryDefaultAndKeepsWhatIsThere) {
  std::int32_t disposition = 0;
  std::int32_t key = reg::RegCreateKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_WRITE, disposition);
  reg::RegSetValueString(key, "ExOD", "/mine");
  reg::RegCloseKey(key);
  logLines.clear();
  trelmont::InstallDialogDefaults(w::desktop().mainWindow());
  // The second call finds every value present and must change nothing.
  trelmont::InstallDialogDefaults(w::desktop().mainWindow());
  // Values that are absent are an ordinary case for the installer, so looking for them may not log
  // them as missing.
  EXPECT_TRUE(logLines.empty());
  key = reg::RegOpenKey(w::HKEY_CURRENT_USER, w::kSettingsKey, w::KEY_READ);
  EXPECT_EQ(reg::RegQueryValueString(key, "ExOD"), "/mine");
  // Reading a missing value raises an error, so each read here also proves that the value was
  // written.
  for (const char* folder : {"ImOD", "ImMD"}) EXPECT_EQ(reg::RegQueryValueString(key, folder), "") << folder;
  for (const char* zero : {"ExT", "ImT", "ImS"}) EXPECT_EQ(reg::RegQueryValueNumber(key, zero), 0) << zero;
  // Centred on the host's window, as a first use places the dialogs.
  rt::Form centred{0, 0, 6420, 2550};
  std::int32_t window = w::desktop().mainWindow();
  // Calling the same centring routine gives the expected place without fixed numbers that depend
  // on the window.
  trelmont::CenterForm(centred, window);
  EXPECT_EQ(reg::RegQueryValueNumber(key, "ExU"), centred.Left);
  EXPECT_EQ(reg::RegQueryValueNumber(key, "ExW"), centred.Top);
  EXPECT_GT(reg::RegQueryValueNumber(key, "ImU"), 0);
  EXPECT_GT(reg::RegQueryValueNumber(key, "ImW"), 0);
  reg::RegCloseKey(key);
  EXPECT_TRUE(logLines.empty());
}

}  // namespace
}  // namespace shell_testing
