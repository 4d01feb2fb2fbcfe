// Linked against a configuration generated with quotes, backslashes, a tab and a
// multi-line CA file, none of which may be lost or break the generated source.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/config/configuration.h"

namespace tindrel {
namespace {

TEST(ConfigurationVariant, values_arrive_byte_for_byte) {
  const Configuration& c = compiled_configuration();
  EXPECT_EQ(c.identity.version, "1.2.3-rc.1+\"quoted\"\\slash");
  EXPECT_EQ(c.identity.identifier, "org.example.\"desktop\"");
  EXPECT_EQ(c.build.development_address, "not a URL");

  nlohmann::json section = nlohmann::json::parse(c.updater_section);
  EXPECT_EQ(section, (nlohmann::json{
                         {"endpoints",
                          {"https://a.invalid/latest.json?quote=\"&slash=\\&end",
                           "http://b.invalid/{{target}}/\ttab"}},
                         {"pubkey", "key with \"quotes\" and \\"},
                     }));

  std::ifstream file(TINDREL_ROOTS_FIXTURE, std::ios::binary);
  std::stringstream roots;
  roots << file.rdbuf();
  EXPECT_EQ(c.updater_ca_roots, roots.str());
  EXPECT_NE(c.updater_ca_roots.find("-----BEGIN CERTIFICATE-----\n"), std::string::npos);
}

TEST(ConfigurationVariant, broken_values_fail_the_package_information) {
  Result<PackageInfo> info = package_info_for(compiled_configuration());
  ASSERT_FALSE(info);
  EXPECT_TRUE(info.error().text.starts_with("The configured version is unusable: "));
}

}  // namespace
}  // namespace tindrel
