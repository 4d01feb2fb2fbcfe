/*
 * Serves the page's image commands: it builds images from raw pixels, encoded bytes or a file, and
 * answers with a number, the rid, that stands for the stored image. The ways in check sizes first
 * and then meet in keep, which puts the image in the resource table shared through FacilityState.
 * Reading pixels or size goes the other way, from rid to image through image_argument. Failures
 * travel back as the error of a Result, and a refused command adds no image to the table.
 */
#include <filesystem>
#include <optional>

#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/facilities/image_limits.h"
#include "shell/system/read_whole_file.h"

namespace tindrel::commands {
namespace {

using platform::Image;

// Stored as a shared pointer to const, so that holders such as menu icons can share the pixels
// without being able to change them.
Result<nlohmann::json> keep(FacilityState& state, Image image) {
  Result<std::uint32_t> rid = state.resources.add(std::make_shared<const Image>(std::move(image)));
  if (!rid) return rid.error();
  return nlohmann::json(*rid);
}

Result<std::shared_ptr<const Image>> image_argument(const FacilityState& state,
                                                    const Arguments& arguments) {
  Result<std::int64_t> rid = arguments.integer("rid", 0, UINT32_MAX);
  if (!rid) return rid.error();
  // The type asked for matches the const Image that keep stores.
  return state.resources.get<const Image>(*rid, "image");
}

Result<nlohmann::json> image_from_pixels(FacilityState& state, const Arguments& arguments) {
  Result<std::int64_t> width = arguments.integer("width", 1, largest_image_side);
  if (!width) return width.error();
  Result<std::int64_t> height = arguments.integer("height", 1, largest_image_side);
  if (!height) return height.error();
  // Two sides within range can still make too many pixels: 16384 × 64 is exactly the limit of
  // 1048576, 16384 × 65 is refused. The product is taken in 64 bits, where it cannot overflow.
  if (static_cast<std::size_t>(*width * *height) > largest_image_pixels) {
    return fail("The image is larger than " + std::to_string(largest_image_pixels) + " pixels.");
  }
  Result<std::vector<std::uint8_t>> rgba = arguments.bytes("rgba", largest_image_pixels * 4);
  if (!rgba) return rgba.error();
  const auto expected = static_cast<std::size_t>(*width * *height * 4);
  // A 2 × 3 image needs exactly 24 bytes, so an image made here has pixels that match its sides.
  if (rgba->size() != expected) {
    return arguments.invalid("rgba", "width × height × 4 = " + std::to_string(expected) + " bytes");
  }
  return keep(state, Image{static_cast<int>(*width), static_cast<int>(*height), std::move(*rgba)});
}

Result<nlohmann::json> decoded(FacilityState& state, const std::vector<std::uint8_t>& bytes) {
  Result<Image> image = platform::decode_image(bytes, largest_image_pixels);
  if (!image) return image.error();
  return keep(state, std::move(image).value());
}

Result<nlohmann::json> image_from_path(FacilityState& state, const Arguments& arguments) {
  Result<std::string> path = arguments.text("path");
  if (!path) return path.error();
  // A relative path would depend on the working directory of the process.
  if (!std::filesystem::path(*path).is_absolute())
    return arguments.invalid("path", "an absolute path");
  Result<std::optional<std::string>> contents = system::read_whole_file(*path, largest_image_file);
  if (!contents) return contents.error();
  // Two layers: the Result carries a read error, while an empty optional means the file passes the
  // size limit.
  if (!*contents) {
    return fail("The image file " + *path + " is larger than " +
                std::to_string(largest_image_file) + " bytes.");
  }
  return decoded(state, std::vector<std::uint8_t>((*contents)->begin(), (*contents)->end()));
}

}  // namespace

Facility image_facility(std::shared_ptr<FacilityState> state) {
  return table_facility(
      "image",
      {
          CommandEntry{
              "new",
              [state](const Arguments& arguments) { return image_from_pixels(*state, arguments); }},
          CommandEntry{"from_bytes",
                       [state](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::vector<std::uint8_t>> bytes =
                             arguments.bytes("bytes", largest_image_file);
                         if (!bytes) return bytes.error();
                         return decoded(*state, *bytes);
                       }},
          CommandEntry{
              "from_path",
              [state](const Arguments& arguments) { return image_from_path(*state, arguments); }},
          CommandEntry{"rgba",
                       [state](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::shared_ptr<const Image>> image =
                             image_argument(*state, arguments);
                         if (!image) return image.error();
                         return nlohmann::json((*image)->rgba);
                       }},
          CommandEntry{
              "size",
              [state](const Arguments& arguments) -> Result<nlohmann::json> {
                Result<std::shared_ptr<const Image>> image = image_argument(*state, arguments);
                if (!image) return image.error();
                return nlohmann::json{{"width", (*image)->width}, {"height", (*image)->height}};
              }},
      });
}

}  // namespace tindrel::commands
