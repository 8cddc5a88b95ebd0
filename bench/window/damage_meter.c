// Counts what an X screen repaints: damage reports and damaged pixels on the root window over a
// stretch, so a benchmark can say how much a window paints without depending on the machine's load.
// Usage: damage_meter <seconds> [rects]; prints "<reports> <pixels>", and with "rects" first every
// damaged rectangle as "<ms since start> <x>,<y> <w>x<h>", to see what each frame repaints.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    int list_rects = argc > 2 && strcmp(argv[2], "rects") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "damage_meter: cannot open the display\n");
        return 2;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        fprintf(stderr, "damage_meter: the display has no damage extension\n");
        return 2;
    }
    XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XSync(display, False);
    long reports = 0;
    double pixels = 0;
    double start = now_s();
    double end = start + seconds;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == event_base + XDamageNotify) {
                XDamageNotifyEvent* damage = (XDamageNotifyEvent*)&event;
                reports++;
                pixels += (double)damage->area.width * damage->area.height;
                if (list_rects)
                    printf("%.0f %d,%d %dx%d\n", (now_s() - start) * 1000, damage->area.x,
                           damage->area.y, damage->area.width, damage->area.height);
            }
        }
        double left = end - now_s();
        if (left <= 0) break;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, (int)(left * 1000) + 1);
    }
    printf("%ld %.0f\n", reports, pixels);
    XCloseDisplay(display);
    return 0;
}
