/*
 * Turns paths into file URIs and starts desktop helper programs without waiting for them. Opening
 * a URI goes through launch_detached, with a second program tried when the first cannot be
 * started. Revealing a path asks the file manager over the session bus, and otherwise opens the
 * parent folder as a URI. A failed conversion or start is thrown as Error, while a failed bus
 * lookup only leads to the fallback.
 */
#include "shell/launcher.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include "common/error.hpp"
#include "shell/gobject.hpp"

namespace quillmark::shell {

std::string file_uri(const std::string& path) {
    // A relative path is resolved against the current directory, as g_filename_to_uri accepts only
    // absolute ones.
    GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
    GErrorOut error;
    GCharPtr uri(g_filename_to_uri(absolute.get(), nullptr, &error));
    if (!uri) throw Error(error.message());
    return uri.get();
}

void launch_detached(const std::vector<std::string>& argv) {
    // Borrows the strings of argv, which outlive the call; the extra slot is for the null that
    // ends the array.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GErrorOut error;
    // Without DO_NOT_REAP_CHILD GLib starts the program through an intermediate child, so it is
    // re-parented at once and never becomes our zombie.
    const auto flags =
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                                 G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
    // The lambda runs in the child between fork and exec, where only async-signal-safe calls such
    // as setsid are allowed.
    if (!g_spawn_async(
            nullptr, args.data(), nullptr, flags, [](gpointer) { setsid(); }, nullptr, nullptr,
            &error))
        throw Error(error.message());
}

void open_uri(const std::string& uri) {
    try {
        // Only a failure to start xdg-open leads to gio. Its exit status is not seen, because
        // nothing waits for it.
        launch_detached({"xdg-open", uri});
    } catch (const Error&) {
        launch_detached({"gio", "open", uri});
    }
}

namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";

// True when the session bus has a file manager running or able to start.
bool file_manager_available(GDBusConnection* bus) {
    for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
        const bool by_owner = g_str_equal(method, "NameHasOwner");
        // Declared inside the loop because GLib needs the error slot to be null at the start of
        // each call.
        GErrorOut error;
        GVariantPtr reply(g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            by_owner ? g_variant_new("(s)", kFileManager) : nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error));
        // An error or the two-second timeout counts as "no" for this question only; the next one
        // is still asked.
        if (!reply) continue;
        if (by_owner) {
            gboolean owned = FALSE;
            g_variant_get(reply.get(), "(b)", &owned);
            if (owned) return true;
        } else {
            GVariantIter* names = nullptr;
            const char* name = nullptr;
            bool found = false;
            g_variant_get(reply.get(), "(as)", &names);
            while (g_variant_iter_next(names, "&s", &name))
                if (g_str_equal(name, kFileManager)) found = true;
            g_variant_iter_free(names);
            if (found) return true;
        }
    }
    return false;
}

}  // namespace

void reveal_path(const std::string& path) {
    const std::string uri = file_uri(path);
    GErrorOut error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (bus && file_manager_available(bus.get())) {
        const char* uris[] = {uri.c_str(), nullptr};
        // Not awaited: the file manager may take its time to start.
        g_dbus_connection_call(bus.get(), kFileManager, "/org/freedesktop/FileManager1",
                               kFileManager, "ShowItems", g_variant_new("(^ass)", uris, ""),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        // The call above is only queued, and could be lost if the process ended before it was
        // written out.
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
        return;
    }
    // Resolved before taking the parent: the plain dirname of "a/.." would be "a", not the folder
    // that holds the result.
    GCharPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
    GCharPtr parent(g_path_get_dirname(absolute.get()));
    open_uri(file_uri(parent.get()));
}

}  // namespace quillmark::shell
