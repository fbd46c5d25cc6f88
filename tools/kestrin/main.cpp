// kestrin: the command-line host. It stands where the notation program
// stands: it opens a document file, runs the plug-in's menu commands and
// answers the plug-in's dialogs and message boxes from its options.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/version.hpp"
#include "host/document.hpp"
#include "runtime/language.hpp"
#include "memory.hpp"
#include "session.hpp"

namespace {

constexpr const char* kFooter =
    "Documents are the host's document files. Message boxes are printed to standard\n"
    "error; a question is answered from the options, never by a prompt: replacing\n"
    "an existing -o or --keep file, or exporting a document never saved, is\n"
    "answered No (exit 3) unless --force is given. An output may not be one of the\n"
    "inputs. --quiet, --verbose and --language may stand anywhere on the line,\n"
    "before or after the command.\n"
    "\n"
    "A command whose run wrote to the error log ends with one line on standard\n"
    "error: the marks skipped, the values held at their nearest form, the other\n"
    "notices (when there are any), 1 error when the run was refused, the lines\n"
    "written, the log's path and what the command read; --verbose prints the\n"
    "lines themselves before it. In the log, which every run shares, the run's\n"
    "lines follow one that names its command.\n"
    "\n"
    "Exit codes: 0 success, 1 failure (the message says why; \"Out of memory\" when\n"
    "the system refused the memory the command asked for), 2 wrong usage,\n"
    "3 cancelled (a question answered No).";

// --part names a part by its place in the score, from 1 (the plug-in would
// take anything else for part 1).
const CLI::Validator kPartNumber(
    [](const std::string& text) -> std::string {
      const bool digits = !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
      if (!digits || std::stol(text) < 1) return "a part number from 1 is wanted, not '" + text + "'";
      return {};
    },
    "NUMBER");

// The bytes of a file, or of the files of a folder; 0 when it cannot be read.
std::uintmax_t BytesOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
  }
  std::uintmax_t total = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  return total;
}

// The command as it was given, for the line that opens the run's lines in
// the log every run shares: each argument as a shell takes it back (in
// single quotes where it holds more than letters, digits and the signs of
// paths and options). The log writes it on one line, as every entry
// (control characters as escapes).
std::string CommandLine(int argc, char** argv) {
  std::string line = "kestrin";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    line += ' ';
    if (!arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                              "-_./:=,+@%") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '\'';
    for (const char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// The heap a command is likely to reach: a score file's tree and the
// document made of it take up to about 30 bytes a byte of the file, a
// MuseData part up to about 110 (the converter's score is five times its
// text), the export of a document file up to about 50; with room above.
std::size_t HeapAhead(const CLI::App* importCmd, const kestrin::ImportOptions& imp, const CLI::App* exportCmd,
                      const kestrin::ExportOptions& exp) {
  std::uintmax_t bytes = 0, perByte = 64;
  if (importCmd->parsed()) {
    for (const std::string& f : imp.files) bytes += BytesOf(f);
    if (kestrin::importsMuseData(imp)) perByte = 192;
  } else if (exportCmd->parsed()) {
    bytes = BytesOf(exp.document);
  }
  return static_cast<std::size_t>(std::min<std::uintmax_t>(bytes * perByte, std::uintmax_t{1} << 40));
}

int Run(int argc, char** argv) {
  CLI::App app{"kestrin: runs the Quavrel plug-in on host documents, as the notation program does."};
  app.footer(kFooter);
  app.require_subcommand(0, 1);
  // The global options may follow the command too: its subcommands pass what
  // they do not know on to the main command.
  app.fallthrough();

  std::string language;
  bool version = false;
  kestrin::RunSettings settings;
  app.add_option("--language", language, "the language of messages: de, en, it or ja (default: from the locale)")
      ->check(CLI::IsMember({"de", "en", "it", "ja"}));
  app.add_flag("--version", version, "show the plug-in's version (alone, without a command)");
  app.add_flag("-q,--quiet", settings.quiet, "no progress bar, and no question that --force answered");
  app.add_flag("--verbose", settings.verbose,
               "report the time of each phase (open, convert, save) and the lines the run\n"
               "wrote to the error log on standard error");

  kestrin::ImportOptions imp;
  CLI::App* importCmd =
      app.add_subcommand("import", "import a Quavrel file or MuseData part files into an empty document");
  importCmd
      ->add_option("FILE", imp.files,
                   "the Quavrel file, or the MuseData parts (files of one folder, or the folder\n"
                   "itself: its .msd files in name order)")
      ->required()
      ->expected(1, -1);
  importCmd->add_option("-o,--output", imp.output, "the document to write (only when the import succeeds)")
      ->required();
  importCmd->add_flag("--force", imp.force, "answer Yes to the question whether an existing -o or --keep file\n"
                      "is replaced (else it is answered No)");
  importCmd->add_option("--into", imp.into, "an existing empty document to import into (default: a new one)");
  importCmd->add_option("--type", imp.type, "quavrel or musedata (default: musedata when every FILE ends in .msd)");
  importCmd->add_option("--group", imp.group, "the MuseData group type (default: score); MuseData imports only");
  importCmd->add_option("--keep", imp.keep, "also keep the score converted from MuseData in this file");
  importCmd
      ->add_option("--host-version", imp.hostVersion,
                   "the host version (a year) of the new document (default: the newest, " +
                       std::to_string(host::kNewestVersion) + ")")
      ->check(CLI::Range(host::kOldestVersion, host::kNewestVersion));

  kestrin::ExportOptions exp;
  CLI::App* exportCmd = app.add_subcommand("export", "export a document as a Quavrel score or one MuseData part");
  exportCmd->add_option("DOC", exp.document, "the document")->required();
  exportCmd->add_option("-o,--output", exp.output, "the file to write")->required();
  exportCmd->add_option("--type", exp.type, "quavrel or musedata (default: musedata when the output ends in .msd)");
  exportCmd
      ->add_option("--part", exp.part,
                   "the part written as MuseData, a number from 1 (default: 1); MuseData output only")
      ->check(kPartNumber);
  exportCmd->add_flag("--v06c", exp.v06c, "write the older Quavrel version 0.6c (Quavrel output only)");
  exportCmd->add_flag("--force", exp.force, "answer Yes to the plug-in's questions: replace an existing output file,\n"
                    "export a document that was never saved (else they are answered No)");

  std::string menuDoc;
  CLI::App* menuCmd = app.add_subcommand("menu", "show the plug-in's two menu items and whether each is enabled");
  menuCmd->add_option("DOC", menuDoc, "the document")->required();

  bool openSite = false;
  CLI::App* aboutCmd = app.add_subcommand("about", "show the About box");
  aboutCmd->add_flag("--open-site", openSite, "follow its link to the maker's web site");

  if (argc <= 1) {
    std::cerr << app.help();
    return kestrin::kUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "kestrin: " << e.what() << "\n(kestrin --help shows the usage)\n";
    return kestrin::kUsage;
  }
  kestrin::PrepareMemory(HeapAhead(importCmd, imp, exportCmd, exp));
  if (!language.empty()) rt::setLanguageOverride(*rt::languageFromName(language));
  if (version) {
    // With a command it would either be passed over or pass over the command.
    if (!app.get_subcommands().empty()) {
      std::cerr << "kestrin: --version is given alone, without a command\n(kestrin --help shows the usage)\n";
      return kestrin::kUsage;
    }
    std::cout << "Kestrin for Finale " << trelmont::VersionText() << "\n";
    return kestrin::kSuccess;
  }
  trelmont::Errors().RunHeading = CommandLine(argc, argv);
  // The closing line names what the command read, so that the lines of a
  // loop over many files tell them apart.
  std::string input;
  if (importCmd->parsed()) {
    for (const std::string& f : imp.files) input += (input.empty() ? "" : ", ") + f;
  } else if (exportCmd->parsed()) {
    input = exp.document;
  } else if (menuCmd->parsed()) {
    input = menuDoc;
  }
  const kestrin::LogReport report(settings, input);
  int code = kestrin::kUsage;
  bool outOfMemory = false;
  try {
    if (importCmd->parsed()) {
      code = kestrin::runImport(imp, settings);
    } else if (exportCmd->parsed()) {
      code = kestrin::runExport(exp, settings);
    } else if (menuCmd->parsed()) {
      code = kestrin::runMenu(menuDoc, settings);
    } else if (aboutCmd->parsed()) {
      code = kestrin::runAbout(openSite, settings);
    } else {
      std::cerr << app.help();
    }
  } catch (const std::bad_alloc&) {
    // Out of memory outside the plug-in (opening or saving the document).
    outOfMemory = true;
  }
  // Whatever the plug-in answered, a run that memory ran out under has
  // failed: something it needed is missing.
  if (outOfMemory || kestrin::MemoryRanOut()) {
    std::cerr << "kestrin: Out of memory: the system refused a request for memory\n";
    code = kestrin::kFailure;
  }
  report.print(std::cerr, code == kestrin::kFailure);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Not even the closing line could be made.
    std::fputs("kestrin: Out of memory\n", stderr);
    return kestrin::kFailure;
  }
}
