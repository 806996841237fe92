// gdk-pixbuf reads JPEG, PNG and GIF by itself and WebP with its loader
// (Debian webp-pixbuf-loader); JPEG is decoded at a reduced size straight
// away, which makes the thumbnails of large scans cheap.
#include "thumbnails.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <system_error>

namespace dorvil_cli {

namespace {

namespace fs = std::filesystem;

bool exists(const std::string& path) {
  std::error_code failure;
  // With the error_code overload a failed lookup gives false instead of throwing, so it counts as
  // no copy.
  return fs::is_regular_file(fs::path(path), failure);
}

// Takes the GError's text and frees it.
std::string messageOf(GError* error, const char* otherwise) {
  if (!error) return otherwise;
  std::string text = error->message ? error->message : otherwise;
  // The caller's pointer dangles after this and must not be used again.
  g_error_free(error);
  return text;
}

}  // namespace

bool thumbnailsAvailable() {
  return true;
}

std::string thumbnailOf(const std::string& source, const std::string& key, unsigned size,
                        const CoverStore& store, std::string& why) {
  const std::string stem = key + "-" + std::to_string(size);
  // Whether the copy became JPEG or PNG depends on its transparency, unknown before decoding, so
  // both names are tried: "k-300.jpg", then "k-300.png". A hit is not compared with the source, so
  // a changed picture needs another key.
  for (const char* extension : {".jpg", ".png"}) {
    if (exists(store.pathOf(stem + extension))) return stem + extension;
  }
  int width = 0, height = 0;
  if (!gdk_pixbuf_get_file_info(source.c_str(), &width, &height)) {
    why = "not a picture that can be read";
    return std::string();
  }
  // Never enlarges: at size 300, a 300x200 picture comes back as its own path, not as a name in
  // the store.
  if (width <= static_cast<int>(size) && height <= static_cast<int>(size)) return source;
  GError* error = nullptr;
  // TRUE keeps the proportions: 1200x800 at size 300 becomes 300x200.
  GdkPixbuf* scaled = gdk_pixbuf_new_from_file_at_scale(source.c_str(), static_cast<int>(size),
                                                        static_cast<int>(size), TRUE, &error);
  if (!scaled) {
    why = messageOf(error, "cannot be read");
    return std::string();
  }
  const bool transparent = gdk_pixbuf_get_has_alpha(scaled);
  const std::string name = stem + (transparent ? ".png" : ".jpg");
  // Written under a name the lookup above does not try, then renamed, so an interrupted write is
  // never taken for a finished copy.
  const std::string part = store.pathOf(name + ".part");
  const gboolean saved =
      transparent ? gdk_pixbuf_save(scaled, part.c_str(), "png", &error, nullptr)
                  : gdk_pixbuf_save(scaled, part.c_str(), "jpeg", &error, "quality", "85", nullptr);
  g_object_unref(scaled);
  std::error_code failure;
  if (saved) {
    fs::rename(fs::path(part), fs::path(store.pathOf(name)), failure);
    if (!failure) return name;
    why = failure.message();
  } else {
    why = messageOf(error, "cannot be written");
  }
  // Reached when saving or renaming failed; `why` is already set, so reusing `failure` loses
  // nothing.
  fs::remove(fs::path(part), failure);
  return std::string();
}

}  // namespace dorvil_cli
