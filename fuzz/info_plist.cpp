// The Info.plist of an installed bundle, which the update reads back. The
// input is a plist; read with the keys the shell asks for. Also, the first
// four lines of the input, written as a plist, read back as they were.
#include "shell/bundle/info_plist.h"
#include "fuzz/fuzz_input.h"

using namespace tindrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  for (std::string_view key : {"CFBundleExecutable", "CFBundleVersion", ""}) {
    Result<std::string> value = info_plist_string(text, key);
    if (!value) fuzz::require(!value.error().text.empty(), "a refusal says why");
  }

  std::vector<std::string_view> lines = fuzz::fields(text, '\n', 5);
  InfoPlistValues values{std::string(lines[0]), std::string(lines[1]), std::string(lines[2]),
                         std::string(lines[3])};
  Result<std::string> xml = info_plist_xml(values);
  if (!xml) return 0;
  struct Expected {
    const char* key;
    const std::string& value;
  };
  for (const Expected& e :
       {Expected{"CFBundleIdentifier", values.identifier}, Expected{"CFBundleName", values.name},
        Expected{"CFBundleShortVersionString", values.short_version},
        Expected{"CFBundleVersion", values.version}}) {
    Result<std::string> read = info_plist_string(*xml, e.key);
    fuzz::require(read && *read == e.value, "a written value reads back exactly");
  }
  return 0;
}
