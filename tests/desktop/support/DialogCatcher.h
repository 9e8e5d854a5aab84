#ifndef ORVEX_TESTS_DIALOGCATCHER_H
#define ORVEX_TESTS_DIALOGCATCHER_H

#include <map>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/thread.h>

// While alive, every modal dialog is answered at once with a chosen button
// instead of being shown; its caption, message, thread and whether it shows
// an icon (a picture among its controls) are kept. With `shown`, each dialog
// is shown instead and answered from within its own modal loop, once its
// controls stand as the user sees them (a message box makes them only then).
class DialogCatcher : public wxModalDialogHook {
public:
    struct Seen {
        std::string title, message;
        bool onMainThread;
        bool icon = false;
    };
    std::vector<Seen> seen;
    int answer = wxID_OK;
    bool shown = false;
    DialogCatcher() { Register(); }
    ~DialogCatcher() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        // A message box shown goes through the hook twice (its own and the
        // dialog's): it is seen once.
        if (entered_[dialog]++ > 0) return wxID_NONE;
        Seen s{dialog->GetTitle().ToStdString(), std::string(), wxThread::IsMain()};
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            s.title = box->GetTitle().ToStdString();
            s.message = box->GetMessage().ToStdString();
        }
        s.icon = ShowsPicture(dialog);
        seen.push_back(s);
        if (!shown) {
            entered_.erase(dialog);
            return answer;
        }
        const size_t index = seen.size() - 1;
        const int code = answer;
        dialog->CallAfter([this, dialog, index, code] {
            seen[index].icon = ShowsPicture(dialog);
            dialog->EndModal(code);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        auto it = entered_.find(dialog);
        if (it != entered_.end() && --it->second <= 0) entered_.erase(it);
    }

private:
    std::map<wxDialog*, int> entered_;

    static bool ShowsPicture(const wxWindow* w) {
        for (const wxWindow* child : w->GetChildren()) {
            if (auto* picture = dynamic_cast<const wxStaticBitmap*>(child))
                if (picture->IsShown() && picture->GetBitmap().IsOk() && picture->GetBitmap().GetWidth() > 0)
                    return true;
            if (ShowsPicture(child)) return true;
        }
        return false;
    }
};

#endif
