#include "shell/platform/gtk/bridge_gtk.h"

#include <atomic>
#include <memory>
#include <string_view>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/main_thread_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// Replies travel back to the main loop whatever thread completes them. The
// page-start script parses the envelope and turns it into a resolved or
// rejected promise, so a rejection carries the plain value instead of an
// Error object.
class BridgeReplyGtk final : public BridgeReply {
 public:
  BridgeReplyGtk(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~BridgeReplyGtk() override {
    auto* reply = reply_;
    auto* context = context_;
    const bool answered = sent_.load();
    invoke_on_main([reply, context, answered] {
      if (!answered)
        webkit_script_message_reply_return_error_message(reply,
                                                         "The command ended without a reply.");
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void resolve(std::string json_value) override { send("{\"ok\":" + json_value + "}"); }
  void reject(std::string json_value) override { send("{\"err\":" + json_value + "}"); }

 private:
  void send(std::string envelope) {
    if (sent_.exchange(true)) return;
    auto* reply = webkit_script_message_reply_ref(reply_);
    auto* context = JSC_CONTEXT(g_object_ref(context_));
    // The envelope goes as its text, which the page parses: a value of
    // millions of members would otherwise be built and copied member by
    // member on the main loop.
    invoke_on_main([reply, context, envelope = std::move(envelope)] {
      GObjectPtr<JSCValue> value(jsc_value_new_string(context, envelope.c_str()));
      webkit_script_message_reply_return_value(reply, value.get());
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> sent_{false};
};

// The content manager, and with it the bridge, may go while its view is still
// being disposed: take the weak pointer back, or the view would clear it
// inside the freed bridge.
void forget_view_bridge(gpointer data, GClosure*) {
  auto* bridge = static_cast<ViewBridge*>(data);
  if (bridge->view) {
    g_signal_handlers_disconnect_by_data(bridge->view, bridge);
    g_object_remove_weak_pointer(G_OBJECT(bridge->view),
                                 reinterpret_cast<gpointer*>(&bridge->view));
  }
  delete bridge;
}

// Exactly our origin: no other port, no other letter case of the host.
bool is_own_address(const WebContent& content, const char* uri) {
  if (!uri) return false;
  std::string_view text(uri);
  if (!text.starts_with(content.own_origin)) return false;
  text.remove_prefix(content.own_origin.size());
  return text.empty() || text.front() == '/' || text.front() == '?' || text.front() == '#';
}

void set_channel_open(ViewBridge* bridge, bool open) {
  if (open == bridge->channel_open) return;
  const char* channel = bridge->content->bridge_channel.c_str();
  if (open) {
    webkit_user_content_manager_register_script_message_handler_with_reply(bridge->manager, channel,
                                                                           nullptr);
  } else {
    webkit_user_content_manager_unregister_script_message_handler(bridge->manager, channel);
  }
  bridge->channel_open = open;
}

// A page of another origin sees no message handler at all: whatever it would
// post would otherwise be copied into this process before anyone could refuse
// it. The handler closes when the answer for another origin's page arrives,
// before that page's document exists, so that not even its first script finds
// it; it opens again when a load of our own page starts or its answer arrives,
// since the page-start script takes it first thing, and whenever a load ends
// on our page (one that was cancelled, or became a download, leaves ours in
// place).
void follow_page(ViewBridge* bridge, const char* uri) {
  set_channel_open(bridge, is_own_address(*bridge->content, uri));
}

gboolean on_response_decided(WebKitWebView*, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  // What the view cannot show becomes a download, and our page stays.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
      !webkit_response_policy_decision_is_mime_type_supported(response)) {
    return FALSE;
  }
  auto* bridge = static_cast<ViewBridge*>(data);
  // Either way before the document exists: a page of ours reached from one
  // that is not (the stopped-view page's button) finds the channel at its start.
  set_channel_open(
      bridge,
      is_own_address(*bridge->content, webkit_uri_request_get_uri(
                                           webkit_response_policy_decision_get_request(response))));
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
    if (is_own_address(*bridge->content, uri)) set_channel_open(bridge, true);
  } else {
    follow_page(bridge, uri);
  }
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, char*, GError*, gpointer data) {
  follow_page(static_cast<ViewBridge*>(data), webkit_web_view_get_uri(view));
  return FALSE;
}

// A string's length in UTF-16 units, read in the engine without converting
// it: each unit is at least one byte of UTF-8, so the text is at least that long.
std::size_t string_units(JSCValue* text) {
  JSCContext* context = jsc_value_get_context(text);
  static constexpr const char* key = "tindrel-string-units";
  auto* measure = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(context), key));
  if (!measure) {
    measure = jsc_context_evaluate(context, "(text) => text.length", -1);
    g_object_set_data_full(G_OBJECT(context), key, measure, g_object_unref);
  }
  GObjectPtr<JSCValue> units(jsc_value_function_call(measure, JSC_TYPE_VALUE, text, G_TYPE_NONE));
  const double count =
      units && jsc_value_is_number(units.get()) ? jsc_value_to_double(units.get()) : 0;
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

BridgeText text_of(JSCValue* message) {
  if (!jsc_value_is_string(message)) return BridgeText(std::string());
  auto held = std::make_shared<GObjectPtr<JSCValue>>(GObjectPtr<JSCValue>::retain(message));
  return BridgeText(string_units(message), [held] {
    char* raw = jsc_value_to_string(held->get());
    std::string text = raw ? raw : "";
    g_free(raw);
    return text;
  });
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  // The address is the sender's as the message arrives; the text is left to
  // the handler, which converts it only for a size it takes.
  const char* uri = bridge->view ? webkit_web_view_get_uri(bridge->view) : nullptr;
  auto handle = std::make_shared<BridgeReplyGtk>(reply, jsc_value_get_context(message));
  bridge->content->bridge_handler(
      BridgeMessage{text_of(message), bridge->window_label, uri ? uri : ""}, std::move(handle));
  return TRUE;
}

}  // namespace

ViewBridge* install_bridge(WebKitUserContentManager* manager, const WebContent& content,
                           const std::string& window_label) {
  // User scripts inject by URL pattern: the bridge goes only into the top
  // frame of our own origin's pages. The bridge handler checks the sender too.
  const std::string own_pages = content.own_origin + "/*";
  const char* allow_list[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(
      content.page_start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  auto* bridge = new ViewBridge{&content, window_label, manager};
  set_channel_open(bridge, true);
  const std::string signal = "script-message-with-reply-received::" + content.bridge_channel;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_bridge_message), bridge,
                        forget_view_bridge, GConnectFlags(0));
  return bridge;
}

void bind_bridge_to_view(ViewBridge* bridge, WebKitWebView* view) {
  bridge->view = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_response_decided), bridge);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), bridge);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), bridge);
}

}  // namespace tindrel::platform::gtk
