#ifndef ORVEX_TESTS_DIALOGTEST_H
#define ORVEX_TESTS_DIALOGTEST_H

// Driving the desktop dialogs in window tests.

#include <functional>

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

// Sends a button click from control, as a click of the user does.
inline void Click(wxWindow* control) {
    wxCommandEvent ev(wxEVT_BUTTON, control->GetId());
    ev.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(ev);
}

// Selects exactly the items of the given positions.
inline void SelectOnly(wxListCtrl* list, std::initializer_list<long> items) {
    for (long i = 0; i < list->GetItemCount(); i++) list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (long i : items) list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Runs the dialog's modal loop; actions run inside it. When the actions
// leave the dialog open, cancel closes it, so the loop always ends.
inline int RunModal(wxDialog* dlg, std::function<void()> actions, std::function<void()> cancel) {
    dlg->CallAfter([dlg, actions, cancel] {
        actions();
        if (dlg->IsModal()) cancel();
    });
    return dlg->ShowModal();
}

#endif
