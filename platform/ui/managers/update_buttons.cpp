/*
 * Maps a browse's four update buttons to control numbers, shows or enables them according to the
 * browse's request and whether rows exist, and turns an accepted control into a request. A request
 * is carried out by the updater when one is set, otherwise by the form with the thread's request
 * value set around the call. set must run first, because every button number is 0 until then.
 */
#include "platform/ui/managers/update_buttons.h"

#include "platform/ui/runtime.h"

namespace ui {

void UpdateButtons::set(const ControlKey& insert, const ControlKey& change, const ControlKey& remove,
                        const ControlKey& select) {
    // A key with neither a number nor a name gives 0, which marks the button as absent.
    auto number = [this](const ControlKey& k) { return k.number || !k.name.empty() ? window_.control(k).number() : 0; };
    insert_ = number(insert);
    change_ = number(change);
    remove_ = number(remove);
    select_ = number(select);
}

bool UpdateButtons::viewing() const { return request_ == request::View; }
bool UpdateButtons::selecting() const { return request_ == request::Select; }

void UpdateButtons::showForMode() {
    for (int b : {insert_, change_, remove_})
        if (b) window_.control(b).hide(viewing());
    if (select_) window_.control(select_).hide(!selecting());
}

void UpdateButtons::enableForRows(bool any) {
    for (int b : {change_, remove_, select_})
        if (b) window_.control(b).enable(any);
}

int UpdateButtons::requestOf(int control) const {
    // Checked first, so control 0 never matches an absent button whose number is also 0.
    if (!control) return 0;
    if (control == insert_) return request::Insert;
    if (control == change_) return request::Change;
    if (control == remove_) return request::Delete;
    if (control == select_) return request::Select;
    return 0;
}

bool UpdateButtons::allows(int request) const {
    // Only inserts and deletes consult the veto; with no veto set, every request is allowed.
    return !((request == request::Insert || request == request::Delete) && veto_ && !veto_(request));
}

int UpdateButtons::carryOut(int request) {
    if (updater_) return updater_(request);
    ThreadValues& tv = threadValues();
    tv.request = request;
    // The response is reset so that a form which sets none returns None; the request is cleared
    // afterwards.
    tv.response = response::None;
    form_();
    const int result = tv.response;
    tv.request = 0;
    return result;
}

}  // namespace ui
