/*
 * Runs each showing of the file dialog on a copy of the control's properties and forwards the path
 * and existence queries to rt::fs.
 */
#include "plugin/services.hpp"

#include "runtime/error.hpp"
#include "runtime/fs.hpp"

namespace trelmont {

void CommonDialog::show(bool save) {
  if (!service_) rt::raiseRuntime(rt::err::CannotCreateObject, "no file dialog");
  // Because the service gets a copy, a cancelled showing leaves props unchanged, whatever was
  // written to the request.
  FileDialogRequest request = props;
  request.save = save;
  if (!service_->show(request)) rt::raise(rt::err::DialogCancel, std::string(kCommonDialogSource), "Cancel was selected.");
  // Only the choice is kept: picking filter 2 makes the next showing start with FilterIndex 2.
  props.FileName = request.FileName;
  props.FilterIndex = request.FilterIndex;
}

std::string FileSystem::BuildPath(const std::string& folder, const std::string& name) const {
  return rt::fs::BuildPath(folder, name);
}
std::string FileSystem::GetParentFolderName(const std::string& path) const { return rt::fs::GetParentFolderName(path); }
std::string FileSystem::GetBaseName(const std::string& path) const { return rt::fs::GetBaseName(path); }
bool FileSystem::FolderExists(const std::string& path) const { return rt::fs::FolderExists(path); }
bool FileSystem::FileExists(const std::string& path) const { return rt::fs::FileExists(path); }

}  // namespace trelmont
