#pragma once
// What happens when a page asks for a new window (window.open, a link with target="_blank"): the
// interface's own pages, such as its terms and privacy pages, open in a plain window of their
// own; web addresses open in the user's browser; nothing else opens. A page window gets no start
// script and no command channel, and the permission table grants its label nothing.
#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace kithra::gtk {

class PageWindows {
 public:
  PageWindows(WebKitWebContext* context, bool automation);
  ~PageWindows();
  PageWindows(const PageWindows&) = delete;
  PageWindows& operator=(const PageWindows&) = delete;

  // Handles the new-window requests of `view`.
  void watch(WebKitWebView* view);
  // The label of the page window that shows `view`; empty when `view` is none of them.
  std::string label_of(WebKitWebView* view) const;

 private:
  void open(const std::string& uri);
  void open_page_window(const std::string& uri);

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);

  WebKitWebContext* context_;
  bool automation_;
  unsigned opened_ = 0;
  std::map<WebKitWebView*, std::string> labels_;
};

}  // namespace kithra::gtk
