#include "shell/run.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "shell/application_context.h"
#include "shell/async/run_time.h"
#include "shell/bundle/bundle_paths.h"
#include "shell/commands/application_command.h"
#include "shell/commands/dispatch.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/page_start_script.h"
#include "shell/commands/permission_check.h"
#include "shell/config/window_icon.h"
#include "shell/context_thread.h"
#include "shell/engine/early_connect.h"
#include "shell/engine/engine_connect.h"
#include "shell/platform/platform.h"
#include "shell/restart.h"
#include "shell/scheme_responder.h"
#include "shell/setup_hook.h"
#include "shell/startup_failure.h"
#include "shell/window_options.h"

namespace tindrel {
namespace {

// commands::own_origin must begin with this scheme, since web_content passes both on as parts of
// the same address.
constexpr std::string_view own_scheme = "tindrel-desktop";
// Work that blocks one of these threads takes a quarter of the pool with it, which is why
// startup_task moves the update to a separate thread.
constexpr std::size_t worker_threads = 4;

// Everything the running shell holds. Built once and never destroyed: the
// process ends without tearing it down, so no pending task is waited for.
struct RunningShell {
  // Set by run before build is called; build and web_content dereference it without a check.
  const ApplicationContext* context = nullptr;
  std::unique_ptr<platform::Shell> shell;
  std::unique_ptr<async::RunTime> run_time;
  // Its main-thread closure refers to *shell, so it can be filled only once the shell exists.
  AppHandle app;
  // The bridge handler keeps this member's address, so a RunningShell must not be moved or copied
  // once its web content is set.
  commands::CommandRoutes routes;
  // Shared by the engine_connect command, which joins the attempt, and by run, which begins it.
  std::shared_ptr<engine::EarlyConnect> early_connect;
};

// Only a whole argument matches: "--automation" gives on, "--automation=1" gives off. Without
// TINDREL_AUTOMATION the arguments are not looked at.
platform::Automation automation_from(const std::vector<std::string>& arguments) {
#ifdef TINDREL_AUTOMATION
  if (std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end()) {
    return platform::Automation::on;
  }
#endif
  return platform::Automation::off;
}

// The test variant and debug builds may show the web inspector; shipped builds never.
bool developer_extras_built() {
#if defined(TINDREL_AUTOMATION) || !defined(NDEBUG)
  return true;
#else
  return false;
#endif
}

// Follows the running file, not the launch path that a restart uses, so after a bundle swap it
// still leads to the resources of the version that is running.
Result<std::filesystem::path> resource_directory() {
  Result<std::filesystem::path> executable = platform::executable_path();
  if (!executable) return executable.error();
  return resource_directory_for(*executable);
}

AppHandle app_handle(const ApplicationContext& context, platform::Shell& shell,
                     std::vector<std::string> arguments) {
  return AppHandle{
      .version = to_string(context.package.version),
      .resource_directory = resource_directory,
      .run_on_main_thread =
          [&shell](std::function<void()> closure) { shell.post_to_main(std::move(closure)); },
      .restart =
          [&shell, arguments = std::move(arguments)] {
            shell.release_instance();
            restart_application(arguments);
          },
  };
}

// Call this only after the bridge key is set: the start script takes the key's value here, while
// the handlers read their data through pointers at each request.
platform::WebContent web_content(const RunningShell& running) {
  const Configuration& configuration = *running.context->configuration;
  platform::WebContent content;
  content.scheme = std::string(own_scheme);
  content.own_origin = std::string(commands::own_origin);
  content.page_start_script = commands::page_start_script(running.routes.bridge_key);
  content.bridge_channel = std::string(commands::bridge_channel);
  content.data_identifier = configuration.identity.identifier;
  content.developer_extras = developer_extras_built();
  const ApplicationContext* context = running.context;
  content.scheme_handler = [context](std::string_view path) {
    return respond_to_request(*context->files, path,
                              context->configuration->security.content_security_policy);
  };
  const commands::CommandRoutes* routes = &running.routes;
  content.bridge_handler = [routes](platform::BridgeMessage message,
                                    std::shared_ptr<platform::BridgeReply> reply) {
    commands::dispatch_command(*routes, message, std::move(reply));
  };
  return content;
}

// Event loop and run time, menu, facilities in their order, then the opener
// and the updater with their configuration sections.
Result<void> build(RunningShell& running, const std::vector<std::string>& arguments) {
  const ApplicationContext& context = *running.context;
  const Configuration& configuration = *context.configuration;

  auto shell = platform::create_shell(
      platform::ShellOptions{configuration.identity.identifier, automation_from(arguments)});
  if (!shell) return shell.error();
  running.shell = std::move(shell).value();
  running.run_time = std::make_unique<async::RunTime>(worker_threads);
  running.app = app_handle(context, *running.shell, arguments);

  running.shell->install_standard_menu(
      platform::MenuOptions{configuration.identity.product_name, running.app.version});

  Result<commands::FacilityRegistry> facilities = commands::shell_facilities({
      .app =
          {
              .name = context.package.name,
              .version = running.app.version,
              .identifier = configuration.identity.identifier,
              .bundle_type = "app",
              .shell_version = TINDREL_SHELL_VERSION,
          },
      .open_url = platform::open_url,
      .updater_section = configuration.updater_section,
      .desktop = platform::desktop(),
      .resource_directory = resource_directory,
      .product_name = configuration.identity.product_name,
      .developer_extras = developer_extras_built(),
      .run_on_main_thread = running.app.run_on_main_thread,
  });
  if (!facilities) return facilities.error();
  running.routes.facilities = std::move(facilities).value();
  running.routes.bridge_key = commands::new_bridge_key();
  running.early_connect = engine::early_connect_on(running.run_time->executor());
  running.routes.application_commands =
      [application =
           commands::ApplicationCommands{running.app, running.run_time.get(),
                                         commands::engine_connect_joining(running.early_connect)}](
          const std::string& name, const commands::CommandReply& reply) {
        return commands::handle_application_command(application, name, reply);
      };
  running.shell->set_web_content(web_content(running));
  // Last, so that a broken configuration is told even where there is no display.
  return running.shell->connect_display();
}

// Keeps the configuration's order and leaves out windows not marked for creation: of three windows
// with the second unmarked, the first and third come back. A normal start calls this twice, and
// the equal labels let create_window find the view that prepare_window made.
std::vector<platform::WindowOptions> windows_to_create(const ApplicationContext& context) {
  std::vector<platform::WindowOptions> windows;
  for (const WindowConfig& window : context.configuration->windows) {
    if (!window.create) continue;
    windows.push_back(
        window_options(window, commands::own_origin, context.window_icon, kDefaultWindowIconSize));
  }
  return windows;
}

// The pages start loading before the loop runs; their windows come once it is up.
Result<void> prepare_configured_windows(RunningShell& running) {
  for (const platform::WindowOptions& options : windows_to_create(*running.context)) {
    // The first failure ends the loop; later windows are not tried.
    if (auto prepared = running.shell->prepare_window(options); !prepared) return prepared.error();
  }
  return Done{};
}

// With automation on this creates no window and cannot fail; it only registers the options, which
// is why run may call it before the loop is up.
Result<void> create_configured_windows(RunningShell& running, platform::Automation automation) {
  for (const platform::WindowOptions& options : windows_to_create(*running.context)) {
    if (automation == platform::Automation::on) {
      // The test driver asks for the window's web views itself.
      running.shell->allow_automation(options);
      continue;
    }
    if (auto created = running.shell->create_window(options); !created) return created.error();
  }
  return Done{};
}

}  // namespace

void run(std::vector<std::string> arguments) {
  platform::prepare_process();
  Result<Result<ApplicationContext>> constructed =
      run_on_context_thread<ApplicationContext>(construct_application_context);
  if (!constructed) exit_at_startup(constructed.error().text);
  if (!*constructed) {
    exit_at_startup("The generated application context failed during creation: " +
                    constructed->error().text);
  }

  auto* running = new RunningShell;
  running->context = new ApplicationContext(std::move(*constructed).value());
  Result<void> built = fail("");
  try {
    built = build(*running, arguments);
  } catch (const std::exception& error) {
    built = fail(error.what());
  }
  if (!built) exit_at_startup("Tindrel Desktop failed to start: " + built.error().text);

  // A second start shows the running window and ends here, before it links
  // to the engine or checks for an update.
  if (running->shell->claim_instance() == platform::InstanceRole::another) exit_now(0);

  const platform::Automation automation = automation_from(arguments);
  // The engine link starts now, not at the page's first engine_connect half a
  // second later: an engine launched here is coming up while the page loads,
  // and the page's first call takes over this work. A test driver opens its
  // page seconds later, when this work would be stale: there it is left out.
  if (automation == platform::Automation::off) {
    engine::begin_early_connect(running->early_connect,
                                [app = running->app] { return engine::engine_connect(app); });
  }
  // Driver sessions may start before the loop is ready.
  Result<void> prepared = automation == platform::Automation::on
                              ? create_configured_windows(*running, automation)
                              : prepare_configured_windows(*running);
  if (!prepared) exit_at_startup("Failed to setup app: " + prepared.error().text);
  const int status = running->shell->run([running, automation] {
    if (automation == platform::Automation::off) {
      if (auto created = create_configured_windows(*running, automation); !created) {
        exit_at_startup("Failed to setup app: " + created.error().text);
      }
    }
    run_setup_hook(running->app, *running->run_time, startup_task);
  });
  exit_now(status);
}

}  // namespace tindrel
