/*
 * Decodes the PNG linked into the executable, whose length is the distance between its two
 * symbols; the caller owns the returned pixbuf.
 */
#include "embedded_icon.h"

#include <gio/gio.h>

#include "glib_handles.h"

extern "C" const unsigned char kithra_window_icon_png[];
extern "C" const unsigned char kithra_window_icon_png_end[];

namespace kithra::gtk {

GdkPixbuf* window_icon() {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
      kithra_window_icon_png, kithra_window_icon_png_end - kithra_window_icon_png, nullptr));
  return gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr);
}

}  // namespace kithra::gtk
