// orv-xwindow close|destroy TITLE [SECONDS]
//
// Waits until a viewable window whose name starts with TITLE is on the display, then, a
// moment later so that it has drawn frames, either asks it to close with WM_DELETE_WINDOW
// (the message a window manager sends when the user closes a window) or destroys it, as
// any other client of the X server may. Exit code 0 when done, 1 when no such window came
// within SECONDS (10 by default), 2 on a bad command line or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

bool named(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return false;
    bool match = std::strncmp(name, title, std::strlen(title)) == 0;
    XFree(name);
    return match;
}

// The first viewable window under `parent`, depth first, whose name starts with `title`.
Window find(Display* display, Window parent, const char* title) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            named(display, children[i], title))
            found = children[i];
        else found = find(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a window may go while it is looked at

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "destroy") != 0)) {
        std::fprintf(stderr, "usage: orv-xwindow close|destroy TITLE [SECONDS]\n");
        return 2;
    }
    const bool close = std::strcmp(argv[1], "close") == 0;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "orv-xwindow: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Window window = 0;
    while (!(window = find(display, DefaultRootWindow(display), argv[2]))) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "orv-xwindow: no window named \"%s\" came\n", argv[2]);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (close) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    } else {
        XDestroyWindow(display, window);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
