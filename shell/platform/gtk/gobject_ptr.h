/*
 * Ties g_object_unref to scope: whichever holder ends up with the pointer gives the reference
 * back, and an empty holder does nothing.
 */
#pragma once

// Move-only owner of one GObject reference.

#include <glib-object.h>

#include <utility>

namespace tindrel::platform::gtk {

template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" return).
  explicit GObjectPtr(T* adopted) : object_(adopted) {}
  // For a borrowed pointer: adds a reference of its own, so the lender's stays untouched. Null
  // gives an empty holder.
  static GObjectPtr retain(T* borrowed) {
    if (borrowed) g_object_ref(borrowed);
    return GObjectPtr(borrowed);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    // Moving onto itself must not drop the reference it is meant to keep.
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    // Emptied before the unref, so code run by the object's disposal finds this holder already
    // null.
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

}  // namespace tindrel::platform::gtk
