/*
 * Adapts the two XML converters to the interfaces the shell drives, one for export and one for
 * import. Each adapter owns its converter and hands every call straight to it, with arguments and
 * results unchanged, so checks and failures are left to the converter. The shell's way in is a
 * pair of factories, which build an adapter only when called.
 */
#include "export/to_xml.hpp"
#include "import/from_xml.hpp"
#include "plugin/converters.hpp"

namespace trelmont {

namespace {

// The export converter as the shell drives it.
class ToXmlConverter : public ExportConverter {
 public:
  void hwnd(std::int32_t window) override { x_.hwnd(window); }
  std::string FileName() const override { return x_.FileName(); }
  void FileName(const std::string& name) override { x_.FileName(name); }
  void FileType(std::int32_t type) override { x_.FileType(type); }
  void SystemIdentifier(const std::string& folder) override { x_.SystemIdentifier(folder); }
  void MuseDataPartNumber(std::int32_t part) override { x_.MuseDataPartNumber(part); }
  void Output06c(bool older) override { x_.Output06c(older); }
  bool Invoke(std::int32_t a, std::int32_t b) override { return x_.Invoke(a, b); }

 private:
  // Held by value, so it is built and destroyed with its adapter, and two adapters never share one
  // converter object.
  ToXml x_;
};

// The import converter as the shell drives it.
class FromXmlConverter : public ImportConverter {
 public:
  void hwnd(std::int32_t window) override { x_.hwnd(window); }
  std::string FileName() const override { return x_.FileName(); }
  void FileName(const std::string& name) override { x_.FileName(name); }
  void FileType(std::int32_t type) override { x_.FileType(type); }
  void SystemIdentifier(const std::string& folder) override { x_.SystemIdentifier(folder); }
  void MuseDataType(const std::string& group) override { x_.MuseDataType(group); }
  void XmlFileName(const std::string& name) override { x_.XmlFileName(name); }
  bool Invoke(std::int32_t a, std::int32_t b) override { return x_.Invoke(a, b); }

 private:
  FromXml x_;
};

}  // namespace

Converters BuiltInConverters() {
  // The order matters, as the braces fill by position: import first, then export. Neither lambda
  // captures anything, so calling one twice gives two separate adapters.
  return Converters{[] { return std::make_unique<FromXmlConverter>(); },
                    [] { return std::make_unique<ToXmlConverter>(); }};
}

}  // namespace trelmont
