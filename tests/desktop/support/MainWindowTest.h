#ifndef ORVEX_TESTS_MAINWINDOWTEST_H
#define ORVEX_TESTS_MAINWINDOWTEST_H

#include "DialogCatcher.h"
#include "GuiTest.h"
#include "OrvexwxMain.h"
#include "TRoom.h"
#include "TestTempDir.h"

// Types text into a cell as the table reports it: the new text stands in the
// cell, the event carries the old one, and a vetoed change puts the old text
// back. True when the change was accepted.
inline bool EditCell(wxGrid* g, int row, int col, const wxString& text) {
    const wxString old = g->GetCellValue(row, col);
    g->SetCellValue(row, col, text);
    wxGridEvent ev(g->GetId(), wxEVT_GRID_CELL_CHANGED, g, row, col);
    ev.SetString(old);
    g->GetEventHandler()->ProcessEvent(ev);
    if (!ev.IsAllowed()) g->SetCellValue(row, col, old);
    return ev.IsAllowed();
}

// Base of the tests of the main window: the window shown on screen, and a
// fresh folder for the test's project files. The window goes at the end of
// the test once any run's worker has ended (a test that closed it sets win
// to nullptr).
class MainWindowTest : public GuiTest {
protected:
    OrvexwxFrame* win = nullptr;
    TestTempDir dir;

    void SetUp() override {
        GuiTest::SetUp();
        if (IsSkipped()) return;
        win = new OrvexwxFrame(nullptr, wxID_ANY);
        win->Show();
        ASSERT_TRUE(GuiWaitShown(win));
    }
    // Gives the window the size of a small screen. Without a window manager
    // the toolkit holds the window at the size it asked for until its size
    // hints say otherwise.
    void ResizeTo(const wxSize& size) {
        win->Maximize(false);
        win->SetMaxSize(size);
        win->SetSize(size);
        for (int i = 0; i < 20; i++) {
            GuiPump(1);
            wxMilliSleep(20);
        }
        win->Layout();
    }
    // Chooses a menu item as the user does: its command event reaches the frame.
    void Choose(const char* menu, const char* item) {
        const int id = win->GetMenuBar()->FindMenuItem(menu, item);
        ASSERT_NE(id, wxNOT_FOUND) << menu << " / " << item;
        wxCommandEvent ev(wxEVT_MENU, id);
        ev.SetEventObject(win);
        win->GetEventHandler()->ProcessEvent(ev);
        GuiPump(2);
    }
    // Types a ray count, which is the project's: a count that changes the
    // sources' is saved at once, as Start would have it saved first.
    void UseRayCount(const wxString& count) {
        win->input_numrays->SetValue(count);
        if (win->ProjectStatus != 2) return;
        DialogCatcher savedBox;
        const std::string file = win->sala->ProjectFolder + "/" + win->sala->ProjectName;
        ASSERT_TRUE(win->SaveRoom(file.c_str()));
    }
    // The record that a finished run of the open project leaves in its
    // folder beside its results.
    void WriteOwnResultsRecord() {
        dir.File("RESULTS-INFO.txt", "RESULTS OF A PROJECT\nPROJECT = " + win->sala->ProjectName + "\nSOURCES = " +
                                         std::to_string(win->sala->NumSources) + " RECEIVERS = " +
                                         std::to_string(win->sala->NumReceivers) + "\n");
    }
    void TearDown() override {
        if (win != nullptr) {
            win->StopAndWaitForWorker();
            win->Destroy();
            GuiPump(2);
        }
        GuiTest::TearDown();
    }
};

#endif
