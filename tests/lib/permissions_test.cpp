// The framework commands the main window may call: exactly the granted set, nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/app_config.hpp"

namespace quillmark::app {
namespace {

// Written out name by name, apart from the grouped table in the configuration, so that a name
// dropped, misspelt or added on either side shows up here.
const std::set<std::string> kGranted = {
    "app.bundle_type",
    "app.identifier",
    "app.register_listener",
    "app.remove_listener",
    "app.supports_multiple_windows",
    "app.shell_version",
    "app.version",
    "dialog.open",
    "dialog.save",
    "event.emit",
    "event.emit_to",
    "event.listen",
    "event.unlisten",
    "image.from_bytes",
    "image.from_path",
    "image.new",
    "image.rgba",
    "image.size",
    "menu.append",
    "menu.create_default",
    "menu.insert",
    "menu.is_checked",
    "menu.is_enabled",
    "menu.items",
    "menu.popup",
    "menu.prepend",
    "menu.remove",
    "menu.remove_at",
    "menu.set_accelerator",
    "menu.set_as_app_menu",
    "menu.set_as_help_menu_for_nsapp",
    "menu.set_as_window_menu",
    "menu.set_as_windows_menu_for_nsapp",
    "menu.set_checked",
    "menu.set_enabled",
    "menu.set_icon",
    "menu.set_text",
    "menu.text",
    "path.basename",
    "path.dirname",
    "path.extname",
    "path.is_absolute",
    "path.join",
    "path.normalize",
    "path.resolve",
    "path.resolve_directory",
    "path.resolve_external_bin",
    "process.restart",
    "resources.close",
    "tray.get_by_id",
    "tray.remove_by_id",
    "tray.set_icon",
    "tray.set_icon_as_template",
    "tray.set_icon_templated",
    "tray.set_icon_with_as_template",
    "tray.set_menu",
    "tray.set_native_icon",
    "tray.set_show_menu_on_left_click",
    "tray.set_show_menu_on_right_click",
    "tray.set_temp_dir_path",
    "tray.set_title",
    "tray.set_tooltip",
    "tray.set_visible",
    "tray.show_menu",
    "updater.check",
    "updater.download",
    "updater.download_and_install",
    "updater.install",
    "webview.get_all_webviews",
    "webview.internal_toggle_devtools",
    "webview.webview_position",
    "webview.webview_size",
    "window.activity_name",
    "window.available_monitors",
    "window.close",
    "window.current_monitor",
    "window.cursor_position",
    "window.get_all_windows",
    "window.inner_position",
    "window.inner_size",
    "window.internal_toggle_maximize",
    "window.is_always_on_top",
    "window.is_closable",
    "window.is_decorated",
    "window.is_enabled",
    "window.is_focused",
    "window.is_fullscreen",
    "window.is_maximizable",
    "window.is_maximized",
    "window.is_minimizable",
    "window.is_minimized",
    "window.is_resizable",
    "window.is_visible",
    "window.monitor_from_point",
    "window.outer_position",
    "window.outer_size",
    "window.primary_monitor",
    "window.scale_factor",
    "window.scene_identifier",
    "window.theme",
    "window.title",
};

// Compares the built configuration with the handwritten list in both directions: a command granted
// but not listed fails, and so does one listed but not granted. Granting or withdrawing a command
// therefore means editing the configuration, the list and the count together.
TEST(Permissions, TheMainWindowIsGrantedExactlyTheListedCommands) {
    const auto config = build_app_context();
    EXPECT_EQ(config.window.label, "main");
    // A set silently merges equal strings, so a name pasted twice in place of another would leave
    // 100 entries. The count shows that slip as a fault of the list, apart from any difference in
    // the configuration.
    EXPECT_EQ(kGranted.size(), 101u);  // guards the list above against a duplicate line
    // Sets compare by content in sorted order, so the order in which either side lists its names
    // does not matter.
    EXPECT_EQ(config.permissions, kGranted);
}

// Overlaps with the exact comparison on purpose of effect: if one of these names were added to
// both the configuration and the list, and the count raised, the test above would pass and this
// one would still fail. Near neighbours are granted, such as dialog.open, dialog.save and
// process.restart, so a grant for a whole group would be caught here.
TEST(Permissions, NotificationsMessageBoxesAndExitAreRefused) {
    const auto config = build_app_context();
    // The check does not stop at the first hit, so one run reports each name in this list that has
    // been granted.
    for (const char* name : {"notification.notify", "notification.is_permission_granted",
                             "notification.request_permission", "dialog.message", "dialog.ask",
                             "dialog.confirm", "process.exit", "app.exit", "shell.open"})
        EXPECT_FALSE(config.permissions.contains(name)) << name;
}

}  // namespace
}  // namespace quillmark::app
