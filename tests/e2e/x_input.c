/* Sends input through the X server as a user's mouse and keyboard do. WebDriver hands its keys to
 * the web view itself, past any popup the engine has opened over the page (the date field's
 * calendar), which a key from the keyboard reaches first.
 * Usage: x_input click <x> <y> | x_input key <keysym> [<keysym> ...]
 * A key given as keysyms joined by "+" (Alt_L+Down) is a chord: pressed in order, released in
 * reverse. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { STEP_US = 50000 };

static void settle(Display* display) {
    XSync(display, False);
    usleep(STEP_US);
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "click") == 0 && argc != 4)) {
        fprintf(stderr, "usage: %s click <x> <y> | %s key <keysym> [<keysym> ...]\n", argv[0],
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "x_input: cannot open the display\n");
        return 1;
    }
    if (strcmp(argv[1], "click") == 0) {
        XTestFakeMotionEvent(display, -1, atoi(argv[2]), atoi(argv[3]), CurrentTime);
        settle(display);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        settle(display);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        settle(display);
    } else {
        for (int i = 2; i < argc; ++i) {
            KeyCode chord[8];
            int held = 0;
            for (char* name = strtok(argv[i], "+"); name != NULL; name = strtok(NULL, "+")) {
                const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
                if (code == 0) {
                    fprintf(stderr, "x_input: no key for %s\n", name);
                    return 1;
                }
                if (held == (int)(sizeof chord / sizeof chord[0])) {
                    fprintf(stderr, "x_input: too many keys in one chord\n");
                    return 1;
                }
                chord[held++] = code;
            }
            if (held == 0) {
                fprintf(stderr, "x_input: no key in \"%s\"\n", argv[i]);
                return 1;
            }
            for (int k = 0; k < held; ++k) {
                XTestFakeKeyEvent(display, chord[k], True, CurrentTime);
                settle(display);
            }
            for (int k = held - 1; k >= 0; --k) {
                XTestFakeKeyEvent(display, chord[k], False, CurrentTime);
                settle(display);
            }
        }
    }
    XCloseDisplay(display);
    return 0;
}
