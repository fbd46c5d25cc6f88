// The score's header: `movement-title` and `identification` with the
// creator, the rights and the encoding.
#include <cstdio>
#include <string>

#include "common/errors.hpp"
#include "common/format.hpp"
#include "common/version.hpp"
#include "export/elements.hpp"
#include "export/procedures.hpp"
#include "export/run.hpp"
#include "records/answers.hpp"
#include "records/header.hpp"
#include "runtime/msgbox.hpp"

namespace trelmont::exporting {

namespace {

// The year is named only from 2000 to 2005: 2003 gives "Finale 2003 for Windows", while 1998 gives
// the plain name.
std::string HostSoftware(std::int32_t version) {
  if (version >= 2000 && version <= 2005) return "Finale " + std::to_string(version) + " for Windows";
  return "Finale for Windows";
}

std::string ConverterSoftware() {
  const ComponentVersion& v = kComponentVersion;
  std::string text = "Kestrin for Finale " + std::to_string(v.Major) + "." + std::to_string(v.Minor);
  // A revision of 0 is left out: 1.4 with revision 0 reads "1.4", and with revision 2 "1.4.2".
  if (v.Revision >= 1) text += "." + std::to_string(v.Revision);
  return text;
}

// Pads with zeros, so 2004, 3, 7 becomes 2004-03-07. Values are not checked.
std::string DateText(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// Asks whether to export a document that was never saved; true to go on.
bool ContinueUnsaved() {
  const std::string text = LoadResString(182) + "\r\n" + LoadResString(183) + "\r\n" + LoadResString(184);
  // Any answer other than No counts as consent.
  return rt::msgBox(text, rt::mb::YesNo | rt::mb::Question, LoadResString(181)) != rt::mb::No;
}

}  // namespace

void InitializeHeader(Run& run) {
  // Kept outside the guarded block because the return inside leaves only the lambda. The throw
  // after it then carries its own code and message.
  bool declined = false;
  Guard("ToXml InitializeHeader error ", answers::Code(0x80040507), [&] {
    dom::Document& doc = run.Score();
    dom::Node identification = NewElement(doc, "identification");
    // For version 2000 and earlier no header is read, so there is no question, title, creator,
    // rights or date.
    const bool readsHeader = run.FinaleVersion > 2000;
    Header header;
    bool loaded = false;
    if (readsHeader) {
      try {
        header.Load();
        loaded = true;
      } catch (const rt::Error& e) {
        // Only an absent header means an unsaved document; other errors go on to Guard.
        if (!IsCode(e, answers::HeaderAbsent)) throw;
      }
      // Asked before anything is attached to the score root, so declining leaves the root
      // unchanged.
      if (!loaded && !ContinueUnsaved()) {
        declined = true;
        return;
      }
      if (loaded) {
        if (!header.Title().empty()) AppendElement(run.ScoreRoot, "movement-title", header.Title());
        if (!header.Composer().empty())
          AppendElement(identification, "creator", header.Composer()).setAttribute("type", "composer");
        if (!header.UserCopyright().empty()) AppendElement(identification, "rights", header.UserCopyright());
      }
    }
    dom::Node encoding = NewElement(doc, "encoding");
    AppendElement(encoding, "software", HostSoftware(run.FinaleVersion));
    AppendElement(encoding, "software", ConverterSoftware());
    if (readsHeader) {
      // An unsaved document has no date to give and gets 0000-00-00.
      const std::string date = loaded ? DateText(header.ModifiedYear(), header.ModifiedMonth(), header.ModifiedDay())
                                      : DateText(0, 0, 0);
      AppendElement(encoding, "encoding-date", date);
    }
    // Comes after creator and rights, as MusicXML orders them.
    identification.appendChild(encoding);
    run.ScoreRoot.appendChild(identification);
  });
  // Declining ends the export quietly, like a cancel.
  if (declined) throw rt::Error(answers::Code(0x80040343), std::string(kSource), LoadResString(185));
}

}  // namespace trelmont::exporting
