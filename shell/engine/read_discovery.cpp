/*
 * Turns the discovery file into an EngineConnection in three steps: read the bytes under a size
 * limit, parse them, check that the address is on the loopback. Parsing listens to the JSON
 * library's events instead of building a document, which would no longer show a repeated member.
 * The event handler counts nesting depth to tell the outermost object's members from nested ones,
 * and returns false to stop the reader at the first broken rule. It shares a read mark with the
 * iterators, from which it works out line and column.
 */
#include "shell/engine/read_discovery.h"

#include <array>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "shell/engine/discovery_path.h"
#include "shell/engine/loopback_address.h"
#include "shell/system/read_whole_file.h"

namespace tindrel::engine {
namespace {

using json = nlohmann::json;

// The order matches `values`, `seen_` and the fields parse_discovery fills by index, so they must
// change together.
constexpr std::array<std::string_view, 3> kMembers{"address", "buildType", "token"};

// Remembers how far the reader has read, so that a rule broken in the event
// handler can say where, as the reader's own syntax errors do.
struct TrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at;
  // Points into the DiscoveryEvents object, so that copies of the iterator move one shared mark;
  // that object must stay in place while they are used.
  const char** furthest;

  reference operator*() const {
    // The mark stands one past the furthest byte read, and rereading an earlier byte does not move
    // it back.
    if (at >= *furthest) *furthest = at + 1;
    return *at;
  }
  TrackingIterator& operator++() {
    ++at;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++at;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at == other.at; }
};

class DiscoveryEvents final : public json::json_sax_t {
 public:
  explicit DiscoveryEvents(std::string_view bytes) : bytes_(bytes), furthest_(bytes.data()) {}

  TrackingIterator begin() { return {bytes_.data(), &furthest_}; }
  TrackingIterator end() { return {bytes_.data() + bytes_.size(), &furthest_}; }

  std::optional<std::string> problem;
  std::array<std::optional<std::string>, 3> values;

  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("a boolean"); }
  bool number_integer(number_integer_t) override { return scalar("a number"); }
  bool number_unsigned(number_unsigned_t) override { return scalar("a number"); }
  bool number_float(number_float_t, const string_t&) override { return scalar("a number"); }
  bool binary(binary_t&) override { return scalar("binary data"); }

  bool string(string_t& value) override {
    if (depth_ == 0) return refuse("the discovery file holds a string, not an object");
    if (depth_ == 1 && member_) {
      values[*member_] = std::move(value);
      member_.reset();
    }
    return true;
  }

  bool start_object(std::size_t) override { return open("an object"); }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return refuse("the discovery file holds an array, not an object");
    return open("an array");
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    // Names in nested objects are passed over: {"nested":{"token":5}} neither fills nor repeats
    // `token`.
    if (depth_ != 1) return true;
    member_.reset();
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      if (name != kMembers[i]) continue;
      // Refused at the name, before the value is seen, so {"address":"a","address":1} is reported
      // as a repeat and not as a wrong type.
      if (seen_[i]) return refuse("member \"" + name + "\" appears more than once");
      seen_[i] = true;
      member_ = i;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest says what and where.
    std::string text = error.what();
    if (auto tag_end = text.find("] ");
        text.rfind("[json.exception.", 0) == 0 && tag_end != std::string::npos) {
      text.erase(0, tag_end + 2);
    }
    problem = std::move(text);
    return false;
  }

 private:
  bool scalar(const std::string& kind) {
    if (depth_ == 0) return refuse("the discovery file holds " + kind + ", not an object");
    return wrong_type_if_member(kind);
  }

  bool open(const std::string& kind) {
    // The type check must come before the depth grows, because it looks at depth 1 only.
    if (depth_ == 1 && !wrong_type_if_member(kind)) return false;
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ != 0) return true;
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      if (!values[i]) return refuse("member \"" + std::string(kMembers[i]) + "\" is missing");
    }
    return true;
  }

  bool wrong_type_if_member(const std::string& kind) {
    if (depth_ != 1 || !member_) return true;
    return refuse("member \"" + std::string(kMembers[*member_]) + "\" is " + kind +
                  ", not a string");
  }

  bool refuse(const std::string& what) {
    problem = what + " at " + position();
    return false;
  }

  std::string position() const {
    std::size_t read = static_cast<std::size_t>(furthest_ - bytes_.data());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i + 1 < read; ++i) {
      if (bytes_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(read - line_start);
  }

  std::string_view bytes_;
  const char* furthest_;
  int depth_ = 0;
  // Index into kMembers of the member whose value comes next; empty for names that are skipped.
  std::optional<std::size_t> member_;
  std::array<bool, 3> seen_{};
};

tindrel::Failure invalid(const std::string& reason) {
  return tindrel::fail("Tindrel Engine discovery is invalid: " + reason);
}

}  // namespace

tindrel::Result<EngineConnection> parse_discovery(std::string_view bytes) {
  // The reader would skip a byte-order mark silently; the file must not have one.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return invalid("a byte-order mark at byte 0");

  DiscoveryEvents events(bytes);
  bool strict = true;  // only white space may follow the object
  if (!json::sax_parse(events.begin(), events.end(), &events, json::input_format_t::json, strict)) {
    return invalid(events.problem.value_or("unreadable JSON"));
  }
  // All three values are set here: a top level other than an object is refused, and close()
  // refuses an object that lacks a member.
  return EngineConnection{std::move(*events.values[0]), std::move(*events.values[1]),
                          std::move(*events.values[2])};
}

tindrel::Result<EngineConnection> require_loopback(EngineConnection record) {
  if (!names_loopback_host(record.address)) {
    return invalid("the address \"" + record.address + "\" is not on this machine's loopback");
  }
  return record;
}

tindrel::Result<EngineConnection> read_discovery_file(const std::filesystem::path& path) {
  auto bytes = system::read_whole_file(path, kMaxDiscoveryBytes);
  if (!bytes) return bytes.error();
  // An unreadable file fails the outer result; an empty inner value stands for a file over the
  // limit.
  if (!*bytes) {
    return invalid("the file is larger than " + std::to_string(kMaxDiscoveryBytes) + " bytes");
  }
  auto record = parse_discovery(**bytes);
  if (!record) return record.error();
  return require_loopback(std::move(record).value());
}

tindrel::Result<EngineConnection> read_discovery() {
  return read_discovery_file(discovery_file_path());
}

}  // namespace tindrel::engine
