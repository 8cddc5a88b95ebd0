/*
 * Shows a notification through libnotify, escaping the body only when the server says it reads
 * markup. The server is asked again for each notification, so a replaced server is taken into
 * account.
 */
#include "shell/notifications.hpp"

#include <libnotify/notify.h>

#include <string>

#include "shell/gobject.hpp"

namespace quillmark::shell {

namespace {

// A server that renders markup in bodies would read "<" and "&" in a project name as markup.
bool server_reads_markup() {
    GList* caps = notify_get_server_caps();
    bool markup = false;
    for (GList* c = caps; c; c = c->next)
        if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
    g_list_free_full(caps, g_free);
    return markup;
}

}  // namespace

bool show_notification(std::string_view title, std::string_view body) {
    // Comes first because the capability query and the show below both need an initialised
    // libnotify.
    if (!notify_is_initted()) return false;
    const std::string summary(title);
    std::string text(body);
    if (server_reads_markup()) {
        // Only the body is escaped, as the capability asked about covers bodies and not titles.
        GCharPtr escaped(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
        text = escaped.get();
    }
    GObjectPtr<NotifyNotification> n(
        notify_notification_new(summary.c_str(), text.c_str(), nullptr));
    GErrorOut error;
    return notify_notification_show(n.get(), &error) != FALSE;
}

}  // namespace quillmark::shell
