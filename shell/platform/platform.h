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

// A bridge message's text, converted from the page's value only when read: a
// page may post strings of hundreds of megabytes, and who sent one is known
// before that costs anything. Read on the main thread.
class BridgeText {
 public:
  // Text already in hand (tests, other frontends).
  BridgeText(std::string text) : least_bytes_(text.size()), text_(std::move(text)) {}
  BridgeText(const char* text) : BridgeText(std::string(text)) {}
  // `least_bytes` may not exceed the converted text's size in bytes.
  BridgeText(std::size_t least_bytes, std::function<std::string()> convert)
      : least_bytes_(least_bytes), convert_(std::move(convert)) {}

  // Known without converting: the text has at least this many bytes.
  std::size_t least_bytes() const { return least_bytes_; }
  // The whole text as UTF-8; converted on the first call.
  const std::string& read() const {
    if (convert_) {
      text_ = convert_();
      convert_ = nullptr;
    }
    return text_;
  }

 private:
  std::size_t least_bytes_;
  mutable std::string text_;
  mutable std::function<std::string()> convert_;
};

// One message a page sent over the command bridge, with what the frontend
// knows about the sender. The text is the page-start script's message.
struct BridgeMessage {
  BridgeText text;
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

// A start is the first in the user's session, or another: the session's first
// has then been asked to show its window, and this process has nothing to do.
enum class InstanceRole { first, another };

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

  // Opens the desktop's display: "no display to show the window on: …" when
  // there is none to open.
  virtual Result<void> connect_display() = 0;

  // Registers the application with the user's session, once the display is
  // open. Without a session bus every start is the first. The automation
  // build never hands over: each driver session is its own application.
  virtual InstanceRole claim_instance() = 0;

  // Gives up the session's registration while the process ends, so that a
  // successor started now becomes the first and is not handed to this one.
  virtual void release_instance() = 0;

  // Creates the window's web view and starts loading its page before the loop
  // runs, so that the page loads while the loop starts up. create_window with
  // the same label then shows this view.
  virtual Result<void> prepare_window(const WindowOptions& options) = 0;

  virtual Result<void> create_window(const WindowOptions& options) = 0;

  // Runs the loop on the calling (main) thread; on_ready runs once when the
  // loop is up. Returns the exit status once the last window is gone or quit
  // was asked for.
  virtual int run(std::function<void()> on_ready) = 0;
  virtual void quit() = 0;

  // Any thread.
  virtual void post_to_main(std::function<void()> closure) = 0;
};

// What the page's facilities read and change on the desktop. Sizes and
// positions are in physical pixels, positions relative to the screen's
// top-left corner.
struct PixelPosition {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPosition&) const = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct MonitorFacts {
  std::string name;
  PixelPosition position = {};
  PixelSize size = {};
  // The part not taken by panels and docks.
  PixelPosition work_area_position = {};
  PixelSize work_area_size = {};
  double scale_factor = 1;
  bool primary = false;
};

enum class Theme { light, dark };

struct WindowFacts {
  std::string label;
  std::string title;
  Theme theme = Theme::light;
  double scale_factor = 1;
  // Inner is the window's own area, outer includes the frame around it.
  PixelPosition inner_position = {};
  PixelPosition outer_position = {};
  PixelSize inner_size = {};
  PixelSize outer_size = {};
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
  bool content_protected = false;
  bool visible_on_all_workspaces = false;
  // Index into monitors(), or -1 while the window is on none.
  int monitor = -1;
};

struct WebViewFacts {
  std::string label;
  std::string window_label;
  // Of the view's area within the screen.
  PixelPosition position;
  PixelSize size;
};

// Straight (not premultiplied) RGBA rows without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes with the desktop's decoder of that name ("png", "jpeg", ...) and no
// other; stops as soon as the decoder finds the image larger than
// `max_pixels`. Any thread.
Result<Image> decode_image(const std::vector<std::uint8_t>& bytes, std::string_view decoder,
                           std::size_t max_pixels);

struct MenuAccelerator {
  bool primary = false;  // Control here, Command on a Mac
  bool shift = false;
  bool alt = false;
  bool super = false;
  // One character ("K", "1", ",") or a key as X11 keysyms name it ("F5",
  // "Return", "Page_Up").
  std::string key;
};

enum class MenuEntryKind { item, check, separator, submenu, standard };

// A menu as the desktop should show it. Activating an item reports its key.
struct MenuEntry {
  MenuEntryKind kind = MenuEntryKind::item;
  std::uint64_t key = 0;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<MenuAccelerator> accelerator;
  std::shared_ptr<const Image> icon;
  // For kind standard: the standard menu's action ("quit", "copy", ...).
  std::string standard_action;
  std::vector<MenuEntry> children;
};

enum class DirectoryKind {
  home,
  config,
  data,
  cache,
  runtime,
  temp,
  desktop,
  documents,
  downloads,
  music,
  pictures,
  public_share,
  templates,
  videos,
};

enum class WindowEvent { close_requested, focused, blurred };

// The desktop as the facilities see it. Main thread only.
class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual Result<std::vector<std::string>> window_labels() = 0;
  virtual Result<WindowFacts> window(std::string_view label) = 0;
  virtual Result<void> toggle_maximize(std::string_view label) = 0;
  virtual Result<std::vector<WebViewFacts>> web_views() = 0;
  virtual Result<std::vector<MonitorFacts>> monitors() = 0;
  virtual Result<PixelPosition> cursor_position() = 0;
  // Opens the web inspector of the window's view, or closes it when open.
  virtual Result<void> toggle_inspector(std::string_view label) = 0;

  // The menu bar of every window, replacing the one shown.
  virtual Result<void> install_menu_bar(const std::vector<MenuEntry>& submenus) = 0;
  // At `at` (logical pixels within the window's web view), or at the pointer.
  virtual Result<void> popup_menu(std::string_view label, const std::vector<MenuEntry>& entries,
                                  std::optional<PixelPosition> at) = 0;

  // Runs the script in the document the window's web view shows when the
  // script gets there, which may be another page than now: the script
  // checks for itself which page it is in.
  virtual void run_in_page(std::string_view label, const std::string& script) = 0;

  // Shows the item selected in the desktop's file manager; `done` runs on the
  // main thread once the desktop has answered.
  virtual void reveal_in_file_manager(const std::filesystem::path& item,
                                      std::function<void(Result<void>)> done) = 0;

  virtual Result<std::filesystem::path> directory(DirectoryKind kind) = 0;

  struct Observers {
    std::function<void(std::uint64_t key)> menu_activated;
    // A window's web view started showing another page.
    std::function<void(const std::string& label)> page_replaced;
    std::function<void(const std::string& label, WindowEvent event)> window_event;
  };
  virtual void observe(Observers observers) = 0;
};

// The process's one desktop.
Desktop& desktop();

// What the toolkit must know before anything else of it runs. First thing in
// the process, before any thread starts.
void prepare_process();

Result<std::unique_ptr<Shell>> create_shell(const ShellOptions& options);

// Hands the URL to the desktop's default handler for its scheme.
Result<void> open_url(const std::string& url);

Result<std::filesystem::path> executable_path();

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
