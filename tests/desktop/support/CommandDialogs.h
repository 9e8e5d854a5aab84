#ifndef ORVEX_TESTS_COMMANDDIALOGS_H
#define ORVEX_TESTS_COMMANDDIALOGS_H

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "GuiTest.h"
#include "ImportDialog.h"
#include "RoomDesigner.h"

// Answers the modal dialogs that the menu commands open: a file dialog takes
// the next queued path and OK (Cancel when none is queued), a message box the
// chosen button; the import dialog and the room designer run their own modal
// loop with fill run inside it, and are cancelled when fill leaves them open.
class CommandDialogs : public wxModalDialogHook {
public:
    std::deque<std::string> paths;
    std::vector<std::string> seen;  // file dialog titles, message texts, "import", "designer"
    int answer = wxID_OK;
    std::function<void(wxDialog*)> fill;
    CommandDialogs() { Register(); }
    ~CommandDialogs() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
            seen.push_back(file->GetMessage().ToStdString());
            if (paths.empty()) return wxID_CANCEL;
            file->SetPath(wxString::FromUTF8(paths.front().c_str()));
            paths.pop_front();
            // The toolkit's chooser takes a file to open once it has read
            // the file's folder, in its event loop.
            GuiPumpUntil([file] { return !file->GetPath().empty(); });
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            seen.push_back(box->GetMessage().ToStdString());
            return answer;
        }
        seen.push_back(dynamic_cast<ImportDialog*>(dialog) ? "import"
                       : dynamic_cast<RoomDesigner*>(dialog) ? "designer"
                                                             : dialog->GetTitle().ToStdString());
        if (!fill) return wxID_CANCEL;
        std::function<void(wxDialog*)> action = fill;
        dialog->CallAfter([dialog, action] {
            action(dialog);
            if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;  // the dialog's own modal loop runs
    }
    void Exit(wxDialog*) override {}
};

#endif
