#pragma once
#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kithra::gtk {

// The 32×32 window icon compiled into the executable; nullptr if it cannot be decoded.
GdkPixbuf* window_icon();

}  // namespace kithra::gtk
