#include "shell/platform/gtk/web_view_gtk.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string_view>

#include "shell/platform/gtk/bridge_gtk.h"
#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/main_thread_gtk.h"
#include "shell/platform/gtk/view_recovery_gtk.h"
#include "shell/platform/gtk/zoom_gtk.h"

namespace tindrel::platform::gtk {
namespace {

constexpr const char* content_key = "tindrel-web-content";

const WebContent& content_of(WebKitWebContext* context) {
  return *static_cast<const WebContent*>(g_object_get_data(G_OBJECT(context), content_key));
}

// "scheme://host[:port]" of an absolute URI, empty when it has none.
std::string origin_of(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return {};
  std::string origin;
  const char* host = g_uri_get_host(parsed);
  if (host && *host) {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  return origin;
}

std::string encoded_path_of(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return {};
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return path;
}

// The stream takes the decoded body over instead of copying it: every request
// decodes anew, so one copy per request is all the work there should be.
GBytes* bytes_taking(std::string body) {
  auto* owned = new std::string(std::move(body));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
}

void finish_with(WebKitURISchemeRequest* request, SchemeResponse answer) {
  const auto length = static_cast<gint64>(answer.body.size());
  GBytes* bytes = bytes_taking(std::move(answer.body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
  // The headers carry the type as well: set_content_type alone leaves the
  // page's view of the Content-Type header empty.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!answer.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
    soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  }
  if (answer.content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                answer.content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& content = *static_cast<const WebContent*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  SchemeResponse answer{404, "text/plain; charset=utf-8", std::nullopt, "Not Found"};
  // Only the one origin is served; another host under the scheme is no page of ours.
  if (origin_of(uri) == content.own_origin) {
    try {
      answer = content.scheme_handler(encoded_path_of(uri));
    } catch (...) {
      answer = SchemeResponse{500, "text/plain; charset=utf-8", std::nullopt, "Internal Error"};
    }
  }
  finish_with(request, std::move(answer));
}

bool is_file_uri(const char* uri) { return uri && g_ascii_strncasecmp(uri, "file:", 5) == 0; }

// A file dropped on the window is the shell's business: the page is never
// replaced by it, nor by any other local file.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (is_file_uri(webkit_uri_request_get_uri(request))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

std::string data_directory(const char* base, const std::string& identifier) {
  return (std::filesystem::path(base) / identifier).string();
}

}  // namespace

WebKitWebContext* create_web_context(const WebContent& content, Automation automation) {
  const std::string data_dir = data_directory(g_get_user_data_dir(), content.data_identifier);
  const std::string cache_dir = data_directory(g_get_user_cache_dir(), content.data_identifier);
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager.get());

  auto* owned = new WebContent(content);
  g_object_set_data_full(G_OBJECT(context), content_key, owned,
                         [](gpointer data) { delete static_cast<WebContent*>(data); });
  webkit_web_context_register_uri_scheme(context, owned->scheme.c_str(), on_scheme_request, owned,
                                         nullptr);
  if (automation == Automation::on) webkit_web_context_set_automation_allowed(context, TRUE);
  return context;
}

WebKitWebView* create_web_view(WebKitWebContext* context, const std::string& window_label,
                               const std::string& start_address, AutomationControl control) {
  const WebContent& content = content_of(context);

  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  ViewBridge* bridge = install_bridge(manager.get(), content, window_label);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, content.developer_extras ? TRUE : FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  // A page of ours kept for going back would come back with a closed bridge
  // (see bind_bridge_to_view): it is loaded anew instead.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // The page has no WebGL and only small CSS animations: drawing in the web
  // process without compositing shows the same pixels sooner, with far less
  // memory, than compositing layers on a software GL.
  webkit_settings_set_hardware_acceleration_policy(
      settings, TINDREL_ACCELERATED_COMPOSITING ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                   manager.get(), "settings", settings, "is-controlled-by-automation",
                   control == AutomationControl::controlled ? TRUE : FALSE, nullptr));
  g_object_unref(settings);

  bind_bridge_to_view(bridge, view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  recover_when_web_process_ends(view, start_address);
  follow_text_scale(view);
  return view;
}

}  // namespace tindrel::platform::gtk
