// Process-wide set-up of libxml2 and libxslt, and the rule that keeps both
// off the network and out of the user's files: external DTDs, external
// entities and documents a stylesheet reads come only from the DTD folder.
// Everything else is refused before it is opened, and the refusal is
// remembered so that the load reports it as a definition that could not be
// loaded.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/uri.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "dom/internal.hpp"

namespace dom {

namespace {
std::string& folderSetting() {
  static std::string folder;
  return folder;
}
}  // namespace

void setDtdFolder(const std::string& folder) { folderSetting() = folder; }
const std::string& dtdFolder() { return folderSetting(); }

namespace detail {

namespace fs = std::filesystem;

LoadContext*& currentLoad() {
  thread_local LoadContext* current = nullptr;
  return current;
}

namespace {

bool hasScheme(const std::string& s) {
  std::size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = s[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

// A system identifier as a local path, or false for anything that is not a
// plain file name (a network address, another scheme).
bool localPath(const std::string& id, bool hasBase, std::string& path) {
  std::string s = id;
  if (s.rfind("file://", 0) == 0) {
    s = s.substr(7);
    if (s.rfind("localhost/", 0) == 0) s = s.substr(9);
    if (s.empty() || s[0] != '/') return false;
    char* un = xmlURIUnescapeString(s.c_str(), 0, nullptr);
    if (!un) return false;
    s = un;
    xmlFree(un);
  } else if (hasScheme(s)) {
    return false;
  }
  if (s.empty()) return false;
  fs::path p(s);
  if (p.is_relative()) {
    // A document read from text has no folder of its own: its relative
    // identifiers name files of the DTD folder.
    if (!hasBase && !dtdFolder().empty()) p = fs::path(dtdFolder()) / p;
  }
  path = p.string();
  return true;
}

int refuseAlways(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char*) { return 0; }

int readOnlyDtdFolder(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
  std::string path, resolved;
  return value && localPath(value, true, path) && insideDtdFolder(path, resolved) ? 1 : 0;
}

void refuse(const std::string& what, const std::string& why) {
  LoadContext* lc = currentLoad();
  if (lc && lc->refused.empty()) {
    lc->refused = what.empty() ? std::string("(no system identifier)") : what;
    lc->refusedWhy = why;
  }
}

xmlParserInputPtr readDefinition(const char* url, const char* publicId, xmlParserCtxtPtr ctxt) {
  LoadContext* lc = currentLoad();
  // A text read as `xml()` writes it holds no reference to an external
  // parameter entity in its internal subset: there is nothing to read.
  if (lc && lc->systemInstead && ctxt && ctxt->inSubset == 1) return nullptr;
  std::string id = url ? url : "";
  if (id.empty()) {
    refuse(publicId ? publicId : "", "it has no system identifier");
    return nullptr;
  }
  std::string path, resolved;
  if (!localPath(id, lc ? lc->hasBase : true, path)) {
    refuse(id, "only files in the DTD folder are read");
    return nullptr;
  }
  if (dtdFolder().empty()) {
    refuse(id, "no DTD folder is set");
    return nullptr;
  }
  if (!insideDtdFolder(path, resolved)) {
    std::error_code ec;
    bool exists = fs::exists(path, ec);
    fs::path lexical = fs::absolute(path, ec).lexically_normal();
    fs::path folder = fs::absolute(dtdFolder(), ec).lexically_normal();
    auto rel = lexical.lexically_relative(folder);
    bool lexicallyInside = !rel.empty() && *rel.begin() != "..";
    refuse(id, lexicallyInside && !exists ? "the file does not exist" : "only files in the DTD folder are read");
    return nullptr;
  }
  xmlParserInputPtr in = xmlNewInputFromFile(ctxt, resolved.c_str());
  if (!in) {
    refuse(id, "the file cannot be read");
    return nullptr;
  }
  // Identifiers inside the file resolve against its URI (a bare path with
  // blanks would not parse as a base).
  std::string uri = fileUri(resolved);
  xmlFree(const_cast<char*>(in->filename));
  in->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(uri.c_str())));
  return in;
}

xmlParserInputPtr loader(const char* url, const char* publicId, xmlParserCtxtPtr ctxt) {
  return fromParser(ctxt, [&] { return readDefinition(url, publicId, ctxt); });
}

xsltSecurityPrefsPtr makePrefs() {
  xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
  xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, refuseAlways);
  xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, refuseAlways);
  xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, refuseAlways);
  xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, refuseAlways);
  xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_FILE, readOnlyDtdFolder);
  return p;
}

}  // namespace

std::string fileUri(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  std::string p = ec ? path : abs.lexically_normal().string();
  xmlChar* esc = xmlURIEscapeStr(reinterpret_cast<const xmlChar*>(p.c_str()), reinterpret_cast<const xmlChar*>("/"));
  if (!esc) throw std::bad_alloc();
  std::string out = "file://" + std::string(reinterpret_cast<const char*>(esc));
  xmlFree(esc);
  return out;
}

std::string pathOf(const std::string& uri) {
  if (uri.rfind("file://", 0) != 0) return uri;
  std::string path;
  return localPath(uri, true, path) ? path : uri;
}

namespace {

// A system identifier made absolute against the entity that names it (when
// that has a location); a path stays a path.
std::string resolveTarget(xmlParserCtxtPtr ctxt, const std::string& id) {
  if (hasScheme(id) || fs::path(id).is_absolute()) return id;
  const char* base = ctxt && ctxt->input ? ctxt->input->filename : nullptr;
  if (!base || !*base) return id;
  std::string baseName = pathOf(base);
  if (hasScheme(baseName)) return id;
  return (fs::path(baseName).parent_path() / id).string();
}

}  // namespace

xmlParserInputPtr resolveEntity(void* parserContext, const xmlChar* publicId, const xmlChar* systemId) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parserContext);
  const char* pub = reinterpret_cast<const char*>(publicId);
  if (!systemId) return xmlLoadExternalEntity(nullptr, pub, ctxt);
  const std::optional<std::string> target =
      fromParser(parserContext, [&] { return std::optional(resolveTarget(ctxt, reinterpret_cast<const char*>(systemId))); });
  return target ? xmlLoadExternalEntity(target->c_str(), pub, ctxt) : nullptr;
}

void entityDecl(void* parserContext, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                xmlChar* content) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(parserContext);
  xmlSAX2EntityDecl(parserContext, name, type, publicId, systemId, content);
  if (!systemId || !ctxt || !ctxt->myDoc) return;
  // libxml2 leaves an entity without location when its identifier is a path
  // that is no valid URI (a blank in a folder name); it gets one here, so
  // that the loader sees it (and serves or refuses it).
  const bool parameter = type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY;
  xmlEntityPtr ent = parameter ? xmlGetParameterEntity(ctxt->myDoc, name) : xmlGetDocEntity(ctxt->myDoc, name);
  if (!ent || ent->URI || !ent->SystemID) return;
  fromParser(parserContext, [&] {
    std::string target = resolveTarget(ctxt, reinterpret_cast<const char*>(systemId));
    if (!hasScheme(target)) target = fileUri(target);
    ent->URI = xmlStrdup(reinterpret_cast<const xmlChar*>(target.c_str()));
  });
}

xsltSecurityPrefsPtr securityPrefs() {
  static xsltSecurityPrefsPtr prefs = makePrefs();
  return prefs;
}

bool insideDtdFolder(const std::string& path, std::string& resolved) {
  if (dtdFolder().empty()) return false;
  std::error_code ec;
  fs::path folder = fs::canonical(dtdFolder(), ec);
  if (ec) return false;
  fs::path file = fs::canonical(path, ec);
  if (ec || !fs::is_regular_file(file, ec)) return false;
  auto rel = file.lexically_relative(folder);
  if (rel.empty() || *rel.begin() == ".." || rel.is_absolute()) return false;
  resolved = file.string();
  return true;
}

namespace {
// What libxml2 says outside a capture is not printed: a tree edit or a save
// that fails (for want of memory) raises the DOM's own error, which says so.
void unheard(void*, const char*, ...) {}
}  // namespace

void initialise() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xsltInit();
    xmlSetExternalEntityLoader(loader);
    xsltSetDefaultSecurityPrefs(securityPrefs());
    xmlThrDefSetGenericErrorFunc(nullptr, unheard);
    xmlSetGenericErrorFunc(nullptr, unheard);
  });
}

ErrorCapture::ErrorCapture()
    : savedStructured_(xmlStructuredError),
      savedStructuredCtx_(xmlStructuredErrorContext),
      savedGeneric_(xmlGenericError),
      savedGenericCtx_(xmlGenericErrorContext) {
  xmlSetStructuredErrorFunc(this, &ErrorCapture::structured);
  xmlSetGenericErrorFunc(this, &ErrorCapture::genericChannel);
}

ErrorCapture::~ErrorCapture() {
  xmlSetStructuredErrorFunc(savedStructuredCtx_, savedStructured_);
  xmlSetGenericErrorFunc(savedGenericCtx_, savedGeneric_);
}

void ErrorCapture::raiseIfOutOfMemory() const {
  if (outOfMemory_) throw std::bad_alloc();
}

void ErrorCapture::structured(void* self, xmlErrorPtr e) {
  auto* c = static_cast<ErrorCapture*>(self);
  if (!e) return;
  if (e->code == XML_ERR_NO_MEMORY && e->message &&
      std::string_view(e->message).starts_with("xmlSAX2Characters: huge text node")) {
    // Not a want of memory: a text longer than the parser lets one grow.
    // The parse ends there as if the text ended, so the load must fail.
    if (!c->haveTooLong_) {
      c->tooLong_.code = e->code;
      c->tooLong_.level = XML_ERR_FATAL;
      c->tooLong_.line = e->line;
      c->tooLong_.column = e->int2;
      c->haveTooLong_ = true;
    }
    return;
  }
  if (e->code == XML_ERR_NO_MEMORY || e->code == XML_XPATH_MEMORY_ERROR) {
    c->outOfMemory_ = true;
    return;
  }
  try {
    Entry entry;
    entry.domain = e->domain;
    entry.code = e->code;
    entry.level = e->level;
    entry.message = e->message ? e->message : "";
    while (!entry.message.empty() && (entry.message.back() == '\n' || entry.message.back() == '\r'))
      entry.message.pop_back();
    entry.file = e->file ? e->file : "";
    entry.line = e->line;
    entry.column = e->int2;
    entry.node = static_cast<xmlNodePtr>(e->node);
    if (e->code == XML_WAR_UNDECLARED_ENTITY) {
      // Reported as recoverable when the document names definitions that were
      // not read; the validating load decides what it means.
      if (!c->haveUndeclared_) {
        c->undeclared_ = std::move(entry);
        c->haveUndeclared_ = true;
      }
      return;
    }
    if (e->level == XML_ERR_WARNING) return;
    if (!c->have_ || (entry.level == XML_ERR_FATAL && c->first_.level != XML_ERR_FATAL)) {
      // A fatal error outranks an earlier recoverable one: it is what stopped
      // the parse.
      c->first_ = std::move(entry);
      c->have_ = true;
    }
  } catch (...) {
    // A message not kept for want of memory: the call is not trusted either.
    c->outOfMemory_ = true;
  }
}

void ErrorCapture::genericChannel(void* self, const char* fmt, ...) {
  auto* c = static_cast<ErrorCapture*>(self);
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  try {
    c->generic_ += buf;
  } catch (...) {
    c->outOfMemory_ = true;
  }
}

}  // namespace detail
}  // namespace dom
