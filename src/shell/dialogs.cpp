// File open and save dialogs for the page, answered when the user closes them.
#include <string>

#include "shell/core.hpp"
#include "shell/gobject.hpp"

namespace quillmark::shell::detail {

using nlohmann::json;

namespace {

// What a shown dialog needs until its response arrives. open_dialog allocates it and on_response
// frees it.
struct DialogRun {
    GtkFileChooserNative* dialog;
    Responder responder;
    bool multiple;
};

// The page's answer for the files the user chose: null when none, the list when several may be
// chosen, else the one path.
json dialog_answer(const json& paths, bool multiple) {
    // Tested before multiple, so choosing nothing gives null and not an empty list.
    if (paths.empty()) return nullptr;
    return multiple ? paths : paths.front();
}

// GTK hands over both the list and its strings. The JSON array copies each string, so all of it
// can be freed before the answer is built.
json chosen(GtkFileChooser* chooser, bool multiple) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    json paths = json::array();
    for (GSList* f = files; f; f = f->next) paths.push_back(static_cast<const char*>(f->data));
    g_slist_free_full(files, g_free);
    return dialog_answer(paths, multiple);
}

// Answers the page and ends the run. Only ACCEPT reads the chooser; a cancel, a closed dialog or
// another response resolves to null, so the page sees no error.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* run = static_cast<DialogRun*>(data);
    if (response == GTK_RESPONSE_ACCEPT)
        run->responder.resolve(chosen(GTK_FILE_CHOOSER(dialog), run->multiple));
    else
        run->responder.resolve(json(nullptr));
    // A native dialog is owned by whoever created it, so this drops the reference from
    // open_dialog. It must come after the chosen files have been read.
    g_object_unref(run->dialog);
    delete run;
}

// A missing key and a value of another type both read as an empty string, which callers take as
// "not given".
std::string text_option(const json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a JSON true counts: 1 or "true" reads as false.
bool flag_option(const json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

// Adds one chooser filter for each object in "filters". For example, name "Images" with extensions
// "png" and "jpg" gives one filter with the patterns *.png and *.jpg. Entries of the wrong type
// are skipped, not reported.
void add_filters(GtkFileChooser* chooser, const json& options) {
    const auto filters = options.find("filters");
    if (filters == options.end() || !filters->is_array()) return;
    for (const auto& f : *filters) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_option(f, "name").c_str());
        if (const auto exts = f.find("extensions"); exts != f.end() && exts->is_array())
            for (const auto& e : *exts)
                if (e.is_string())
                    gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
        // The new filter's reference is floating and the chooser takes it over, so it is not
        // released here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

}  // namespace

// Returns once the dialog is shown; on_response answers the responder later from the main loop.
void open_dialog(Core& core, bool save, const json& options, const Responder& responder) {
    const bool directory = flag_option(options, "directory");
    // A save has a single target, so "multiple" is ignored for it.
    const bool multiple = !save && flag_option(options, "multiple");
#ifdef QUILLMARK_TEST_HOOKS
    // The suite plays the user: each canned answer is the list of paths chosen, null when the
    // dialog is cancelled. It is shaped as a real dialog's choice is.
    if (!core.canned_dialog_answers.empty()) {
        // Copied, because pop_front destroys the element that front refers to.
        const json choice = core.canned_dialog_answers.front();
        core.canned_dialog_answers.pop_front();
        return responder.resolve(
            dialog_answer(choice.is_array() ? choice : json::array(), multiple));
    }
#endif
    // Save is tested first, so it wins when "directory" is set as well.
    const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = text_option(options, "title");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), GTK_WINDOW(core.window), action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, options);
    // When saving, an absolute path is split: /home/a/notes.md opens the folder /home/a with
    // notes.md as the suggested name. When opening, the whole path is taken as the starting
    // folder.
    if (const std::string path = text_option(options, "defaultPath"); !path.empty()) {
        if (save && !g_path_is_absolute(path.c_str())) {
            gtk_file_chooser_set_current_name(chooser, path.c_str());
        } else if (save) {
            GCharPtr dir(g_path_get_dirname(path.c_str()));
            GCharPtr base(g_path_get_basename(path.c_str()));
            gtk_file_chooser_set_current_folder(chooser, dir.get());
            gtk_file_chooser_set_current_name(chooser, base.get());
        } else {
            gtk_file_chooser_set_current_folder(chooser, path.c_str());
        }
    }
    // Holds its own copy of the responder, since the answer comes after this function has
    // returned. From here on_response is what frees the run.
    auto* run = new DialogRun{dialog, responder, multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), run);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quillmark::shell::detail
