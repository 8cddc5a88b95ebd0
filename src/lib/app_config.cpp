/*
 * Builds the configuration the shell runs with from constants, build-time definitions and the
 * embedded page. build_app_context fills one AppConfig and flattens the grouped table of framework
 * commands into plain permission strings. The start-up variant runs the same function on a second
 * thread, which writes its result straight into a variable of the waiting caller, so the join is
 * what makes that result ready to read.
 */
#include "lib/app_config.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifdef QUILLMARK_HAS_UPDATER
#include "shell/updater/updater.hpp"
#endif

const quillmark::shell::AssetTable& quillmark_page_assets();

namespace quillmark::app {

namespace {

// Both members only refer to their text: copying a Service copies no command names, and the lists
// stay valid here because their arrays live as long as kPermissions.
struct Service {
    std::string_view name;
    std::initializer_list<std::string_view> commands;
};

// The framework commands granted to the window "main"; nothing else is.
const Service kPermissions[] = {
    {"app",
     {"bundle_type", "identifier", "register_listener", "remove_listener",
      "supports_multiple_windows", "shell_version", "version"}},
    {"dialog", {"open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory", "resolve_external_bin"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_templated",
      "set_icon_with_as_template", "set_menu", "set_native_icon", "set_show_menu_on_left_click",
      "set_show_menu_on_right_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible", "show_menu"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",
      "available_monitors",
      "close",  // the page closes the window itself once it has saved what it holds
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "theme",
      "title"}},
};

// `slot` points at the AppConfig in the creating function's frame, so that function must not
// return before this one has finished.
void* context_thread_body(void* slot) {
    *static_cast<shell::AppConfig*>(slot) = build_app_context();
    return nullptr;
}

}  // namespace

shell::AppConfig build_app_context() {
    shell::AppConfig config;
    config.product_name = kProductName;
    config.version = QUILLMARK_VERSION;
    config.identifier = std::string(kIdentifier);
    config.window = {.label = "main",
                     .page = "index.html",
                     .title = kProductName,
                     .icon = "/favicon.svg",
                     .width = 1200,
                     .height = 820,
                     .min_width = 860,
                     .min_height = 620};
#ifdef QUILLMARK_HAS_UPDATER
    // Without compiled-in settings the "updater" key is not written at all, so a build with the
    // updater can still carry no section for it.
    if (const auto updater = shell::updater::compiled_in_settings())
        config.plugins["updater"] = {{"endpoints", updater->endpoints},
                                     {"pubkey", updater->pubkey},
                                     {"requireSignedVersion", updater->require_signed_version}};
#endif
    // Each entry becomes prefix, dot, command: the "dialog" row yields "dialog.open" and
    // "dialog.save".
    for (const auto& service : kPermissions)
        for (auto command : service.commands)
            config.permissions.insert(std::string(service.name) + "." + std::string(command));
    // Only the address is kept, so the table must outlive every copy of this configuration.
    config.assets = &quillmark_page_assets();
    return config;
}

shell::AppConfig build_app_context_on_startup_thread() {
    shell::AppConfig config;
    pthread_attr_t attr;
    pthread_t thread;
    // The tests stop at the first failure, so the thread starts only once the size is set: 8 << 20
    // is 8 * 1048576 = 8388608 bytes.
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8u << 20) != 0 ||
        pthread_create(&thread, &attr, context_thread_body, &config) != 0) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::_Exit(101);
    }
    pthread_attr_destroy(&attr);
    // Until this returns, the other thread may still be writing `config`.
    pthread_join(thread, nullptr);
    return config;
}

}  // namespace quillmark::app
