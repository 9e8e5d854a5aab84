#ifndef ORVEX_TESTS_DIALOGCATCHER_H
#define ORVEX_TESTS_DIALOGCATCHER_H

#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

// While alive, every modal dialog is answered at once with a chosen button
// instead of being shown; its caption, message and thread are kept.
class DialogCatcher : public wxModalDialogHook {
public:
    struct Seen {
        std::string title, message;
        bool onMainThread;
    };
    std::vector<Seen> seen;
    int answer = wxID_OK;
    DialogCatcher() { Register(); }
    ~DialogCatcher() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        Seen s{dialog->GetTitle().ToStdString(), std::string(), wxThread::IsMain()};
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            s.title = box->GetTitle().ToStdString();
            s.message = box->GetMessage().ToStdString();
        }
        seen.push_back(s);
        return answer;
    }
    void Exit(wxDialog*) override {}
};

#endif
