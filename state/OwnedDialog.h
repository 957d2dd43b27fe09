// A dialog a state owns in a slot (null while closed): its frame, and the messages it hears.
#pragma once

#include <memory>

class CMsg;

// One frame of an owned dialog: Show, and true when it reports itself closed (the caller
// does its extras, then empties the slot).
template <class D> bool StepDialog(std::unique_ptr<D>& dialog) {
    if (!dialog) {
        return false;
    }
    dialog->Show();
    return dialog->IsClosed();
}

// Each open dialog of the list, in its order, reads the message from its start.
template <class... D> void ForwardRewound(CMsg& msg, const std::unique_ptr<D>&... dialogs) {
    const auto hear = [&msg](auto* dialog) {
        if (dialog != nullptr) {
            msg.Clear();
            dialog->OnNetMessage(msg);
        }
    };
    (hear(dialogs.get()), ...);
}
