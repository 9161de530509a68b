// The file dialogs of the Linux shell: GtkFileChooserNative, which is the desktop portal's dialog
// where one runs and GTK's own otherwise.
#include <gtk/gtk.h>

#include <string>

#include "../shell.h"

namespace kithra {

namespace {

GtkWindow* focused_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* chosen = nullptr;
  for (GList* w = windows; w; w = w->next) {
    auto* window = GTK_WINDOW(w->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) continue;
    if (!chosen || gtk_window_is_active(window)) chosen = window;
  }
  g_list_free(windows);
  return chosen;
}

struct Pending {
  DialogAnswer answer;
};

// The folder a dialog opens in: the one the last chosen file was in, else the user's documents
// folder, else home (left to itself, GTK would open the folder Kithra was started from).
std::string& last_folder() {
  static std::string folder;
  return folder;
}

std::string starting_folder() {
  for (const char* candidate : {last_folder().c_str(), g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)}) {
    if (candidate && *candidate && g_file_test(candidate, G_FILE_TEST_IS_DIR)) return candidate;
  }
  return g_get_home_dir();
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::optional<std::filesystem::path> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = std::filesystem::path(name);
      last_folder() = path->parent_path().string();
      g_free(name);
    }
  }
  g_object_unref(dialog);
  pending->answer(std::move(path));
}

class GtkFileDialogs final : public FileDialogs {
 public:
  void choose_open(const DialogRequest& request, DialogAnswer answer) override {
    show(request, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", std::move(answer));
  }
  void choose_save(const DialogRequest& request, DialogAnswer answer) override {
    show(request, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", std::move(answer));
  }

 private:
  static void show(const DialogRequest& request, GtkFileChooserAction action, const char* accept, DialogAnswer answer) {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.c_str(), focused_window(), action, accept, "_Cancel");
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, starting_folder().c_str());
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!request.suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }
    for (const auto& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(answer)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }
};

}  // namespace

std::unique_ptr<FileDialogs> create_file_dialogs() { return std::make_unique<GtkFileDialogs>(); }

}  // namespace kithra
