// MessageBoxA. Where a display exists the box is a modal dialog with the buttons and icon
// of its type; where none does, or while the journal records for a test, the box is one
// line "caption: text" on standard error and is answered at once with its default button,
// so that nothing can wait on a dialog that nobody sees.
#include "internal.h"

#include <journal.h>

#include <cstdio>
#include <vector>

namespace win32 {

namespace {

std::vector<int> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

}  // namespace

// The button that Enter presses: the first unless MB_DEFBUTTON2 or 3 names another.
int default_button(UINT type) {
    std::vector<int> buttons = buttons_of(type);
    size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0];
}

std::vector<int> message_box_buttons(UINT type) { return buttons_of(type); }

}  // namespace win32

using namespace win32;

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    journal::Call call("MessageBoxA");
    call.obj(owner).str(text).str(caption).arg(type);
    HRESULT fault;
    if (journal::inject("MessageBoxA", &fault)) {
        set_last_error(error_from_fault(fault));
        return static_cast<int>(call.ret_value(0));
    }
    if (owner && !find_window(owner) && owner != desktop_window()) {
        set_last_error(ERROR_INVALID_WINDOW_HANDLE);
        return static_cast<int>(call.ret_value(0));
    }
    const char* shown_text = text ? text : "";
    const char* shown_caption = caption ? caption : "Error";  // Windows' caption when none is given
    int answer = default_button(type);
    bool shown = false;
    if (!journal::recording() && has_display()) {
        Window* w = find_window(owner);
        shown = back::show_message_box(w ? w->sdl : nullptr, shown_text, shown_caption, type, &answer);
    }
    if (!shown) std::fprintf(stderr, "%s: %s\n", shown_caption, shown_text);
    return static_cast<int>(call.ret_value(answer));
}
