#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "shell/platform/gtk/desktop_gtk.h"
#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/pixbuf_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// Menu labels take "_" for a mnemonic; the page's text shows as written.
std::string label_text(const std::string& text) {
  // Doubling does the escape: "a_b" becomes "a__b", which GTK draws with a single underscore.
  std::string escaped;
  for (char c : text) {
    escaped += c;
    if (c == '_') escaped += '_';
  }
  return escaped;
}

// Menus draw icons at 16 pixels, twice that on a doubled screen.
constexpr int largest_icon_side = 32;

struct MenuIcon {
  std::weak_ptr<const Image> image;
  GVariant* icon = nullptr;
};

// The icon as a menu item takes it, made once per image and shared by every
// item and every rebuild: making it means scaling and encoding the pixels.
GVariant* menu_icon(const std::shared_ptr<const Image>& image) {
  // Main thread only, as every menu is.
  static std::map<const Image*, MenuIcon> icons;
  static std::size_t swept_at = 64;
  auto found = icons.find(image.get());
  if (found != icons.end() && found->second.image.lock() == image) return found->second.icon;
  if (found != icons.end()) {
    g_variant_unref(found->second.icon);
    icons.erase(found);
  }
  if (icons.size() >= swept_at) {
    std::erase_if(icons, [](auto& entry) {
      if (!entry.second.image.expired()) return false;
      g_variant_unref(entry.second.icon);
      return true;
    });
    swept_at = std::max<std::size_t>(64, 2 * icons.size());
  }
  GObjectPtr<GdkPixbuf> pixbuf(pixbuf_from_rgba(image->rgba, image->width, image->height));
  const int side = std::max(image->width, image->height);
  if (side > largest_icon_side) {
    const auto scaled = [&](int length) { return std::max(1, length * largest_icon_side / side); };
    pixbuf = GObjectPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(
        pixbuf.get(), scaled(image->width), scaled(image->height), GDK_INTERP_BILINEAR));
  }
  GVariant* icon = pixbuf ? g_icon_serialize(G_ICON(pixbuf.get())) : nullptr;
  if (!icon) return nullptr;
  g_variant_ref_sink(icon);
  icons[image.get()] = MenuIcon{image, icon};
  return icon;
}

void on_item_activated(GSimpleAction* action, GVariant*, gpointer data) {
  // Only check items have a state. With a handler connected, GSimpleAction no longer toggles by
  // itself, so the flip is made here, before the report. The state comes with a reference that
  // must be given back.
  if (GVariant* state = g_action_get_state(G_ACTION(action))) {
    g_simple_action_set_state(action, g_variant_new_boolean(!g_variant_get_boolean(state)));
    g_variant_unref(state);
  }
  report_menu_activation(reinterpret_cast<std::uintptr_t>(data));
}

GMenuItem* item_of(const MenuEntry& entry, GSimpleActionGroup* actions, const char* prefix,
                   std::vector<MenuAcceleratorBinding>& accelerators) {
  if (entry.kind == MenuEntryKind::submenu) {
    GObjectPtr<GMenu> submenu(menu_model(entry.children, actions, prefix, accelerators));
    return g_menu_item_new_submenu(label_text(entry.text).c_str(), G_MENU_MODEL(submenu.get()));
  }
  if (entry.kind == MenuEntryKind::standard) {
    return g_menu_item_new(label_text(entry.text).c_str(),
                           ("app." + entry.standard_action).c_str());
  }
  const std::string name = "item-" + std::to_string(entry.key);
  GSimpleAction* action =
      entry.kind == MenuEntryKind::check
          ? g_simple_action_new_stateful(name.c_str(), nullptr,
                                         g_variant_new_boolean(entry.checked ? TRUE : FALSE))
          : g_simple_action_new(name.c_str(), nullptr);
  g_simple_action_set_enabled(action, entry.enabled ? TRUE : FALSE);
  g_signal_connect(action, "activate", G_CALLBACK(on_item_activated),
                   reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(entry.key)));
  g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
  g_object_unref(action);

  const std::string detailed = std::string(prefix) + "." + name;
  GMenuItem* item = g_menu_item_new(label_text(entry.text).c_str(), detailed.c_str());
  if (entry.accelerator) {
    if (std::string accelerator = accelerator_text(*entry.accelerator); !accelerator.empty()) {
      g_menu_item_set_attribute(item, "accel", "s", accelerator.c_str());
      accelerators.push_back({detailed, accelerator});
    }
  }
  if (entry.icon && entry.icon->width > 0) {
    if (GVariant* icon = menu_icon(entry.icon)) {
      g_menu_item_set_attribute_value(item, G_MENU_ATTRIBUTE_ICON, icon);
    }
  }
  return item;
}

}  // namespace

std::string accelerator_text(const MenuAccelerator& accelerator) {
  // A character by its keysym ("comma" for ","); a longer key is named already.
  std::string key = accelerator.key;
  if (key.size() == 1) {
    const guint keyval = gdk_unicode_to_keyval(g_unichar_tolower(static_cast<guchar>(key[0])));
    const char* name = gdk_keyval_name(keyval);
    key = name ? name : "";
  }
  std::string text;
  if (accelerator.primary) text += "<Primary>";
  if (accelerator.shift) text += "<Shift>";
  if (accelerator.alt) text += "<Alt>";
  if (accelerator.super) text += "<Super>";
  text += key;
  guint parsed_key = 0;
  GdkModifierType modifiers;
  gtk_accelerator_parse(text.c_str(), &parsed_key, &modifiers);
  return parsed_key ? text : std::string();
}

GMenu* menu_model(const std::vector<MenuEntry>& entries, GSimpleActionGroup* actions,
                  const char* prefix, std::vector<MenuAcceleratorBinding>& accelerators) {
  // Separators are the borders between sections.
  GMenu* menu = g_menu_new();
  GMenu* section = g_menu_new();
  auto close_section = [&] {
    // Empty sections are dropped, so leading, trailing or doubled separators add nothing: A,
    // separator, separator, B gives two sections.
    if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    }
    g_object_unref(section);
    section = g_menu_new();
  };
  for (const MenuEntry& entry : entries) {
    if (entry.kind == MenuEntryKind::separator) {
      close_section();
      continue;
    }
    GMenuItem* item = item_of(entry, actions, prefix, accelerators);
    g_menu_append_item(section, item);
    g_object_unref(item);
  }
  close_section();
  // The last close_section left a fresh, unused section behind. The menu itself is returned with a
  // reference the caller owns.
  g_object_unref(section);
  return menu;
}

}  // namespace tindrel::platform::gtk
