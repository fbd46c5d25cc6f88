// kestrin: the command-line host. It stands where the notation program
// stands: it opens a document file, runs the plug-in's menu commands and
// answers the plug-in's dialogs and message boxes from its options.
#include <iostream>
#include <string>
#include <vector>

#include "common/version.hpp"
#include "runtime/language.hpp"

namespace {

void usage(std::ostream& out) {
  out << "Usage: kestrin [options]\n"
         "\n"
         "Options:\n"
         "  --help       show this text\n"
         "  --version    show the plug-in's version\n"
         "  --language L the language of messages: de, en, it or ja\n"
         "               (default: from LC_ALL, LC_MESSAGES or LANG)\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    usage(std::cerr);
    return 2;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--language") {
      const auto lang = i + 1 < args.size() ? rt::languageFromName(args[i + 1]) : std::nullopt;
      if (!lang) {
        std::cerr << "kestrin: --language takes de, en, it or ja\n";
        return 2;
      }
      rt::setLanguageOverride(*lang);
      ++i;
      continue;
    }
    if (a == "--help" || a == "-h") {
      usage(std::cout);
      return 0;
    }
    if (a == "--version") {
      std::cout << "Kestrin for Finale " << trelmont::VersionText() << "\n";
      return 0;
    }
    std::cerr << "kestrin: unknown option " << a << "\n";
    usage(std::cerr);
    return 2;
  }
  return 0;
}
