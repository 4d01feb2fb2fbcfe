/*
 * Checks the writer info_plist_xml and the reader info_plist_string, partly against each other and
 * partly against literal text. The writer test sends awkward values through both and expects them
 * back unchanged, then looks at the raw XML for what the reader cannot show. The reader tests run
 * tables of small documents: accepted ones with their value, malformed ones with a reason, and
 * well-formed ones whose structure is wrong with the full failure text. Those texts are compared
 * literally, so rewording a message means changing the tables too.
 */
#include <gtest/gtest.h>

#include "shell/bundle/info_plist.h"

namespace tindrel {
namespace {

std::string plist_with(const std::string& entries) {
  return "<plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
}

TEST(InfoPlistWriter, every_value_reads_back_exactly) {
  // The name gathers what escaping can spoil: angle brackets, an ampersand, both kinds of quote, a
  // carriage return with a line feed, and a two-byte UTF-8 letter.
  InfoPlistValues values{
      .identifier = "invalid.tindrel-test.desktop",
      .name = "Tindrel <Test> & \"Co\" 'x'\r\n\xC3\xA9",
      .short_version = "0.1.0",
      .version = "0.1.0-build.7+569be990e358",
  };
  Result<std::string> xml = info_plist_xml(values);
  ASSERT_TRUE(xml) << xml.error().text;
  struct Expected {
    const char* key;
    std::string value;
  };
  // The executable, icon file, package type and minimum system version are not among the values
  // passed in; the writer supplies them itself, so they are pinned here as literals.
  for (const Expected& e : {
           Expected{"CFBundleExecutable", "tindrel-desktop"},
           Expected{"CFBundleIdentifier", values.identifier},
           Expected{"CFBundleName", values.name},
           Expected{"CFBundleShortVersionString", "0.1.0"},
           Expected{"CFBundleVersion", "0.1.0-build.7+569be990e358"},
           Expected{"CFBundleIconFile", "icon.icns"},
           Expected{"CFBundlePackageType", "APPL"},
           Expected{"LSMinimumSystemVersion", "11.0"},
       }) {
    Result<std::string> read = info_plist_string(*xml, e.key);
    ASSERT_TRUE(read) << e.key << ": " << read.error().text;
    EXPECT_EQ(*read, e.value) << e.key;
  }
  // The reader returns only string values and refuses <true/>, so this flag is looked for in the
  // raw text, with the writer's exact newline and tab.
  EXPECT_NE(xml->find("<key>NSHighResolutionCapable</key>\n\t<true/>"), std::string::npos);
  // XML parsers turn a raw carriage return and line feed into a single line feed. The carriage
  // return therefore has to be written as &#13; to survive, while the line feed can stay as it is.
  EXPECT_NE(xml->find("Tindrel &lt;Test&gt; &amp; &quot;Co&quot; &apos;x&apos;&#13;\n"),
            std::string::npos);
}

TEST(InfoPlistWriter, refuses_characters_xml_cannot_carry) {
  // The z ends the hex escape: a letter from a to f there would be read as a further digit of \x01
  // and change the character under test.
  Result<std::string> xml = info_plist_xml(
      {.identifier = "a\x01z", .name = "n", .short_version = "1.0.0", .version = "1.0.0"});
  ASSERT_FALSE(xml);
  EXPECT_EQ(xml.error().text,
            "The Info.plist value of CFBundleIdentifier holds a control character XML cannot "
            "carry.");
}

TEST(InfoPlistReader, reads_well_formed_plists) {
  struct Case {
    std::string xml;
    std::string value;
  };
  const std::string key = "<key>CFBundleExecutable</key>";
  // The cases cover a byte order mark, declaration, DOCTYPE and comments around the root; the same
  // key inside a nested dict, which must not win over the outer one; decimal and hex references,
  // where &#xe9; becomes the two bytes C3 A9; CDATA; a comment that splits a text; an empty
  // element; and whitespace that must be kept.
  for (const Case& c : {
           Case{"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<!-- written by hand -->\n<plist version='1.0'>\n<dict>\n\t" +
                    key + "\n\t<string>app</string>\n</dict>\n</plist>\n<!-- end -->\n",
                "app"},
           Case{plist_with("<key>Nested</key><dict><key>CFBundleExecutable</key><string>no"
                           "</string></dict><key>List</key><array><string>a</string><true/>"
                           "</array>" +
                           key + "<string>yes</string>"),
                "yes"},
           Case{plist_with(key + "<string>&lt;&#65;&#x42;&#xe9;&amp;&gt;</string>"),
                "<AB\xC3\xA9&>"},
           Case{plist_with(key + "<string><![CDATA[<raw & text>]]></string>"), "<raw & text>"},
           Case{plist_with(key + "<!-- c --><string>a<!-- inside -->b</string>"), "ab"},
           Case{plist_with(key + "<string/>"), ""},
           Case{plist_with(key + "<string>  spaced\n</string>"), "  spaced\n"},
       }) {
    Result<std::string> value = info_plist_string(c.xml, "CFBundleExecutable");
    ASSERT_TRUE(value) << c.xml << "\n" << value.error().text;
    EXPECT_EQ(*value, c.value);
  }
}

TEST(InfoPlistReader, refuses_anything_else_with_a_reason) {
  struct Case {
    std::string xml;
    std::string reason;
  };
  const std::string key = "<key>CFBundleExecutable</key>";
  // Each document breaks one rule of the syntax. The two numeric references sit just outside what
  // XML allows: 0 is no XML character, and 110000 hex is one past the last Unicode code point. In
  // the run of 200 '<' signs the first is followed by another '<' instead of a name, so it fails
  // on the name and not on depth.
  for (const Case& c : {
           Case{"", "the root element is missing"},
           Case{"not xml", "the root element is missing"},
           Case{"<plist><dict>", "<dict> is not closed"},
           Case{"<plist><dict></plist>", "<dict> is closed by </plist>"},
           Case{plist_with(key + "<string>a</strin>"), "<string> is closed by </strin>"},
           Case{plist_with(key + "<string>a &nbsp; b</string>"), "the entity &nbsp; is unknown"},
           Case{plist_with(key + "<string>a & b</string>"), "an '&' does not start an entity"},
           Case{plist_with(key + "<string>&#0;</string>"),
                "the character reference &#0; is invalid"},
           Case{plist_with(key + "<string>&#x110000;</string>"),
                "the character reference &#x110000; is invalid"},
           Case{plist_with(key + "<string>a</string>") + "<plist/>",
                "there is content after the root element"},
           Case{"<!DOCTYPE plist [<!ENTITY x \"y\">]>" + plist_with(""),
                "the DOCTYPE has an internal subset"},
           Case{"<plist version=1.0><dict/></plist>", "an attribute value is not quoted"},
           Case{plist_with(key + "<string>a<?pi x?></string>"),
                "unexpected markup inside <string>"},
           Case{plist_with(std::string(200, '<') + "a"), "an element has no name"},
           Case{"<plist>" +
                    [] {
                      std::string deep;
                      // None of the 200 arrays is closed, so the expected reason also shows that
                      // the depth limit is reported before the missing end tags.
                      for (int i = 0; i < 200; ++i) deep += "<array>";
                      return deep;
                    }(),
                "elements are nested too deeply"},
       }) {
    Result<std::string> value = info_plist_string(c.xml, "CFBundleExecutable");
    ASSERT_FALSE(value) << c.xml;
    // Only the start and the end of the text are compared. The byte position between them is left
    // open, so a change in where the parser notices an error does not break the test.
    EXPECT_TRUE(value.error().text.starts_with("The Info.plist is malformed at byte "))
        << value.error().text;
    EXPECT_TRUE(value.error().text.ends_with(": " + c.reason + ".")) << value.error().text;
  }
}

TEST(InfoPlistReader, refuses_a_dict_that_is_not_key_value_pairs) {
  struct Case {
    std::string xml;
    std::string failure;
  };
  const std::string key = "<key>CFBundleExecutable</key>";
  // These documents are well-formed XML, so their failures carry no byte position and can be
  // compared whole. The last three separate a key that is present with another type, a string that
  // contains an element, and a key that is absent; only the absent key gets the "has no" text.
  for (const Case& c : {
           Case{"<array/>", "The Info.plist is malformed: the root element is <array>."},
           Case{"<plist/>", "The Info.plist is malformed: <plist> must hold exactly one <dict>."},
           Case{"<plist><dict/><dict/></plist>",
                "The Info.plist is malformed: <plist> must hold exactly one <dict>."},
           Case{"<plist>text<dict/></plist>",
                "The Info.plist is malformed: <plist> must hold exactly one <dict>."},
           Case{plist_with(key),
                "The Info.plist is malformed: a <key> in the <dict> has no value."},
           Case{plist_with("stray" + key + "<string>a</string>"),
                "The Info.plist is malformed: the <dict> holds text outside its entries."},
           Case{plist_with("<string>a</string>" + key),
                "The Info.plist is malformed: the <dict> has <string> where a <key> belongs."},
           Case{plist_with(key + "<str>a</str>"),
                "The Info.plist is malformed: the key CFBundleExecutable has an unknown value "
                "<str>."},
           Case{plist_with(key + "<string>a</string>" + key + "<string>b</string>"),
                "The Info.plist is malformed: the key CFBundleExecutable appears twice."},
           Case{plist_with(key + "<true/>"),
                "The Info.plist value of CFBundleExecutable is not a string."},
           Case{plist_with(key + "<string>a<b/></string>"),
                "The Info.plist value of CFBundleExecutable is not a string."},
           Case{plist_with("<key>Other</key><string>a</string>"),
                "The Info.plist has no CFBundleExecutable."},
       }) {
    Result<std::string> value = info_plist_string(c.xml, "CFBundleExecutable");
    ASSERT_FALSE(value) << c.xml;
    EXPECT_EQ(value.error().text, c.failure);
  }
}

}  // namespace
}  // namespace tindrel
