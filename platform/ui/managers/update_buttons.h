// A browse's update buttons (Insert, Change, Delete, Select) and what carries their requests
// out: the update form, called on the browse's thread with the thread's request value set, or
// an updater in its place (the edit-in-place list); every insert and delete passes the veto
// first. What the browse was called for decides which buttons show: select shows Select, view
// hides the three others.
#pragma once

#include <functional>

#include "platform/ui/window.h"

namespace ui {

class UpdateButtons {
public:
    explicit UpdateButtons(Window& window) : window_(window) {}

    // The buttons (0 for one the window does not have).
    void set(const ControlKey& insert, const ControlKey& change, const ControlKey& remove, const ControlKey& select);
    void setForm(std::function<void()> form) { form_ = std::move(form); }
    void setUpdater(std::function<int(int)> updater) { updater_ = std::move(updater); }
    void setVeto(std::function<bool(int)> veto) { veto_ = std::move(veto); }
    void setRequest(int request) { request_ = request; }

    // What the browse was called for, and the modes it gives.
    int request() const { return request_; }
    bool viewing() const;
    bool selecting() const;

    // The control numbers (0: none).
    int insert() const { return insert_; }
    int change() const { return change_; }
    int remove() const { return remove_; }
    int select() const { return select_; }

    // The buttons the mode shows (when the browse opens) ...
    void showForMode();
    // ... and those that act on a row, enabled while the page has one.
    void enableForRows(bool any);
    // The request of an accepted button; 0 when `control` is none of them.
    int requestOf(int control) const;

    // Whether anything carries requests out (a form or an updater).
    bool canUpdate() const { return form_ || updater_; }
    // Whether the veto lets `request` go on (inserts and deletes only pass it).
    bool allows(int request) const;
    // Carries `request` out through the updater or the form; returns the response.
    int carryOut(int request);

private:
    Window& window_;
    int insert_ = 0, change_ = 0, remove_ = 0, select_ = 0;
    std::function<void()> form_;
    std::function<int(int)> updater_;
    std::function<bool(int)> veto_;
    int request_ = 0;
};

}  // namespace ui
