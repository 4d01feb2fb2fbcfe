#include "shell/platform/gtk/bridge_gtk.h"

#include <atomic>
#include <memory>

#include "shell/platform/gtk/main_thread_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// Replies travel back to the main loop whatever thread completes them. The
// page-start script turns the envelope into a resolved or rejected promise,
// so a rejection carries the plain value instead of an Error object.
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
    invoke_on_main([reply, context, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
      if (value) {
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, "The command reply is not JSON.");
      }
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
    g_object_remove_weak_pointer(G_OBJECT(bridge->view),
                                 reinterpret_cast<gpointer*>(&bridge->view));
  }
  delete bridge;
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<ViewBridge*>(data);
  std::string text;
  if (jsc_value_is_string(message)) {
    char* raw = jsc_value_to_string(message);
    text = raw;
    g_free(raw);
  }
  const char* uri = bridge->view ? webkit_web_view_get_uri(bridge->view) : nullptr;
  auto handle = std::make_shared<BridgeReplyGtk>(reply, jsc_value_get_context(message));
  bridge->content->bridge_handler(
      BridgeMessage{std::move(text), bridge->window_label, uri ? uri : ""}, std::move(handle));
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

  webkit_user_content_manager_register_script_message_handler_with_reply(
      manager, content.bridge_channel.c_str(), nullptr);
  auto* bridge = new ViewBridge{&content, window_label};
  const std::string signal = "script-message-with-reply-received::" + content.bridge_channel;
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_bridge_message), bridge,
                        forget_view_bridge, GConnectFlags(0));
  return bridge;
}

void bind_bridge_to_view(ViewBridge* bridge, WebKitWebView* view) {
  bridge->view = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view));
}

}  // namespace tindrel::platform::gtk
