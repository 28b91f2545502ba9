/*
 * Cuts only the extension ExtractFileExt finds, so "dir.v2/clip" with 1 gives "dir.v2/clip_1".
 */
#include "base/numbered_name.h"

#include "base/paths.h"

namespace base {

std::string NumberedFileName(const std::string& APath, unsigned long AN) {
  const std::string ext = ExtractFileExt(APath);
  return APath.substr(0, APath.size() - ext.size()) + "_" + std::to_string(AN) + ext;
}

}  // namespace base
