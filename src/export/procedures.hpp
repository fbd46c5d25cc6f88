#pragma once
// The converter's own procedures, each over the run it is given. Each runs
// under the plug-in's error convention with the label "ToXml " + name +
// " error " and its own code.
#include <cstdint>
#include <string>

#include "dom/dom.hpp"

namespace trelmont::exporting {

struct Run;

// The score document (document.cpp).
// Creates the run's score document from the initial text of the partwise (or
// timewise) form and sets ScoreRoot.
void InitializeXml(Run& run, bool partwise);
// The initial text of a new score document.
std::string InitialScoreText(bool partwise);
// The score document turned into format version 0.6c by "to06c.xsl" from the
// definitions folder.
dom::Document TransformTo06c(Run& run);
// Writes the finished document: a MuseData part file, a 0.6c file or the
// score file with a line break between adjacent tags.
void WriteOutput(Run& run);

// The header (identification.cpp). Raises the user-cancel code, unlogged,
// when the user declines to export an unsaved document.
void InitializeHeader(Run& run);

// Document options and tables (options.cpp).
void LoadLayerPreferences(Run& run);
void LoadBeamingOptions(Run& run);
void LoadDocumentOptions(Run& run);
std::string FindOnlyLyricType();
void InitializeFreezeMusic(Run& run);
void InitializeLocales(Run& run);
void CleanupInitialTempo(Run& run);

}  // namespace trelmont::exporting
