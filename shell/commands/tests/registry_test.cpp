/*
 * Holds the registry and the grant table against each other in both directions, so that a command
 * added to only one of them fails a test. Two facilities are exceptions: the tray is granted but
 * not registered, and the updater is registered but not granted. The splitting of command names,
 * which these comparisons rely on, is tested at the end.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/commands/command_name.h"
#include "shell/commands/grant_table.h"
#include "shell/commands/tests/shell_registry.h"

namespace tindrel::commands {
namespace {

TEST(FacilityRegistry, registers_every_granted_facility_but_the_tray_and_nothing_else) {
  const FacilityRegistry registry = testing::shell_registry();
  std::set<std::string> registered;
  for (const Facility& facility : registry.facilities()) registered.insert(facility.name);

  std::set<std::string> granted;
  for (std::string_view name : granted_commands()) {
    granted.insert(std::string(parse_command_name(name).facility));
  }
  granted.erase("tray");
  // The updater is set up from the configuration but grants the page nothing.
  granted.insert("updater");
  EXPECT_EQ(registered, granted);
}

TEST(FacilityRegistry, implements_only_granted_commands) {
  // The set holds views into the grant table and copies no text. For the updater, which has no
  // grants, this test means that it may list no commands at all.
  const std::set<std::string_view> granted(granted_commands().begin(), granted_commands().end());
  const FacilityRegistry registry = testing::shell_registry();
  for (const Facility& facility : registry.facilities()) {
    for (const std::string& command : facility.commands) {
      const std::string name = "plugin:" + facility.name + "|" + command;
      EXPECT_TRUE(granted.contains(name)) << name << " is implemented but never granted";
    }
  }
}

TEST(FacilityRegistry, implements_every_granted_command_but_the_trays) {
  const FacilityRegistry registry = testing::shell_registry();
  for (std::string_view name : granted_commands()) {
    const CommandName command = parse_command_name(name);
    if (command.facility == "tray") continue;
    const Facility* facility = registry.find(command.facility);
    // Stops the test here, since the next line uses the pointer.
    ASSERT_NE(facility, nullptr) << name;
    EXPECT_TRUE(facility->implements(command.command)) << name << " is granted but not implemented";
  }
}

TEST(CommandName, splits_facility_and_command_once) {
  struct Case {
    std::string_view name;
    bool names_facility;
    std::string_view facility;
    std::string_view command;
  };
  // Only the first bar splits, so "plugin:a|b|c" gives the command "b|c". A missing bar and an
  // empty command look alike in the parts; full still tells them apart. Without the exact
  // lower-case prefix the whole text is the command and the facility is empty.
  const Case cases[] = {
      {"plugin:opener|open_url", true, "opener", "open_url"},
      {"plugin:menu|", true, "menu", ""},
      {"plugin:menu", true, "menu", ""},
      {"plugin:a|b|c", true, "a", "b|c"},
      {"engine_connect", false, "", "engine_connect"},
      {"Plugin:app|name", false, "", "Plugin:app|name"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const CommandName name = parse_command_name(c.name);
    EXPECT_EQ(name.full, c.name);
    EXPECT_EQ(name.names_facility, c.names_facility) << c.name;
    EXPECT_EQ(name.facility, c.facility) << c.name;
    EXPECT_EQ(name.command, c.command) << c.name;
  }
}

}  // namespace
}  // namespace tindrel::commands
