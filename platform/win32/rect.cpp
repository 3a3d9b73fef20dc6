// The rectangle helpers. A rectangle's right and bottom edges are exclusive, so it is
// empty when either is not beyond the left or top edge.
#include "internal.h"

#include <journal.h>

namespace {

std::string text_of(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

}  // namespace

extern "C" {

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    journal::Call call("SetRect");
    HRESULT fault;
    bool set = rect && !journal::inject("SetRect", &fault);  // a failed SetRect leaves the rectangle as it was
    if (set) *rect = {left, top, right, bottom};
    if (journal::recording()) call.raw(rect ? text_of(*rect) : "NULL").arg(left).arg(top).arg(right).arg(bottom);
    return static_cast<BOOL>(call.ret_value(set ? TRUE : FALSE));
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
    journal::Call call("SetRectEmpty");
    HRESULT fault;
    bool set = rect && !journal::inject("SetRectEmpty", &fault);
    if (set) *rect = {0, 0, 0, 0};
    if (journal::recording()) call.raw(rect ? text_of(*rect) : "NULL");
    return static_cast<BOOL>(call.ret_value(set ? TRUE : FALSE));
}

BOOL WINAPI IsRectEmpty(const RECT* rect) {
    journal::Call call("IsRectEmpty");
    if (journal::recording()) call.raw(rect ? text_of(*rect) : "NULL");
    bool empty = !rect || rect->right <= rect->left || rect->bottom <= rect->top;
    return static_cast<BOOL>(call.ret_value(empty ? TRUE : FALSE));
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    journal::Call call("OffsetRect");
    HRESULT fault;
    bool moved = rect && !journal::inject("OffsetRect", &fault);
    if (moved) {
        rect->left += dx;
        rect->right += dx;
        rect->top += dy;
        rect->bottom += dy;
    }
    if (journal::recording()) call.raw(rect ? text_of(*rect) : "NULL").arg(dx).arg(dy);
    return static_cast<BOOL>(call.ret_value(moved ? TRUE : FALSE));
}

}  // extern "C"
