#pragma once

// The seam between the shell and the desktop toolkit. Everything above this
// header is toolkit-neutral; a frontend folder (gtk/, later cocoa/) implements
// it and is the only code that sees the toolkit's own headers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base/result.h"

namespace tindrel::platform {

// What the shell asks of a window and its web view, taken from the window
// record of the configuration.
struct WindowOptions {
  std::string label;
  std::string title;
  std::string start_address;  // absolute URL the web view opens first
  int width = 800;
  int height = 600;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  // Straight RGBA rows, icon_size × icon_size pixels; empty for no icon.
  std::vector<std::uint8_t> icon_rgba;
  int icon_size = 0;
};

// The answer to one request of the web view for the shell's own scheme.
struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::optional<std::string> content_security_policy;
  std::string body;
};

// Receives the URI's path exactly as requested (still percent-encoded).
using SchemeHandler = std::function<SchemeResponse(std::string_view path)>;

// One message a page sent over the command bridge, with what the frontend
// knows about the sender. The text is the page-start script's message.
struct BridgeMessage {
  std::string text;
  std::string window_label;
  std::string page_uri;
};

// Answers one bridge message. Exactly one of the two, once, from any thread;
// the frontend carries it to the main thread. Both take a JSON value's text.
class BridgeReply {
 public:
  virtual ~BridgeReply() = default;
  virtual void resolve(std::string json_value) = 0;
  virtual void reject(std::string json_value) = 0;
};

using BridgeHandler = std::function<void(BridgeMessage, std::shared_ptr<BridgeReply>)>;

// What every web view of the shell gets, whoever asks for it (the shell at
// start, or a test driver in the automation build).
struct WebContent {
  std::string scheme;      // the shell's own URI scheme
  std::string own_origin;  // scheme "://" host, where the bridge lives
  std::string page_start_script;
  std::string bridge_channel;   // name of the page's message handler
  std::string data_identifier;  // names the persistent data directories
  bool developer_extras = false;
  SchemeHandler scheme_handler;
  BridgeHandler bridge_handler;
};

struct MenuOptions {
  std::string product_name;
  std::string version;
};

enum class Automation { off, on };

struct ShellOptions {
  std::string application_id;
  Automation automation = Automation::off;
};

// Event loop, windows and menu. Every member except post_to_main belongs to
// the main thread.
class Shell {
 public:
  virtual ~Shell() = default;

  virtual void install_standard_menu(const MenuOptions& options) = 0;
  virtual void set_web_content(WebContent content) = 0;

  // With automation on, a test driver may ask for web views; each gets a
  // window made from these options.
  virtual void allow_automation(const WindowOptions& options) = 0;

  virtual Result<void> create_window(const WindowOptions& options) = 0;

  // Runs the loop on the calling (main) thread; on_ready runs once when the
  // loop is up. Returns the exit status once the last window is gone or quit
  // was asked for.
  virtual int run(std::function<void()> on_ready) = 0;
  virtual void quit() = 0;

  // Any thread.
  virtual void post_to_main(std::function<void()> closure) = 0;
};

Result<std::unique_ptr<Shell>> create_shell(const ShellOptions& options);

// Hands the URL to the desktop's default handler for its scheme.
Result<void> open_url(const std::string& url);

Result<std::filesystem::path> executable_path();

// Starts the program as a new process in its own session, sharing the
// standard streams; does not wait for it.
Result<void> start_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments);

// The executable by the path it was started with, links resolved now: after
// an update swapped the bundle, that is the new bundle's executable, where
// executable_path follows the running file into the old one.
Result<std::filesystem::path> launch_executable_path();

// Starts the program as this application's successor: its own session, the
// standard streams shared, no other descriptor of ours; does not wait.
Result<void> start_replacement(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments);

// Starts the program with administrator rights through the desktop's standard
// elevation (pkexec, which asks the user); returns its process id at once.
Result<int> start_elevated(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments);

// Waits for a process this one started; its exit status, or a failure when a
// signal ended it.
Result<int> wait_for_exit(int process);

}  // namespace tindrel::platform
