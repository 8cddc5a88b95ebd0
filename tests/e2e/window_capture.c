/* Reads back what the X server shows in a rectangle of the screen, so a suite can check that the
 * window really paints the page (a view that renders nothing leaves one flat colour there).
 * Usage: window_capture <out.png> <x> <y> <width> <height> [<px> <py> ...]
 * Saves the rectangle as PNG, prints "colours N" (distinct colours in it), then the colour of each
 * sample point (relative to the rectangle) as one "rrggbb" line. */
#include <gdk/gdk.h>
#include <stdio.h>
#include <stdlib.h>

static guint32 colour_at(GdkPixbuf* pixbuf, int x, int y) {
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    return (guint32)p[0] << 16 | (guint32)p[1] << 8 | p[2];
}

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 6) % 2 != 0) {
        fprintf(stderr, "usage: %s <out.png> <x> <y> <width> <height> [<px> <py> ...]\n", argv[0]);
        return 2;
    }
    gdk_init(&argc, &argv);
    const int x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    if (shot == NULL) {
        fprintf(stderr, "window_capture: cannot read the rectangle\n");
        return 1;
    }
    GError* error = NULL;
    // The pictures are for people to look at; zlib's fastest level costs a few more bytes.
    if (!gdk_pixbuf_save(shot, argv[1], "png", &error, "compression", "1", NULL)) {
        fprintf(stderr, "window_capture: %s\n", error->message);
        return 1;
    }
    const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
    // One bit for each of the 2^24 colours: counting them takes one pass, not a sort of the pixels.
    guint8* seen = g_new0(guint8, (1u << 24) / 8);
    long distinct = 0;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const guint32 c = colour_at(shot, col, row);
            const guint8 bit = (guint8)(1u << (c & 7));
            distinct += (seen[c >> 3] & bit) == 0;
            seen[c >> 3] |= bit;
        }
    g_free(seen);
    printf("colours %ld\n", distinct);
    for (int i = 6; i + 1 < argc; i += 2) {
        const int px = atoi(argv[i]), py = atoi(argv[i + 1]);
        if (px < 0 || py < 0 || px >= width || py >= height) {
            fprintf(stderr, "window_capture: sample %d,%d lies outside the rectangle\n", px, py);
            return 1;
        }
        printf("%06x\n", colour_at(shot, px, py));
    }
    g_object_unref(shot);
    return 0;
}
