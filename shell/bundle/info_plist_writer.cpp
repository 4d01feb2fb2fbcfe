/*
 * Writes the bundle's Info.plist by placing escaped values between fixed pieces of markup. The
 * first value that cannot be escaped ends the work, and the partial text is dropped.
 */
#include <utility>
#include <vector>

#include "shell/bundle/info_plist.h"

namespace tindrel {
namespace {

// XML 1.0 has no way to write other control characters, not even escaped.
bool xml_can_carry(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

// The second argument only names the key in the failure text. Bytes from 0x80 up pass unchanged,
// so UTF-8 text is kept as it is.
Result<std::string> xml_escaped(std::string_view text, std::string_view what) {
  std::string out;
  for (char c : text) {
    if (!xml_can_carry(static_cast<unsigned char>(c))) {
      return fail("The Info.plist value of " + std::string(what) +
                  " holds a control character XML cannot carry.");
    }
    // Each input character is handled once, so the '&' of an added entity is not escaped again:
    // R&D becomes R&amp;D.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // A raw carriage return would be read back as a line feed.
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

Result<std::string> info_plist_xml(const InfoPlistValues& values) {
  // A vector keeps the entries in this order in the output. The executable name matters beyond
  // this file: restart_executable_for() reads it back to choose what to start.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"CFBundleExecutable", "tindrel-desktop"},
      {"CFBundleIdentifier", values.identifier},
      {"CFBundleName", values.name},
      {"CFBundleShortVersionString", values.short_version},
      {"CFBundleVersion", values.version},
      {"CFBundleIconFile", "icon.icns"},
      {"CFBundlePackageType", "APPL"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"LSMinimumSystemVersion", "11.0"},
  };
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n"
      "<dict>\n";
  for (const auto& [key, value] : strings) {
    Result<std::string> escaped = xml_escaped(value, key);
    if (!escaped) return escaped.error();
    xml += "\t<key>" + key + "</key>\n\t<string>" + *escaped + "</string>\n";
  }
  // This value is a boolean element, so it cannot go through the table of strings above.
  xml +=
      "\t<key>NSHighResolutionCapable</key>\n\t<true/>\n"
      "</dict>\n"
      "</plist>\n";
  return xml;
}

}  // namespace tindrel
