// What the desktop start-up harnesses share: a monotonic clock in milliseconds, a
// window's _NET_WM_PID, the root window watched for its children's structure
// events (maps and reparents are reported there), and a median.
#pragma once

#include <time.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wc::bench {

inline double nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

inline long windowPid(xcb_connection_t* c, xcb_atom_t pidAtom, xcb_window_t w) {
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  long pid = -1;
  if (r && xcb_get_property_value_length(r) >= 4) pid = *static_cast<uint32_t*>(xcb_get_property_value(r));
  std::free(r);
  return pid;
}

// Connects to the display and selects the root window's substructure events;
// nullptr (with a message) when no display answers.
inline xcb_connection_t* watchRoot(xcb_window_t* root) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (!c || xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X display\n");
    return nullptr;
  }
  *root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, *root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  return c;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace wc::bench
