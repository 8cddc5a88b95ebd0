#pragma once
// Owning pointers for GLib/GObject resources, so every reference is released on every path.
#include <glib-object.h>

#include <memory>

namespace quillmark::shell {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const {
        if (e) g_error_free(e);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GVariantUnref {
    void operator()(GVariant* v) const {
        if (v) g_variant_unref(v);
    }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Collects a GError written by a GLib call and hands it over to a GErrorPtr.
class GErrorOut {
  public:
    ~GErrorOut() {
        if (error_) g_error_free(error_);
    }
    GError** operator&() { return &error_; }
    explicit operator bool() const { return error_ != nullptr; }
    const char* message() const { return error_ ? error_->message : ""; }
    GQuark domain() const { return error_ ? error_->domain : 0; }

  private:
    GError* error_ = nullptr;
};

}  // namespace quillmark::shell
