#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "shell/commands/facilities/facilities.h"
#include "shell/commands/facilities/menu_accelerator.h"
#include "shell/commands/facilities/menu_tree.h"
#include "shell/commands/facilities/path_text.h"
#include "shell/commands/tests/fake_desktop.h"
#include "shell/commands/tests/recorded_reply.h"
#include "shell/commands/tests/shell_registry.h"

namespace tindrel::commands {
namespace {

using tindrel::testing::Answer;
using tindrel::testing::RecordedReply;

// Replies carry JSON, so an expected refusal has to be quoted and escaped as a JSON string before
// it can equal the recorded answer: x becomes "x", quotes included.
std::string text(std::string_view value) { return nlohmann::json(value).dump(); }

// The shell's facilities on a fake desktop, called as the dispatcher calls them.
struct Shell {
  // The registry's facilities are set up with a pointer to this member. Declared first, it is
  // destroyed last, so it outlives them; copying or moving a Shell would leave the pointer on the
  // old object.
  testing::FakeDesktop desktop;
  FacilityRegistry registry;

  explicit Shell(bool developer_extras = false)
      : registry(testing::shell_registry(desktop, developer_extras)) {}

  // The name must have the form plugin:facility|command. For plugin:path|join the bar is at 11, so
  // the facility is the 4 characters from 7, "path", and the command is what follows the bar,
  // "join".
  Answer call(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
    const std::string full(name);
    const std::size_t bar = full.find('|');
    const Facility* facility = registry.find(full.substr(7, bar - 7));
    EXPECT_NE(facility, nullptr) << name;
    auto reply = std::make_shared<RecordedReply>();
    // EXPECT_NE records a failure but does not stop, hence the second test of the pointer. With no
    // facility the answer count stays 0 and the "no answer" fallback is returned.
    if (facility) facility->handle(full.substr(bar + 1), args, reply);
    // Exactly one answer is required: a facility that answers twice, or not yet, fails here even
    // if the text would be right.
    EXPECT_EQ(reply->answers(), 1) << name;
    return reply->answer().value_or(Answer{false, "no answer"});
  }

  // For calls that must succeed. A refusal is reported with its arguments and then still parsed,
  // as refusals are JSON too; the bare "no answer" fallback is not JSON and makes the parse throw.
  nlohmann::json value(std::string_view name,
                       const nlohmann::json& args = nlohmann::json::object()) {
    const Answer answer = call(name, args);
    EXPECT_TRUE(answer.resolved) << name << " " << args.dump() << ": " << answer.json;
    return nlohmann::json::parse(answer.json);
  }

  // What the page's callbacks were handed, in order.
  std::vector<nlohmann::json> delivered() const {
    // Each recorded script must hold one receive("...") call. The 8 is the length of "receive(",
    // and the search for the closing bracket runs from the end so that brackets inside the payload
    // do not cut it short. The argument is a string literal that itself holds JSON, so it is
    // parsed twice: once to undo the quoting, once to read the message.
    std::vector<nlohmann::json> messages;
    for (const std::string& script : desktop.scripts) {
      const std::size_t start = script.find("receive(") + 8;
      const std::string quoted = script.substr(start, script.rfind(')') - start);
      messages.push_back(nlohmann::json::parse(nlohmann::json::parse(quoted).get<std::string>()));
    }
    return messages;
  }
};

TEST(PathText, treats_paths_as_text_the_way_the_page_does) {
  struct Case {
    std::string path;
    std::string normalized, basename, dirname, extname;
  };
  // Only normalize_path resolves dots; the others cut the text as it stands. In "/a/../../b/" the
  // first .. cancels a, the second has nothing above the root and is dropped, and the trailing
  // slash stays: "/b/". In the relative "../x/../../y" the .. steps that cancel nothing are kept,
  // giving "../../y", while its dirname is simply the text before the last slash.
  const Case cases[] = {
      {"", ".", "", ".", ""},
      {"/", "/", "", "/", ""},
      {"a//b/./c/..", "a/b", "..", "a//b/./c", ""},
      {"/a/../../b/", "/b/", "b", "/a/../..", ""},
      {"../x/../../y", "../../y", "y", "../x/../..", ""},
      {"/srv/site/index.html", "/srv/site/index.html", "index.html", "/srv/site", ".html"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar.gz", ".", ".gz"},
      {".profile", ".profile", ".profile", ".", ""},
      {"dir/", "dir/", "dir", ".", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_path(c.path), c.normalized) << c.path;
    EXPECT_EQ(path_basename(c.path, std::nullopt), c.basename) << c.path;
    EXPECT_EQ(path_dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(path_extname(c.path), c.extname) << c.path;
  }
  // The suffix is cut only when something is left: a name that equals the suffix stays whole.
  EXPECT_EQ(path_basename("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(path_basename("/a/.txt", ".txt"), ".txt");
  EXPECT_EQ(join_paths({}), ".");
  // Joining skips empty pieces and does not restart at "/b": the pieces make a//b/../c, which
  // normalizes to a/c.
  EXPECT_EQ(join_paths({"", "a", "", "/b", "../c"}), "a/c");
  // Resolving does restart at an absolute piece: "/b" discards "a" and the working directory, and
  // "c/" is then undone by "..". Without an absolute piece the working directory goes in front, as
  // in the next case.
  EXPECT_EQ(resolve_paths({"a", "/b", "c/", ".."}, "/cwd"), "/b");
  EXPECT_EQ(resolve_paths({"x/y"}, "/cwd"), "/cwd/x/y");
  EXPECT_EQ(resolve_paths({}, "/cwd"), "/cwd");
}

TEST(FacilityArguments, a_wrong_or_missing_argument_is_named_in_the_refusal) {
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"plugin:path|basename", nlohmann::json::array(),
       "The arguments of plugin:path|basename must be an object."},
      {"plugin:path|basename", {}, "Missing argument path of plugin:path|basename."},
      {"plugin:path|basename",
       {{"path", nullptr}},
       "Missing argument path of plugin:path|basename."},
      {"plugin:path|join",
       {{"paths", "a"}},
       "Invalid argument paths of plugin:path|join: expected a list of texts."},
      {"plugin:path|join",
       {{"paths", {"a", 1}}},
       "Invalid argument paths of plugin:path|join: expected a list of texts."},
      {"plugin:path|resolve_directory",
       {{"directory", "audio"}},
       "The music directory is not set on this desktop."},
      {"plugin:path|resolve_directory",
       {{"directory", "home"}, {"path", "/etc"}},
       "Invalid argument path of plugin:path|resolve_directory: expected a path relative to the "
       "directory."},
      {"plugin:window|title",
       {{"label", 3}},
       "Invalid argument label of plugin:window|title: expected a text."},
      {"plugin:window|title", {{"label", "other"}}, "There is no window labelled other."},
      {"plugin:window|monitor_from_point",
       {{"x", 1}},
       "Missing argument y of plugin:window|monitor_from_point."},
      {"plugin:window|monitor_from_point",
       {{"x", 1.5}, {"y", 0}},
       "Invalid argument x of plugin:window|monitor_from_point: expected a whole number from "
       "-16777216 to 16777216."},
      {"plugin:event|listen",
       {{"event", "ok"}, {"handler", -1}},
       "Invalid argument handler of plugin:event|listen: expected a whole number from 0 to "
       "9007199254740991."},
      {"plugin:event|emit_to",
       {{"event", "ok"}, {"target", 7}},
       "Invalid argument target of plugin:event|emit_to: expected a window label or an object "
       "with a label."},
      {"plugin:app|register_listener",
       {{"event", "resumed"}, {"handler", 1}},
       "Invalid argument event of plugin:app|register_listener: expected close-requested or "
       "focus-changed."},
      {"plugin:image|new",
       {{"rgba", {0, 0, 0, 256}}, {"width", 1}, {"height", 1}},
       "Invalid argument rgba of plugin:image|new: expected a list of at most 4194304 numbers 0 "
       "to 255."},
      {"plugin:image|new",
       {{"rgba", {0, 0, 0, 0}}, {"width", 0}, {"height", 1}},
       "Invalid argument width of plugin:image|new: expected a whole number from 1 to 16384."},
      {"plugin:image|new",
       {{"rgba", {}}, {"width", 16384}, {"height", 16384}},
       "The image is larger than 1048576 pixels."},
      {"plugin:image|from_bytes",
       {{"bytes", {1, 2, 3}}},
       "The bytes are no PNG, JPEG, GIF, ICO, WebP or BMP image."},
      {"plugin:image|from_bytes",
       {{"bytes",
         {'<', 's', 'v', 'g', ' ', 'w', 'i', 'd', 't', 'h', '=', '"', '1', '"', '/', '>'}}},
       "The bytes are no PNG, JPEG, GIF, ICO, WebP or BMP image."},
      {"plugin:image|from_bytes",
       {{"bytes", {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                   'R',  0,   0,   0x9c, 0x40, 0,    0,    0x9c, 0x40, 8, 6, 0,  0,   0}}},
       "The image is larger than 1048576 pixels."},
      {"plugin:image|from_bytes",
       {{"bytes", {'R', 'I', 'F', 'F', 30, 0,    0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8',
                   'L', 5,   0,   0,   0,  0x2F, 0, 0, 0,   0,   0,   0,   0,   0,   0}}},
       "The bytes are no image this desktop can read: Image type “webp” is not supported"},
      {"plugin:image|from_path",
       {{"path", "icon.png"}},
       "Invalid argument path of plugin:image|from_path: expected an absolute path."},
      {"plugin:resources|close", {{"rid", 1}}, "Resource 1 does not exist or was closed."},
      {"plugin:menu|new",
       {{"kind", "Tray"}},
       "Invalid argument kind of plugin:menu|new: expected Menu, Submenu, MenuItem, Check or "
       "Separator."},
      {"plugin:menu|new", {{"kind", "MenuItem"}}, "Missing argument text of plugin:menu|new."},
      {"plugin:menu|new",
       {{"kind", "MenuItem"}, {"text", "x"}, {"accelerator", "Ctrl+"}},
       "The accelerator Ctrl+ is invalid: it names no key."},
      {"plugin:opener|reveal_item_in_dir",
       {{"path", "/nowhere/at/all"}},
       "The path /nowhere/at/all does not exist."},
      {"plugin:webview|toggle_devtools", {}, "The developer tools are not part of this build."},
  };
  for (const Case& c : cases) {
    Shell shell;
    EXPECT_EQ(shell.call(c.command, c.args), (Answer{false, text(c.refusal)}))
        << c.command << " " << c.args.dump();
  }
}

TEST(PathFacility, every_app_folder_lies_below_the_apps_identifier) {
  Shell shell;
  for (const char* directory : {"appConfig", "appData", "appLocalData", "appCache", "appLog"}) {
    const Answer answer = shell.call("plugin:path|resolve_directory", {{"directory", directory}});
    // Not every desktop has every folder; one that is named must be the app's own.
    if (!answer.resolved) {
      EXPECT_TRUE(answer.json.find("Unknown directory") != std::string::npos) << answer.json;
      continue;
    }
    const std::string path = nlohmann::json::parse(answer.json).get<std::string>();
    EXPECT_TRUE(path.ends_with("/invalid.tindrel-test.desktop")) << directory << ": " << path;
  }
}

TEST(WindowFacility, answers_from_the_desktop_and_finds_monitors_by_point) {
  Shell shell;
  shell.desktop.facts.inner_position = {10, 20};
  EXPECT_EQ(shell.value("plugin:window|inner_position"), (nlohmann::json{{"x", 10}, {"y", 20}}));
  EXPECT_EQ(shell.value("plugin:window|current_monitor")["name"], "left");
  EXPECT_EQ(shell.value("plugin:window|primary_monitor")["name"], "right");
  // Left 0..1279 x 0..1023, right 1280..3199 x 0..1079: a monitor ends before its right and
  // bottom edges.
  struct Point {
    int x, y;
    nlohmann::json monitor;
  };
  for (const Point& p : {
           Point{0, 0, "left"},
           Point{1279, 1023, "left"},
           Point{1280, 0, "right"},
           Point{1280, 1079, "right"},
           Point{3199, 1079, "right"},
           Point{3200, 0, nullptr},
           Point{3199, 1080, nullptr},
           Point{100, 1024, nullptr},
           Point{-1, 0, nullptr},
           Point{0, -1, nullptr},
       }) {
    const nlohmann::json found =
        shell.value("plugin:window|monitor_from_point", {{"x", p.x}, {"y", p.y}});
    EXPECT_EQ(found.is_null() ? found : found["name"], p.monitor) << p.x << "," << p.y;
  }
  shell.desktop.facts.monitor = -1;
  EXPECT_EQ(shell.value("plugin:window|current_monitor"), nullptr);
  EXPECT_EQ(shell.value("plugin:window|toggle_maximize"), nullptr);
  EXPECT_EQ(shell.value("plugin:window|is_maximized"), true);
  EXPECT_EQ(Shell(true).value("plugin:webview|toggle_devtools"), nullptr);
}

TEST(AbsentDesktop, whatever_needs_the_desktop_is_refused_with_one_text) {
  const FacilityRegistry registry = testing::shell_registry();
  auto call = [&](std::string_view facility, std::string_view command, nlohmann::json args) {
    auto reply = std::make_shared<RecordedReply>();
    registry.find(facility)->handle(command, std::move(args), reply);
    EXPECT_EQ(reply->answers(), 1) << command;
    return reply->answer().value_or(Answer{false, "no answer"});
  };
  const nlohmann::json bar = nlohmann::json::parse(call("menu", "new", {{"kind", "Menu"}}).json);
  struct Case {
    std::string facility, command;
    nlohmann::json args;
  };
  const std::vector<Case> cases = {
      {"window", "get_all_windows", nlohmann::json::object()},
      {"window", "title", nlohmann::json::object()},
      {"window", "current_monitor", nlohmann::json::object()},
      {"window", "available_monitors", nlohmann::json::object()},
      {"window", "cursor_position", nlohmann::json::object()},
      {"window", "toggle_maximize", nlohmann::json::object()},
      {"webview", "get_all_webviews", nlohmann::json::object()},
      {"webview", "webview_size", nlohmann::json::object()},
      {"path", "resolve_directory", {{"directory", "appData"}}},
      {"menu", "set_as_app_menu", {{"rid", bar["rid"]}}},
      {"menu", "popup", {{"rid", bar["rid"]}}},
      {"opener", "reveal_item_in_dir", {{"path", "/"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.facility, c.command, c.args),
              (Answer{false, text("The desktop is not available.")}))
        << c.facility << "|" << c.command;
  }
}

TEST(EventFacility, delivers_to_listeners_of_the_event_until_removed_or_the_page_goes) {
  Shell shell;
  const auto first = shell.value("plugin:event|listen", {{"event", "ping"}, {"handler", 7}});
  const auto second = shell.value("plugin:event|listen", {{"event", "ping"}, {"handler", 8}});
  shell.value("plugin:event|listen", {{"event", "pong"}, {"handler", 9}});
  shell.value("plugin:event|emit", {{"event", "ping"}, {"payload", {1, 2}}});
  // Removing the same listener a second time is still answered as a success, since value fails on
  // a refusal.
  shell.value("plugin:event|unlisten", {{"event", "ping"}, {"eventId", second}});
  shell.value("plugin:event|unlisten", {{"event", "ping"}, {"eventId", second}});
  // A target that is not the page's window gets nothing and causes no refusal. The next call gives
  // the target as an object with a label, and leaves out the payload, which arrives as null.
  shell.value("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "ping"}});
  shell.value("plugin:event|emit_to", {{"target", {{"label", "main"}}}, {"event", "ping"}});
  // A replaced page takes its listeners with it: handler 9 still waits for pong here, yet the emit
  // after this adds no message.
  shell.desktop.observers.page_replaced("main");
  shell.value("plugin:event|emit", {{"event", "pong"}});
  // An emit makes one message for all listeners of the event, each listed as its handler followed
  // by the id that listen returned. After the unlisten only handler 7 remains.
  const std::vector<nlohmann::json> expected{
      {{"event", "ping"}, {"payload", {1, 2}}, {"listeners", {{7, first}, {8, second}}}},
      {{"event", "ping"}, {"payload", nullptr}, {"listeners", {{7, first}}}},
  };
  EXPECT_EQ(shell.delivered(), expected);
  // The fake puts "main: " in front; the script proper must open with the origin test, so that a
  // message does nothing in a page of another origin that the window may have moved to.
  for (const std::string& script : shell.desktop.scripts) {
    EXPECT_TRUE(script.starts_with(
        "main: if (location.protocol + '//' + location.host === \"tindrel-desktop://localhost\")"))
        << script;
  }
}

TEST(AppFacility, tells_its_listeners_what_the_window_does) {
  Shell shell;
  shell.value("plugin:app|register_listener", {{"event", "focus-changed"}, {"handler", 1}});
  const auto closing =
      shell.value("plugin:app|register_listener", {{"event", "close-requested"}, {"handler", 2}});
  shell.desktop.observers.window_event("main", platform::WindowEvent::blurred);
  shell.desktop.observers.window_event("main", platform::WindowEvent::close_requested);
  shell.value("plugin:app|remove_listener", {{"event", "close-requested"}, {"id", closing}});
  shell.desktop.observers.window_event("main", platform::WindowEvent::close_requested);
  // The next page never registered the old page's handler 3: its callback 3 is another function.
  shell.value("plugin:app|register_listener", {{"event", "close-requested"}, {"handler", 3}});
  shell.desktop.observers.page_replaced("main");
  shell.desktop.observers.window_event("main", platform::WindowEvent::close_requested);
  shell.desktop.observers.window_event("main", platform::WindowEvent::focused);
  const std::vector<nlohmann::json> expected{
      {{"callback", 1}, {"payload", {{"label", "main"}, {"focused", false}}}},
      {{"callback", 2}, {"payload", {{"label", "main"}}}},
  };
  EXPECT_EQ(shell.delivered(), expected);
}

TEST(ResourceHandles, closed_or_replaced_pages_handles_are_gone_and_ids_never_return) {
  Shell shell;
  const nlohmann::json pixels{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}};
  const auto first = shell.value("plugin:image|new", pixels);
  EXPECT_EQ(shell.value("plugin:image|rgba", {{"rid", first}}), (nlohmann::json{1, 2, 3, 4}));
  shell.value("plugin:resources|close", {{"rid", first}});
  const std::string closed = text("Resource " + first.dump() + " does not exist or was closed.");
  EXPECT_EQ(shell.call("plugin:image|size", {{"rid", first}}), (Answer{false, closed}));
  EXPECT_EQ(shell.call("plugin:resources|close", {{"rid", first}}), (Answer{false, closed}));

  const auto second = shell.value("plugin:image|new", pixels);
  EXPECT_GT(second, first);
  const auto item = shell.value("plugin:menu|new", {{"kind", "MenuItem"}, {"text", "x"}})["rid"];
  EXPECT_EQ(shell.call("plugin:image|size", {{"rid", item}}),
            (Answer{false, text("Resource " + item.dump() + " is no image.")}));
  // A closed menu item named again gets a new handle, and keeps it.
  const auto menu = shell.value("plugin:menu|new", {{"kind", "Menu"}, {"items", {item}}});
  EXPECT_EQ(shell.value("plugin:menu|items", {{"rid", menu["rid"]}})[0]["rid"], item);
  shell.value("plugin:resources|close", {{"rid", item}});
  const auto reopened = shell.value("plugin:menu|items", {{"rid", menu["rid"]}})[0]["rid"];
  EXPECT_GT(reopened, menu["rid"]);
  EXPECT_EQ(shell.value("plugin:menu|items", {{"rid", menu["rid"]}})[0]["rid"], reopened);
  EXPECT_FALSE(shell.call("plugin:menu|text", {{"rid", item}}).resolved);
  shell.desktop.observers.page_replaced("main");
  EXPECT_FALSE(shell.call("plugin:image|size", {{"rid", second}}).resolved);
  EXPECT_FALSE(shell.call("plugin:menu|text", {{"rid", item}}).resolved);

  ResourceTable table;
  for (std::size_t i = 0; i < ResourceTable::capacity; ++i) {
    ASSERT_TRUE(table.add(std::make_shared<const platform::Image>()));
  }
  EXPECT_EQ(table.add(std::make_shared<const platform::Image>()).error().text,
            "Too many resources are open (10000); close some with plugin:resources|close first.");
  ASSERT_TRUE(table.close(1));
  EXPECT_EQ(*table.add(std::make_shared<const platform::Image>()), 10001u);
}

TEST(ImageFacility, decodes_an_allowed_format_and_reads_its_pixels_back) {
  Shell shell;
  // 2 × 1 pixels, straight alpha.
  const nlohmann::json png{137, 80,  78,  71,  13, 10,  26,  10, 0,  0,  0,   13,  73,  72, 68,
                           82,  0,   0,   0,   2,  0,   0,   0,  1,  8,  6,   0,   0,   0,  244,
                           34,  127, 138, 0,   0,  0,   17,  73, 68, 65, 84,  120, 156, 99, 224,
                           18,  145, 251, 175, 97, 100, 211, 0,  0,  8,  194, 2,   82,  6,  203,
                           102, 190, 0,   0,   0,  0,   73,  69, 78, 68, 174, 66,  96,  130};
  const auto rid = shell.value("plugin:image|from_bytes", {{"bytes", png}});
  EXPECT_EQ(shell.value("plugin:image|size", {{"rid", rid}}),
            (nlohmann::json{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(shell.value("plugin:image|rgba", {{"rid", rid}}),
            (nlohmann::json{10, 20, 30, 255, 40, 50, 60, 128}));
}

TEST(MenuFacility, chosen_items_reach_the_page_that_made_them_and_the_bar_follows_changes) {
  Shell shell;
  auto make = [&](nlohmann::json args) { return shell.value("plugin:menu|new", args); };
  // Items name their children by handle, so a menu is built from the bottom up: items first, then
  // the submenu, then the bar.
  const auto check = make({{"kind", "Check"}, {"id", "wrap"}, {"text", "Wrap"}, {"handler", 5}});
  const auto item = make({{"kind", "MenuItem"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}});
  const auto submenu =
      make({{"kind", "Submenu"}, {"text", "File"}, {"items", {check["rid"], item["rid"]}}});
  const auto bar = make({{"kind", "Menu"}, {"items", {submenu["rid"]}}});
  EXPECT_EQ(shell.call("plugin:menu|set_as_app_menu", {{"rid", submenu["rid"]}}),
            (Answer{false, text("Only a Menu can be the menu bar.")}));
  EXPECT_EQ(shell.call("plugin:menu|append", {{"rid", submenu["rid"]}, {"items", {bar["rid"]}}}),
            (Answer{false, text("A menu cannot be an item of another menu.")}));
  shell.value("plugin:menu|set_as_app_menu", {{"rid", bar["rid"]}});
  ASSERT_EQ(shell.desktop.menu_bars.size(), 1u);
  // This points into the first bar installed. Later installs append to menu_bars, which may move
  // the inner lists but leaves their entries where they are, so the reference stays valid and
  // keeps showing the first state; use back() for the current one.
  const platform::MenuEntry& file = shell.desktop.menu_bars[0].at(0);
  EXPECT_EQ(file.text, "File");
  ASSERT_EQ(file.children.size(), 2u);
  EXPECT_EQ(file.children[0].kind, platform::MenuEntryKind::check);
  EXPECT_TRUE(file.children[1].accelerator->primary);
  EXPECT_EQ(file.children[1].accelerator->key, "O");

  // Changing an item of the shown bar installs a whole new bar, so the new text is in the last one
  // recorded.
  shell.value("plugin:menu|set_text", {{"rid", item["rid"]}, {"text", "Open…"}});
  EXPECT_EQ(shell.desktop.menu_bars.back()[0].children[1].text, "Open…");
  // A menu the bar does not show changes without the bar being built again.
  const std::size_t shown = shell.desktop.menu_bars.size();
  const auto popup = make({{"kind", "Menu"}});
  shell.value(
      "plugin:menu|append",
      {{"rid", popup["rid"]}, {"items", {make({{"kind", "MenuItem"}, {"text", "Cut"}})["rid"]}}});
  EXPECT_EQ(shell.desktop.menu_bars.size(), shown);

  // This key comes from the first bar although set_text has caused another install since: an item
  // keeps its key when the bar is built again.
  const std::uint64_t key = file.children[0].key;
  // Choosing a check item flips its mark in the shell, before the page is asked anything; the bar
  // is then installed again with the new mark.
  shell.desktop.observers.menu_activated(key);
  EXPECT_EQ(shell.value("plugin:menu|is_checked", {{"rid", check["rid"]}}), true);
  EXPECT_TRUE(shell.desktop.menu_bars.back()[0].children[0].checked);
  // The next page never made the item: its callback 5 is another function.
  shell.desktop.observers.page_replaced("main");
  // The bar outlives the page and the item still works: the mark flips back to false. Only the
  // callback is held back, so the one message, with the item's id as payload, is from the first
  // choice.
  shell.desktop.observers.menu_activated(key);
  EXPECT_EQ(shell.delivered(),
            (std::vector<nlohmann::json>{{{"callback", 5}, {"payload", "wrap"}}}));
  EXPECT_EQ(shell.desktop.menu_bars.back()[0].children[0].checked, false);
}

TEST(MenuFacility, the_default_menu_is_the_standard_one_and_items_answer_for_their_kind) {
  Shell shell;
  const auto menu = shell.value("plugin:menu|create_default");
  const auto submenus = shell.value("plugin:menu|items", {{"rid", menu["rid"]}});
  // The application's, File, Edit, View, Window: no empty Help here.
  ASSERT_EQ(submenus.size(), 5u);
  const auto first = shell.value("plugin:menu|items", {{"rid", submenus[0]["rid"]}});
  EXPECT_EQ(shell.value("plugin:menu|text", {{"rid", submenus[0]["rid"]}}), "Tindrel Test");
  EXPECT_EQ(first.back()["id"], "quit");
  EXPECT_EQ(shell.value("plugin:menu|get", {{"rid", menu["rid"]}, {"id", "copy"}})["kind"],
            "Standard");
  // Asking again names the same handles instead of opening more.
  EXPECT_EQ(shell.value("plugin:menu|items", {{"rid", menu["rid"]}}), submenus);

  const auto line = shell.value("plugin:menu|new", {{"kind", "Separator"}});
  EXPECT_EQ(shell.call("plugin:menu|text", {{"rid", line["rid"]}}),
            (Answer{false, text("A Separator has no text.")}));
  EXPECT_EQ(shell.call("plugin:menu|set_checked", {{"rid", first[0]["rid"]}, {"checked", true}}),
            (Answer{false, text("A Standard has no check mark.")}));
  EXPECT_EQ(shell.call("plugin:menu|set_as_help_menu", {{"rid", menu["rid"]}}),
            (Answer{false, text("Only a Submenu can take this role.")}));
  EXPECT_EQ(shell.value("plugin:menu|set_as_help_menu", {{"rid", submenus[4]["rid"]}}), nullptr);
  EXPECT_EQ(shell.value("plugin:menu|popup", {{"rid", menu["rid"]}, {"at", {{"x", 4}, {"y", 5}}}}),
            nullptr);
  EXPECT_EQ(shell.desktop.popups.size(), 1u);
}

// Counts places, not distinct items: an item that appears under two submenus counts twice. The int
// is enough only because the bar it is used on is kept small.
int entries_in(const std::vector<platform::MenuEntry>& entries) {
  int count = 0;
  for (const platform::MenuEntry& entry : entries) count += 1 + entries_in(entry.children);
  return count;
}

TEST(MenuFacility, submenus_shared_many_times_over_stay_cheap_to_search_and_show) {
  Shell shell;
  // Each level holds the one below twice: 2^15 places for the bottom item.
  auto level = shell.value("plugin:menu|new", {{"kind", "MenuItem"}, {"text", "bottom"}});
  for (int i = 0; i < 15; ++i) {
    level = shell.value(
        "plugin:menu|new",
        {{"kind", "Submenu"}, {"text", "level"}, {"items", {level["rid"], level["rid"]}}});
  }
  const auto bar = shell.value("plugin:menu|new", {{"kind", "Menu"}, {"items", {level["rid"]}}});
  EXPECT_EQ(shell.value("plugin:menu|get", {{"rid", bar["rid"]}, {"id", "nowhere"}}), nullptr);
  EXPECT_EQ(shell.call("plugin:menu|append", {{"rid", level["rid"]}, {"items", {level["rid"]}}}),
            (Answer{false, text("A submenu cannot hold itself.")}));
  shell.value("plugin:menu|set_as_app_menu", {{"rid", bar["rid"]}});
  EXPECT_LE(entries_in(shell.desktop.menu_bars.back()), 10001);
}

// A chain of submenus, each holding the one made before; its top's rid.
nlohmann::json submenu_chain(Shell& shell, int depth, nlohmann::json bottom = nullptr) {
  if (bottom.is_null())
    bottom = shell.value("plugin:menu|new", {{"kind", "MenuItem"}, {"text", "x"}});
  nlohmann::json below = bottom["rid"];
  for (int i = 0; i < depth; ++i) {
    below = shell.value("plugin:menu|new",
                        {{"kind", "Submenu"}, {"text", "level"}, {"items", {below}}})["rid"];
  }
  return below;
}

TEST(MenuFacility, menus_nest_no_deeper_than_the_bar_shows_and_never_inside_themselves) {
  const std::string too_deep = text("Menus nest at most 16 levels deep.");
  const std::string itself = text("A submenu cannot hold itself.");
  struct Case {
    std::string what;
    std::function<Answer(Shell&)> attempt;
    std::string answer;
  };
  const Case cases[] = {
      {"a menu over a chain of 15 submenus",
       [](Shell& shell) {
         return shell.call("plugin:menu|new",
                           {{"kind", "Menu"}, {"items", {submenu_chain(shell, 15)}}});
       },
       ""},
      {"a menu over a chain of 16 submenus",
       [](Shell& shell) {
         return shell.call("plugin:menu|new",
                           {{"kind", "Menu"}, {"items", {submenu_chain(shell, 16)}}});
       },
       too_deep},
      {"a submenu appended under a chain of 16",
       [](Shell& shell) {
         const auto bottom = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "s"}});
         submenu_chain(shell, 16, bottom);
         return shell.call("plugin:menu|append",
                           {{"rid", bottom["rid"]}, {"items", {submenu_chain(shell, 1)}}});
       },
       too_deep},
      {"a chain inserted into a submenu a menu already holds",
       [](Shell& shell) {
         const auto held = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "s"}});
         shell.value("plugin:menu|new", {{"kind", "Menu"}, {"items", {held["rid"]}}});
         return shell.call(
             "plugin:menu|insert",
             {{"rid", held["rid"]}, {"items", {submenu_chain(shell, 15)}}, {"position", 0}});
       },
       too_deep},
      {"a chain appended where a deeper one was removed",
       [](Shell& shell) {
         const auto held = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "s"}});
         shell.value("plugin:menu|new", {{"kind", "Menu"}, {"items", {held["rid"]}}});
         shell.value("plugin:menu|append",
                     {{"rid", held["rid"]}, {"items", {submenu_chain(shell, 14)}}});
         shell.value("plugin:menu|remove_at", {{"rid", held["rid"]}, {"position", 0}});
         return shell.call("plugin:menu|append",
                           {{"rid", held["rid"]}, {"items", {submenu_chain(shell, 14)}}});
       },
       "null"},
      {"a submenu appended to itself",
       [](Shell& shell) {
         const auto a = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "a"}});
         return shell.call("plugin:menu|append", {{"rid", a["rid"]}, {"items", {a["rid"]}}});
       },
       itself},
      {"A holds B, then B takes A",
       [](Shell& shell) {
         const auto b = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "b"}});
         const auto a = shell.value("plugin:menu|new",
                                    {{"kind", "Submenu"}, {"text", "a"}, {"items", {b["rid"]}}});
         return shell.call("plugin:menu|append", {{"rid", b["rid"]}, {"items", {a["rid"]}}});
       },
       itself},
      {"the top of a chain put under its bottom",
       [](Shell& shell) {
         const auto bottom = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "b"}});
         return shell.call("plugin:menu|prepend",
                           {{"rid", bottom["rid"]}, {"items", {submenu_chain(shell, 3, bottom)}}});
       },
       itself},
      {"a removal one past the end of the list",
       [](Shell& shell) {
         const auto a = shell.value(
             "plugin:menu|new",
             {{"kind", "Submenu"}, {"text", "a"}, {"items", {submenu_chain(shell, 0)}}});
         return shell.call("plugin:menu|remove_at", {{"rid", a["rid"]}, {"position", 1}});
       },
       text("Invalid argument position of plugin:menu|remove_at: expected a whole number from 0 to "
            "0.")},
      {"a removal from an empty menu",
       [](Shell& shell) {
         const auto a = shell.value("plugin:menu|new", {{"kind", "Submenu"}, {"text", "a"}});
         return shell.call("plugin:menu|remove_at", {{"rid", a["rid"]}, {"position", 0}});
       },
       text("The menu has no items.")},
  };
  for (const Case& c : cases) {
    Shell shell;
    const Answer answer = c.attempt(shell);
    if (c.answer.empty()) {
      EXPECT_TRUE(answer.resolved) << c.what << ": " << answer.json;
    } else {
      EXPECT_EQ(answer, (Answer{c.answer == "null", c.answer})) << c.what;
    }
  }
}

TEST(MenuFacility, the_deepest_item_is_found_and_shown_and_changes_to_it_reach_the_bar) {
  Shell shell;
  const auto bottom =
      shell.value("plugin:menu|new", {{"kind", "MenuItem"}, {"id", "deep"}, {"text", "x"}});
  const auto bar = shell.value("plugin:menu|new",
                               {{"kind", "Menu"}, {"items", {submenu_chain(shell, 15, bottom)}}});
  EXPECT_EQ(shell.value("plugin:menu|get", {{"rid", bar["rid"]}, {"id", "deep"}}), bottom);
  shell.value("plugin:menu|set_as_app_menu", {{"rid", bar["rid"]}});
  shell.value("plugin:menu|set_text", {{"rid", bottom["rid"]}, {"text", "y"}});
  const platform::MenuEntry* entry = &shell.desktop.menu_bars.back().at(0);
  for (int i = 1; i < 15; ++i) entry = &entry->children.at(0);
  ASSERT_EQ(entry->children.size(), 1u);
  EXPECT_EQ(entry->children[0].text, "y");
}

TEST(MenuTree, walks_and_releases_a_chain_far_deeper_than_any_stack) {
  // Deeper than the page may nest, built here directly: the walks and the
  // release must not depend on the bound.
  auto bottom = std::make_shared<MenuNode>();
  bottom->id = "bottom";
  Node top = bottom;
  for (int i = 0; i < 1'000'000; ++i) {
    auto menu = std::make_shared<MenuNode>();
    menu->kind = MenuKind::submenu;
    menu->items.push_back(top);
    top->holders.push_back(menu);
    top = menu;
  }
  EXPECT_EQ(find_by_id(*top, "bottom"), bottom);
  EXPECT_TRUE(is_within(*bottom, *top));
  EXPECT_EQ(can_hold(bottom, {top}).error().text, "A submenu cannot hold itself.");
  bottom.reset();
  top.reset();
}

TEST(MenuAccelerator, reads_modifiers_and_one_key) {
  struct Case {
    std::string_view text;
    bool primary, shift, alt, super;
    std::string key;
  };
  const Case cases[] = {
      {"CmdOrCtrl+Shift+K", true, true, false, false, "K"},
      {"alt+F12", false, false, true, false, "F12"},
      {"Super+Enter", false, false, false, true, "Return"},
      {"shift+pagedown", false, true, false, false, "Page_Down"},
      {"Ctrl++", true, false, false, false, "+"},
      {"Ctrl+Plus", true, false, false, false, "+"},
      {",", false, false, false, false, ","},
  };
  for (const Case& c : cases) {
    Result<platform::MenuAccelerator> parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text;
    EXPECT_EQ(std::tuple(parsed->primary, parsed->shift, parsed->alt, parsed->super, parsed->key),
              std::tuple(c.primary, c.shift, c.alt, c.super, c.key))
        << c.text;
  }
  for (std::string_view wrong : {"", "Ctrl+", "Hyper+K", "Ctrl+F25", "Ctrl+Banana"}) {
    EXPECT_FALSE(parse_accelerator(wrong)) << wrong;
  }
}

TEST(OpenerFacility, reveals_an_existing_path_through_the_desktop) {
  Shell shell;
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "reveal-test.txt";
  // The facility refuses a path that does not exist, so a real file is needed. The temporary
  // stream closes at the end of this statement, before the command runs.
  std::ofstream(file) << "x";
  EXPECT_EQ(shell.value("plugin:opener|reveal_item_in_dir", {{"path", file.string()}}), nullptr);
  std::filesystem::remove(file);
  EXPECT_EQ(shell.desktop.revealed, std::vector<std::string>{file.string()});
}

}  // namespace
}  // namespace tindrel::commands
