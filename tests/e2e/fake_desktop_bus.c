/* A stand-in for the desktop's notification server and file manager on a private session bus:
 * it owns org.freedesktop.Notifications and org.freedesktop.FileManager1 and writes every call it
 * receives as one JSON line to the file named on its command line. */
#include <gio/gio.h>
#include <stdio.h>

/* The order of the interfaces matters, as on_bus picks them by index: 0 is Notifications, 1 is
   FileManager1. GDBus checks the argument types of a call against this XML before on_call runs,
   which is why log_call can unpack them without checks of its own. */
static const char *introspection =
    "<node>"
    " <interface name='org.freedesktop.Notifications'>"
    "  <method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "  <method name='Notify'>"
    "   <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "   <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
    "   <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "   <arg type='u' direction='out'/>"
    "  </method>"
    "  <method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "  <method name='GetServerInformation'>"
    "   <arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "   <arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "  </method>"
    " </interface>"
    " <interface name='org.freedesktop.FileManager1'>"
    "  <method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    " </interface>"
    "</node>";

/* Opened by main before the main loop starts, and never closed. The callbacks run on the main
   loop's thread, so this and the two counters need no lock. */
static FILE *log_file;
/* Starts at 1 because the notification protocol does not allow 0 as an id. */
static guint32 next_id = 1;

static void append_json_string(GString *out, const char *text) {
    g_string_append_c(out, '"');
    /* Read as unsigned because a signed char would make UTF-8 bytes negative, and the test for <
       0x20 would then escape them. */
    for (const unsigned char *c = (const unsigned char *)text; *c; ++c) {
        if (*c == '"' || *c == '\\') g_string_append_printf(out, "\\%c", *c);
        else if (*c < 0x20) g_string_append_printf(out, "\\u%04x", *c);
        else g_string_append_c(out, (char)*c);
    }
    g_string_append_c(out, '"');
}

static void log_call(const char *method, GVariant *params) {
    GString *line = g_string_new("{\"method\":");
    append_json_string(line, method);
    if (g_strcmp0(method, "Notify") == 0) {
        /* "&s" lends pointers into params, so nothing is freed and they hold only as long as
           params does. */
        const gchar *app = NULL, *icon = NULL, *summary = NULL, *body = NULL;
        g_variant_get_child(params, 0, "&s", &app);
        g_variant_get_child(params, 2, "&s", &icon);
        g_variant_get_child(params, 3, "&s", &summary);
        g_variant_get_child(params, 4, "&s", &body);
        g_string_append(line, ",\"app\":");
        append_json_string(line, app);
        g_string_append(line, ",\"icon\":");
        append_json_string(line, icon);
        g_string_append(line, ",\"summary\":");
        append_json_string(line, summary);
        g_string_append(line, ",\"body\":");
        append_json_string(line, body);
    } else if (g_strcmp0(method, "ShowItems") == 0) {
        GVariantIter *uris = NULL;
        const gchar *uri = NULL;
        /* The format reads as an array of strings ("as") followed by one string ("s"), which the
           NULL skips. The iterator is allocated here and has to be freed below. */
        g_variant_get(params, "(ass)", &uris, NULL);
        g_string_append(line, ",\"uris\":[");
        gboolean first = TRUE;
        while (g_variant_iter_next(uris, "&s", &uri)) {
            if (!first) g_string_append_c(line, ',');
            append_json_string(line, uri);
            first = FALSE;
        }
        g_string_append_c(line, ']');
        g_variant_iter_free(uris);
    }
    g_string_append(line, "}\n");
    fputs(line->str, log_file);
    /* Flushed at once so that a suite can read the line while this process is still running. */
    fflush(log_file);
    g_string_free(line, TRUE);
}

/* Answers each call exactly once. The two queries, GetCapabilities and GetServerInformation, leave
   no line in the log; Notify, CloseNotification and ShowItems do. The line is written before the
   reply, so a caller that has its answer will find the call in the file. */
static void on_call(GDBusConnection *c, const char *sender, const char *path, const char *iface,
                    const char *method, GVariant *params, GDBusMethodInvocation *inv, gpointer d) {
    (void)c; (void)sender; (void)path; (void)iface; (void)d;
    if (g_strcmp0(method, "GetCapabilities") == 0) {
        const char *caps[] = {"body", "body-markup", NULL};
        g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps));
        return;
    }
    if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(inv, g_variant_new("(ssss)", "fake", "test", "1", "1.2"));
        return;
    }
    log_call(method, params);
    if (g_strcmp0(method, "Notify") == 0)
        g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", next_id++));
    else
        g_dbus_method_invocation_return_value(inv, NULL);
}

static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};

/* Passed with the first name only, so both objects are registered once, on the session connection
   that the two names share. */
static void on_bus(GDBusConnection *bus, const char *name, gpointer data) {
    GDBusNodeInfo *info = data;
    (void)name;
    g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                      &vtable, NULL, NULL, NULL);
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[1],
                                      &vtable, NULL, NULL, NULL);
}

static int names_owned;

static void on_name(GDBusConnection *bus, const char *name, gpointer data) {
    (void)bus; (void)data; (void)name;
    /* The "ready" line comes when the second name is owned; if either name cannot be had, it is
       not written. */
    if (++names_owned == 2) {
        fputs("{\"method\":\"ready\"}\n", log_file);
        fflush(log_file);
    }
}

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    /* Append mode keeps whatever the file already holds. */
    log_file = fopen(argv[1], "a");
    if (!log_file) return 1;
    GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(introspection, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                   on_bus, on_name, NULL, info, NULL);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                   NULL, on_name, NULL, NULL, NULL);
    /* Nothing quits this loop, so the process runs until it is ended from outside; info stays
       allocated for the callbacks all that time. */
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
