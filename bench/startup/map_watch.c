/* Starts a program and reports, in milliseconds from exec, when its window titled with a given
 * prefix is mapped and when that window first receives pixels. Watching the root window's
 * structure events and the window's damage is exact where polling would be coarse. Closes the
 * window afterwards the way a window manager would, then reaps the program.
 *
 *   map_watch TITLE_PREFIX COMMAND [ARGS...]
 *   prints: map=<ms> paint=<ms> splash=<ms>   (-1 when not seen)
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Qt names its windows before mapping them, so the title is there at MapNotify. */
static int TitleStartsWith(Display* display, Window window, const char* prefix)
{
    char* name = NULL;
    int match = 0;
    if (XFetchName(display, window, &name) && name) {
        match = strncmp(name, prefix, strlen(prefix)) == 0;
        XFree(name);
    }
    return match;
}

/* A window may be gone before we get to watch it; that is no failure of the run. */
static int IgnoreError(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

/* Waits for the next event until the deadline; 0 on timeout or when the program has ended,
 * which is reported with its status. */
static int NextEvent(Display* display, XEvent* event, double deadline, pid_t child, int* ended)
{
    while (!XPending(display)) {
        double left = deadline - NowMs();
        if (left <= 0) return 0;
        int status;
        if (!*ended && waitpid(child, &status, WNOHANG) == child) {
            *ended = 1;
            fprintf(stderr, "map_watch: the program ended before it was seen (status %d)\n", status);
            return 0;
        }
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, left < 100 ? (int)left + 1 : 100);
    }
    XNextEvent(display, event);
    return 1;
}

static int ReapWithin(pid_t child, double ms)
{
    double deadline = NowMs() + ms;
    int status;
    while (NowMs() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) return 1;
        nanosleep(&(struct timespec){0, 5000000}, NULL);
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: map_watch TITLE_PREFIX COMMAND [ARGS...]\n");
        return 2;
    }
    const char* prefix = argv[1];
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "map_watch: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreError);
    int damageEvent = 0, damageError = 0;
    int haveDamage = XDamageQueryExtension(display, &damageEvent, &damageError);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    double start = NowMs();
    pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    double mapped = -1, painted = -1, splash = -1;
    Window window = None;
    double deadline = start + 20000;
    XEvent event;
    int ended = 0;
    while (painted < 0 && NextEvent(display, &event, deadline, child, &ended)) {
        if (event.type == CreateNotify && haveDamage) {
            /* Watched from birth: a damage object made later would first report the whole
             * window, painted or not. */
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (event.type == MapNotify && window == None) {
            Window w = event.xmap.window;
            if (TitleStartsWith(display, w, prefix)) {
                mapped = NowMs() - start;
                window = w;
                if (!haveDamage) break;
                /* A window that never draws must not hold the run up for long. */
                deadline = NowMs() + 5000;
            } else if (splash < 0) {
                splash = NowMs() - start;
            }
        } else if (haveDamage && event.type == damageEvent + XDamageNotify && window != None &&
                   ((XDamageNotifyEvent*)&event)->drawable == window) {
            painted = NowMs() - start;
        }
    }
    printf("map=%.1f paint=%.1f splash=%.1f\n", mapped, painted, splash);
    fflush(stdout);

    if (window != None) {
        XEvent close;
        memset(&close, 0, sizeof close);
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    }
    if (!ended && !ReapWithin(child, 5000)) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
        fprintf(stderr, "map_watch: the program did not close; killed\n");
    }
    XCloseDisplay(display);
    return mapped < 0;
}
