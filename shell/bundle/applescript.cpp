/*
 * Builds the literal in one pass, so an added backslash is not escaped again.
 */
#include "shell/bundle/applescript.h"

namespace tindrel {

std::string applescript_quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace tindrel
