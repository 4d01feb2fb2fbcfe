#include <charconv>
#include <filesystem>
#include <optional>

#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/facilities/image_header.h"
#include "shell/commands/facilities/image_limits.h"
#include "shell/system/read_whole_file.h"

namespace tindrel::commands {
namespace {

using platform::Image;
using HeldImage = std::shared_ptr<const Image>;

Result<nlohmann::json> keep(FacilityState& state, HeldImage image) {
  Result<std::uint32_t> rid = state.resources.add(std::move(image));
  if (!rid) return rid.error();
  return nlohmann::json(*rid);
}

Result<HeldImage> image_argument(const FacilityState& state, const Arguments& arguments) {
  Result<std::int64_t> rid = arguments.integer("rid", 0, UINT32_MAX);
  if (!rid) return rid.error();
  return state.resources.get<const Image>(*rid, "image");
}

std::size_t bytes_of(std::uint64_t width, std::uint64_t height) {
  return static_cast<std::size_t>(width * height * 4);
}

Result<nlohmann::json> image_from_pixels(FacilityState& state, const Arguments& arguments) {
  Result<std::int64_t> width = arguments.integer("width", 1, largest_image_side);
  if (!width) return width.error();
  Result<std::int64_t> height = arguments.integer("height", 1, largest_image_side);
  if (!height) return height.error();
  if (static_cast<std::size_t>(*width * *height) > largest_image_pixels) {
    return fail("The image is larger than " + std::to_string(largest_image_pixels) + " pixels.");
  }
  Result<std::vector<std::uint8_t>> rgba = arguments.bytes("rgba", largest_image_pixels * 4);
  if (!rgba) return rgba.error();
  const std::size_t expected = bytes_of(*width, *height);
  if (rgba->size() != expected) {
    return arguments.invalid("rgba", "width × height × 4 = " + std::to_string(expected) + " bytes");
  }
  Result<ImageReservation> reservation = ImageReservation::take(state.image_budget, expected);
  if (!reservation) return reservation.error();
  return keep(state, within_budget(Image{static_cast<int>(*width), static_cast<int>(*height),
                                         std::move(*rgba)},
                                   std::move(*reservation)));
}

// On the queue's thread: the header first, the budget next, and only then
// the decoder, which may make no more pixels than the header promised.
Result<HeldImage> decode(const std::vector<std::uint8_t>& bytes,
                         const std::shared_ptr<ImageBudget>& budget) {
  Result<ImageHeader> header = check_image_header(bytes, largest_image_pixels);
  if (!header) return header.error();
  Result<ImageReservation> reservation =
      ImageReservation::take(budget, bytes_of(header->width, header->height));
  if (!reservation) return reservation.error();
  Result<Image> image =
      platform::decode_image(bytes, format_name(header->format).decoder, largest_image_pixels);
  if (!image) return image.error();
  if (bytes_of(image->width, image->height) > reservation->bytes()) {
    return fail("The image is larger than its header says.");
  }
  return within_budget(std::move(image).value(), std::move(*reservation));
}

Result<HeldImage> decode_file(const std::string& path, const std::shared_ptr<ImageBudget>& budget) {
  Result<std::optional<std::string>> contents = system::read_whole_file(path, largest_image_file);
  if (!contents) return contents.error();
  if (!*contents) {
    return fail("The image file " + path + " is larger than " + std::to_string(largest_image_file) +
                " bytes.");
  }
  return decode(std::vector<std::uint8_t>((*contents)->begin(), (*contents)->end()), budget);
}

// Decodes on the queue and answers with the new rid, unless the page that
// asked is gone by then.
void start_decoding(const std::shared_ptr<FacilityState>& state, const CommandReply& reply,
                    std::function<Result<HeldImage>(const std::shared_ptr<ImageBudget>&)> work) {
  std::weak_ptr<FacilityState> weak = state;
  const std::uint64_t page = state->page;
  auto job = [weak, page, reply, budget = state->image_budget, work = std::move(work)] {
    auto decoded = std::make_shared<Result<HeldImage>>(work(budget));
    return std::function<void()>([weak, page, reply, decoded] {
      std::shared_ptr<FacilityState> held = weak.lock();
      if (!held || held->page != page) {
        return reject_with_text(reply, "The page that asked for the image is gone.");
      }
      if (!*decoded) return reject_with_text(reply, decoded->error().text);
      Result<nlohmann::json> rid = keep(*held, **decoded);
      if (!rid) return reject_with_text(reply, rid.error().text);
      resolve_with(reply, *rid);
    });
  };
  if (auto queued = state->images->run(std::move(job)); !queued) {
    reject_with_text(reply, queued.error().text);
  }
}

// Written out by hand: four million numbers as JSON values would take
// sixteen times the pixels' memory.
std::string rgba_text(const std::vector<std::uint8_t>& rgba) {
  std::string text;
  text.reserve(rgba.size() * 4 + 2);
  text += '[';
  char digits[4];
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i > 0) text += ',';
    const auto written = std::to_chars(digits, digits + sizeof digits, rgba[i]);
    text.append(digits, written.ptr);
  }
  text += ']';
  return text;
}

void start_reading_back(FacilityState& state, const Arguments& arguments,
                        const CommandReply& reply) {
  Result<HeldImage> image = image_argument(state, arguments);
  if (!image) return reject_with_text(reply, image.error().text);
  auto job = [reply, image = *image] {
    auto text = std::make_shared<std::string>(rgba_text(image->rgba));
    return std::function<void()>([reply, text] { reply->resolve(std::move(*text)); });
  };
  if (auto queued = state.images->run(std::move(job)); !queued) {
    reject_with_text(reply, queued.error().text);
  }
}

}  // namespace

Facility image_facility(std::shared_ptr<FacilityState> state) {
  using Args = const Arguments&;
  return table_facility(
      "image",
      {
          CommandEntry{"new",
                       [state](Args arguments) { return image_from_pixels(*state, arguments); },
                       nullptr},
          CommandEntry{.name = "from_bytes",
                       .run = nullptr,
                       .start =
                           [state](Args arguments, const CommandReply& reply) {
                             Result<std::vector<std::uint8_t>> bytes =
                                 arguments.bytes("bytes", largest_image_file);
                             if (!bytes) return reject_with_text(reply, bytes.error().text);
                             start_decoding(state, reply,
                                            [bytes = std::move(*bytes)](const auto& budget) {
                                              return decode(bytes, budget);
                                            });
                           }},
          CommandEntry{.name = "from_path",
                       .run = nullptr,
                       .start =
                           [state](Args arguments, const CommandReply& reply) {
                             Result<std::string> path = arguments.text("path");
                             if (!path) return reject_with_text(reply, path.error().text);
                             if (!std::filesystem::path(*path).is_absolute()) {
                               return reject_with_text(
                                   reply, arguments.invalid("path", "an absolute path").text);
                             }
                             start_decoding(state, reply, [path = *path](const auto& budget) {
                               return decode_file(path, budget);
                             });
                           }},
          CommandEntry{.name = "rgba",
                       .run = nullptr,
                       .start =
                           [state](Args arguments, const CommandReply& reply) {
                             start_reading_back(*state, arguments, reply);
                           }},
          CommandEntry{
              "size",
              [state](Args arguments) -> Result<nlohmann::json> {
                Result<HeldImage> image = image_argument(*state, arguments);
                if (!image) return image.error();
                return nlohmann::json{{"width", (*image)->width}, {"height", (*image)->height}};
              },
              nullptr},
      });
}

}  // namespace tindrel::commands
