/* Sends input through the X server as a user's mouse and keyboard do. WebDriver hands its keys to
 * the web view itself, past any popup the engine has opened over the page (the date field's
 * calendar), which a key from the keyboard reaches first.
 * Usage: x_input click <x> <y> | x_input move <x> <y> | x_input key <keysym> [<keysym> ...]
 *        | x_input type <text> | x_input close <window name> [<pid>] | x_input windows
 * A key given as keysyms joined by "+" (Alt_L+Down) is a chord: pressed in order, released in
 * reverse. `type` takes printable ASCII and holds Shift for the characters that need it. `close`
 * asks the shown top-level window of that name to close, as a window manager's close button does
 * (the display has no window manager to do it); with a process id, the one of that process, when
 * two programs show windows of one name. `windows` prints the shown top-level windows, one
 * "<pid> <name>" line each (pid 0 when the window does not say). */
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { STEP_US = 50000 };

static void settle(Display* display) {
    XSync(display, False);
    usleep(STEP_US);
}

static void press(Display* display, KeyCode code, Bool down) {
    XTestFakeKeyEvent(display, code, down, CurrentTime);
    settle(display);
}

static int key_of(Display* display, KeySym keysym, const char* name, KeyCode* code) {
    *code = XKeysymToKeycode(display, keysym);
    if (*code == 0) fprintf(stderr, "x_input: no key for %s\n", name);
    return *code != 0;
}

static int keys(Display* display, char** names, int count) {
    for (int i = 0; i < count; ++i) {
        KeyCode chord[8];
        int held = 0;
        for (char* name = strtok(names[i], "+"); name != NULL; name = strtok(NULL, "+")) {
            if (held == (int)(sizeof chord / sizeof chord[0])) {
                fprintf(stderr, "x_input: too many keys in one chord\n");
                return 1;
            }
            if (!key_of(display, XStringToKeysym(name), name, &chord[held])) return 1;
            ++held;
        }
        if (held == 0) {
            fprintf(stderr, "x_input: no key in \"%s\"\n", names[i]);
            return 1;
        }
        for (int k = 0; k < held; ++k) press(display, chord[k], True);
        for (int k = held - 1; k >= 0; --k) press(display, chord[k], False);
    }
    return 0;
}

static int type(Display* display, const char* text) {
    KeyCode shift;
    if (!key_of(display, XK_Shift_L, "Shift_L", &shift)) return 1;
    for (const char* c = text; *c != '\0'; ++c) {
        // A printable ASCII character's keysym is its code.
        const KeySym keysym = (unsigned char)*c;
        const char name[2] = {*c, '\0'};
        KeyCode code;
        if (keysym < 0x20 || keysym > 0x7e || !key_of(display, keysym, name, &code)) return 1;
        // The character is the key's second when the key alone gives another.
        const Bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
        if (shifted) press(display, shift, True);
        press(display, code, True);
        press(display, code, False);
        if (shifted) press(display, shift, False);
    }
    return 0;
}

/* The process that shows a window, as the toolkit says (_NET_WM_PID); 0 when it does not say. */
static long window_pid(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = NULL;
    long pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &items, &after, &value) == Success &&
        value != NULL && format == 32 && items == 1)
        pid = *(long*)value;
    if (value != NULL) XFree(value);
    return pid;
}

/* Called for each shown top-level window with its name and process; nonzero stops the walk. */
typedef int (*WindowVisit)(Display* display, Window window, const char* name, long pid,
                           void* data);

/* Walks the shown (viewable) top-level windows that have a name. Without a window manager they
 * are the root window's children. Answers the window the visit stopped at, None when it did not
 * stop, and -1 when the windows cannot be listed. */
static long shown_windows(Display* display, WindowVisit visit, void* data) {
    Window root, parent, *children = NULL, stopped = None;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        fprintf(stderr, "x_input: cannot list the windows\n");
        return -1;
    }
    for (unsigned int i = 0; i < count && stopped == None; ++i) {
        XWindowAttributes attributes;
        char* title = NULL;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(display, children[i], &title) &&
            visit(display, children[i], title, window_pid(display, children[i]), data))
            stopped = children[i];
        if (title != NULL) XFree(title);
    }
    if (children != NULL) XFree(children);
    return (long)stopped;
}

struct Wanted {
    const char* name;
    long pid;
};

static int is_wanted(Display* display, Window window, const char* name, long pid, void* data) {
    (void)display;
    (void)window;
    const struct Wanted* wanted = data;
    return strcmp(name, wanted->name) == 0 && (wanted->pid == 0 || pid == wanted->pid);
}

static int print_window(Display* display, Window window, const char* name, long pid, void* data) {
    (void)display;
    (void)window;
    (void)data;
    printf("%ld %s\n", pid, name);
    return 0;
}

/* Sends the window a WM_DELETE_WINDOW message under WM_PROTOCOLS, which a toolkit takes as the
 * user's close. `pid` 0: whichever process shows it. */
static int close_window(Display* display, const char* name, long pid) {
    struct Wanted wanted = {name, pid};
    const long found = shown_windows(display, is_wanted, &wanted);
    if (found < 0) return 1;
    const Window target = (Window)found;
    if (target == None) {
        fprintf(stderr, "x_input: no shown window named \"%s\"\n", name);
        return 1;
    }
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, NoEventMask, &event);
    settle(display);
    return 0;
}

int main(int argc, char** argv) {
    const int at_point =
        argc > 1 && (strcmp(argv[1], "click") == 0 || strcmp(argv[1], "move") == 0);
    const int list = argc == 2 && strcmp(argv[1], "windows") == 0;
    if ((argc < 3 && !list) || (at_point && argc != 4) ||
        (strcmp(argv[1], "type") == 0 && argc != 3) ||
        (strcmp(argv[1], "close") == 0 && argc != 3 && argc != 4)) {
        fprintf(stderr,
                "usage: %s click <x> <y> | %s move <x> <y> | %s key <keysym> [<keysym> ...] | %s "
                "type <text> | %s close <window name> [<pid>] | %s windows\n",
                argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    int status = 0;
    if (at_point) {
        XTestFakeMotionEvent(display, -1, atoi(argv[2]), atoi(argv[3]), CurrentTime);
        settle(display);
        if (strcmp(argv[1], "click") == 0) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
            settle(display);
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            settle(display);
        }
    } else if (strcmp(argv[1], "type") == 0) {
        status = type(display, argv[2]);
    } else if (list) {
        status = shown_windows(display, print_window, NULL) < 0;
    } else if (strcmp(argv[1], "close") == 0) {
        status = close_window(display, argv[2], argc == 4 ? atol(argv[3]) : 0);
    } else {
        status = keys(display, argv + 2, argc - 2);
    }
    XCloseDisplay(display);
    return status;
}
