#include "shell/commands/dispatch.h"

#include <optional>
#include <random>

#include "shell/commands/command_name.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {
namespace {

// The library's own document builder, refusing to open a container beyond
// the depth limit: a page cannot make the shell build, copy or free a
// structure deep enough to exhaust the stack.
class DepthLimitedBuilder {
 public:
  using json = nlohmann::json;

  explicit DepthLimitedBuilder(json& out) : dom_(out, /*allow_exceptions=*/false) {}

  bool too_deep() const { return too_deep_; }

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return dom_.number_float(value, text);
  }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) { return enter() && dom_.start_object(size); }
  bool key(json::string_t& name) { return dom_.key(name); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return enter() && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }

 private:
  bool enter() {
    if (++depth_ <= kMaxCommandMessageDepth) return true;
    too_deep_ = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  int depth_ = 0;
  bool too_deep_ = false;
};

// Reads nothing but the top-level "name" text of a message, building no
// document, so that a refusal can name the command it refuses.
class NameReader {
 public:
  using json = nlohmann::json;

  std::optional<std::string> name;

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t& text) {
    if (depth_ == 1 && at_name_) {
      name = std::move(text);
      return false;  // nothing more to read
    }
    return value();
  }
  bool binary(json::binary_t&) { return value(); }
  bool start_object(std::size_t) { return enter(); }
  bool key(json::string_t& text) {
    at_name_ = depth_ == 1 && text == "name";
    return true;
  }
  bool end_object() { return leave(); }
  bool start_array(std::size_t) { return enter(); }
  bool end_array() { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool value() {
    at_name_ = false;
    return true;
  }
  bool enter() {
    at_name_ = false;
    return ++depth_ <= kMaxCommandMessageDepth;
  }
  bool leave() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool at_name_ = false;
};

// What a page that is not ours hears: the refusal of the command it named,
// or, when no name can be read, that it is no page of ours.
std::string refusal_for_foreign_page(std::string_view text) {
  NameReader reader;
  nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
  if (!reader.name) return "Commands are accepted only from the app's own pages.";
  return not_allowed(*reader.name).text;
}

}  // namespace

Result<CommandRequest> parse_command_message(std::string_view text) {
  nlohmann::json message;
  DepthLimitedBuilder builder(message);
  if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
    if (builder.too_deep()) {
      return fail("The command message is nested deeper than " +
                  std::to_string(kMaxCommandMessageDepth) + " levels.");
    }
    return fail("The command message is malformed.");
  }
  if (!message.is_object()) return fail("The command message is malformed.");
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return fail("The command message is malformed.");
  CommandRequest request{std::move(name->get_ref<std::string&>()), nlohmann::json::object(), {}};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    request.arguments = std::move(*args);
  }
  if (auto key = message.find("key"); key != message.end() && key->is_string()) {
    request.key = std::move(key->get_ref<std::string&>());
  }
  return request;
}

std::string new_bridge_key() {
  std::random_device source;
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) {
    const unsigned int byte = source() & 0xff;
    key += digits[byte >> 4];
    key += digits[byte & 0xf];
  }
  return key;
}

void dispatch_command(const CommandRoutes& routes, const platform::BridgeMessage& message,
                      CommandReply reply) {
  // The sender is known from its address alone, before any of the text is
  // converted or copied.
  const std::string origin = page_origin(message.page_uri);
  const bool own_page = is_own_page(message.window_label, origin);
  const auto too_large = [&] {
    reject_with_text(reply, "The command message is larger than " +
                                std::to_string(kMaxCommandMessageBytes) + " bytes.");
  };
  if (message.text.least_bytes() > kMaxCommandMessageBytes) return too_large();
  const std::string& text = message.text.read();
  if (text.size() > kMaxCommandMessageBytes) return too_large();
  // Another window or another origin's page gets no document built for it:
  // only its command's name is read, for the refusal.
  if (!own_page) {
    reject_with_text(reply, refusal_for_foreign_page(text));
    return;
  }
  auto request = parse_command_message(text);
  if (!request) {
    reject_with_text(reply, request.error().text);
    return;
  }
  // A page without the key is no page of ours, whatever the address says.
  const bool keyed = !routes.bridge_key.empty() && request->key == routes.bridge_key;
  const CommandName name = parse_command_name(request->name);
  if (auto allowed = check_command(
          routes.facilities,
          CommandCall{name, message.window_label, keyed ? origin : std::string_view()});
      !allowed) {
    reject_with_text(reply, allowed.error().text);
    return;
  }
  if (name.names_facility) {
    // The check found the facility registered.
    const Facility& facility = *routes.facilities.find(name.facility);
    if (!facility.handle || !facility.implements(name.command)) {
      reject_with_text(reply, command_not_found(name.full));
      return;
    }
    facility.handle(name.command, std::move(request->arguments), reply);
    return;
  }
  if (!routes.application_commands || !routes.application_commands(request->name, reply)) {
    reject_with_text(reply, command_not_found(name.full));
  }
}

}  // namespace tindrel::commands
