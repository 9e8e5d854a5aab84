// The main window on small screens: every control of every page can be
// brought into view, the 3-D view opens with the whole room in it, and
// what it draws (names, the active plane) can be seen.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/grid.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include "GLPane.h"
#include "GLPlot2D.h"
#include "MainWindowTest.h"
#include "ViewMath.h"
#include "ViewPixels.h"

namespace {

// A closed box of plaster, length x width x height metres, with a source and
// a receiver inside.
std::string BoxRoom(double l, double w, double h) {
    auto n = [](double v) { return std::to_string(v); };
    auto face = [&](double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz,
                    double dx, double dy, double dz) {
        return "4 " + n(ax) + " " + n(ay) + " " + n(az) + " " + n(bx) + " " + n(by) + " " + n(bz) + " " + n(cx) +
               " " + n(cy) + " " + n(cz) + " " + n(dx) + " " + n(dy) + " " + n(dz) + " WALLS\n";
    };
    return "<ENVIRONMENT>\nTEMPERATURE = 20.0\nPRESSURE = 1.0\nHUMIDITY = 50\n</ENVIRONMENT>\n"
           "<SIMULATION>\nMAX_TIME = 0.2\nSTOP_DECAY = -60\nSAMPLE_RATE = 44100\nMAX_RAYTRAC_REF = -1\n"
           "SAVE_LATE_RAYS = 0\nDIFFUSE_PROCESSING = 0\nSAVE_DIFFUSE_RAYS = 0\nARTIFICIAL_TAIL = 0\n"
           "AURALIZATION = 0\nCLUSTER_ORDER = -1\n</SIMULATION>\n"
           "<MATERIALS>\nPLASTER 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.30 0.10\n</MATERIALS>\n"
           "<LAYERS::PLANE>\nWALLS PLASTER 255 255 255\n</LAYERS::PLANE>\n<PLANES>\n" +
           face(0, 0, 0, l, 0, 0, l, w, 0, 0, w, 0) + face(0, 0, h, 0, w, h, l, w, h, l, 0, h) +
           face(0, 0, 0, 0, 0, h, l, 0, h, l, 0, 0) + face(0, w, 0, l, w, 0, l, w, h, 0, w, h) +
           face(0, 0, 0, 0, w, 0, 0, w, h, 0, 0, h) + face(l, 0, 0, l, 0, h, l, w, h, l, w, 0) +
           "</PLANES>\n<LAYERS::SOURCE>\nSPEAKER OMNI 0 0 0 0 0 0 0 0 0\n</LAYERS::SOURCE>\n<SOURCES>\n" +
           n(l / 4) + " " + n(w / 4) + " " + n(h / 2) + " 100 0 0 0 SPEAKER NONE\n</SOURCES>\n" +
           "<LAYERS::RECEIVER>\nLISTENER OMNI\n</LAYERS::RECEIVER>\n<RECEIVERS>\n" + n(3 * l / 4) + " " +
           n(3 * w / 4) + " " + n(h / 2) + " 0.3 0 LISTENER\n</RECEIVERS>\n";
}

class WindowLayout : public MainWindowTest {
protected:
    void Resize(const wxSize& size) {
        ResizeTo(size);
        GuiPumpUntil([&] { return win->GetSize() == size; });
        ASSERT_EQ(win->GetSize(), size);
    }
    // Every control and table below w, not looking inside tables (they
    // scroll their cells); boxes and lines only frame them.
    static void Controls(wxWindow* w, std::vector<wxWindow*>& out) {
        for (wxWindow* child : w->GetChildren()) {
            if (dynamic_cast<wxStaticLine*>(child) != nullptr) continue;
            if (!child->IsShown() || dynamic_cast<wxStaticBox*>(child) != nullptr) {
                if (child->IsShown()) Controls(child, out);
                continue;
            }
            // The canvases fill their page (their sizes are checked elsewhere).
            if (dynamic_cast<wxControl*>(child) != nullptr || dynamic_cast<wxGrid*>(child) != nullptr)
                out.push_back(child);
            if (dynamic_cast<wxGrid*>(child) == nullptr) Controls(child, out);
        }
    }
    // The part of the window in which w can be seen: the frame's client
    // area as far as each of w's parents shows it.
    wxRect VisibleArea(wxWindow* w) const {
        wxRect area(win->ClientToScreen(wxPoint(0, 0)), win->GetClientSize());
        for (wxWindow* p = w->GetParent(); p != nullptr && p != win; p = p->GetParent())
            area = area.Intersect(wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()));
        return area;
    }
    // w is on screen, and inside what its parents show of the window.
    bool InView(wxWindow* w) const { return w->IsShownOnScreen() && VisibleArea(w).Contains(w->GetScreenRect()); }
    // Pumps events until every one of ws is in view (at most 10 s).
    bool WaitInView(std::initializer_list<wxWindow*> ws) const {
        return GuiPumpUntil([&] { return std::all_of(ws.begin(), ws.end(), [&](wxWindow* w) { return InView(w); }); });
    }
    // The scrolled part of a page that holds w, if any.
    static wxScrolledWindow* ScrolledParent(wxWindow* w) {
        for (wxWindow* p = w->GetParent(); p != nullptr; p = p->GetParent())
            if (auto* s = dynamic_cast<wxScrolledWindow*>(p)) return s;
        return nullptr;
    }
};

class SmallScreens : public WindowLayout, public ::testing::WithParamInterface<wxSize> {};

// Each control, brought into view by scrolling the part of its page that
// holds it, lies inside what the page shows of the window (a table shows at
// least its first cells).
TEST_P(SmallScreens, EveryControlOfEveryPageCanBeBroughtIntoView) {
    win->LoadRoom(dir.File("hall.txt", BoxRoom(32, 20, 12)).c_str());
    Resize(GetParam());
    for (wxNotebook* book : {win->Notebook1, win->Notebook2}) {
        for (size_t p = 0; p < book->GetPageCount(); p++) {
            book->SetSelection(p);
            wxWindow* page = book->GetPage(p);
            GuiPumpUntil([&] { return page->IsShownOnScreen(); });
            std::vector<wxWindow*> controls;
            Controls(page, controls);
            ASSERT_FALSE(controls.empty());
            for (wxWindow* w : controls) {
                wxScrolledWindow* scrolled = ScrolledParent(w);
                if (scrolled != nullptr) {
                    // Scroll so that the control's top left corner comes first.
                    int ux = 1, uy = 1, vx = 0, vy = 0;
                    scrolled->GetScrollPixelsPerUnit(&ux, &uy);
                    scrolled->GetViewStart(&vx, &vy);
                    const wxPoint at = w->GetScreenPosition() - scrolled->GetScreenPosition();
                    scrolled->Scroll(ux > 0 ? (at.x + vx * ux) / ux : 0, uy > 0 ? (at.y + vy * uy) / uy : 0);
                }
                // Of a table, its first cells.
                auto shown = [&] {
                    wxRect r = w->GetScreenRect();
                    if (dynamic_cast<wxGrid*>(w) != nullptr)
                        r.SetSize(wxSize(std::min(r.width, 100), std::min(r.height, 60)));
                    return r;
                };
                GuiPumpUntil([&] { return VisibleArea(w).Contains(shown()); });
                // Not squeezed away by its neighbours either.
                EXPECT_GE(w->GetSize().x, 8) << book->GetPageText(p) << ": " << w->GetName() << " \"" << w->GetLabel() << "\"";
                EXPECT_GE(w->GetSize().y, 8) << book->GetPageText(p) << ": " << w->GetName() << " \"" << w->GetLabel() << "\"";
                const wxRect area = VisibleArea(w);
                const wxRect r = shown();
                EXPECT_TRUE(area.Contains(r)) << book->GetPageText(p) << ": " << w->GetClassInfo()->GetClassName()
                                              << " " << w->GetName() << " \"" << w->GetLabel() << "\" at " << r.x
                                              << "," << r.y << " " << r.width << "x" << r.height << " outside "
                                              << area.x << "," << area.y << " " << area.width << "x" << area.height;
            }
            for (wxWindow* w : controls)
                if (wxScrolledWindow* scrolled = ScrolledParent(w)) scrolled->Scroll(0, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Laptops, SmallScreens, ::testing::Values(wxSize(1024, 700), wxSize(1366, 768)),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             return wxString::Format("W%dxH%d", info.param.x, info.param.y).ToStdString();
                         });

// The report pane under the pages, open with a report of several lines,
// unfolded and folded by its button: Start, Stop and the gauge stay in view
// on the Simulation page without scrolling, the pane's text is in view, and
// the plots and the 3-D view above it keep a useful height (at 1024 x 700,
// at 1380 x 1000 and at the window's least size).
class ReportPaneOpen : public WindowLayout, public ::testing::WithParamInterface<wxSize> {};

TEST_P(ReportPaneOpen, RunControlsStayInViewAndThePlotsKeepTheirHeight) {
    ASSERT_TRUE(win->LoadRoom(dir.File("box.txt", BoxRoom(4, 4, 3)).c_str()));
    const wxSize size = GetParam() == wxDefaultSize ? win->GetMinSize() : GetParam();
    Resize(size);
    win->ShowReport(wxT("Simulation finished, with remarks:\n12 of 20252 rays (0.1 %) left the room: the room is "
                        "not closed.\nThe volume from polygons cannot be trusted.\nA fourth line.\nA fifth line."));
    // The height the plots and the view keep: 250 pixels on a screen of 700
    // rows or more, 180 at the least size.
    const int useful = size.y >= 700 ? 250 : 180;
    for (bool fold : {false, true}) {
        const std::string what = wxString::Format("%dx%d %s", size.x, size.y, fold ? "folded" : "unfolded").ToStdString();
        if (win->ReportFolded != fold) {
            wxCommandEvent press(wxEVT_BUTTON, win->BtnFoldReport->GetId());
            press.SetEventObject(win->BtnFoldReport);
            win->BtnFoldReport->GetEventHandler()->ProcessEvent(press);
        }
        ASSERT_EQ(win->ReportFolded, fold) << what;
        EXPECT_EQ(win->BtnFoldReport->GetLabel(), fold ? wxT("Show more") : wxT("Show less")) << what;
        ASSERT_TRUE(win->ReportPane->IsShown()) << what;
        // Unfolded, the report's text shows several lines; folded, one line
        // that begins with the report's first.
        wxWindow* text = fold ? static_cast<wxWindow*>(win->ReportSummary) : win->ReportText;
        WaitInView({text, win->BtnFoldReport, win->BtnCloseReport});
        EXPECT_EQ(win->ReportText->IsShown(), !fold) << what;
        EXPECT_EQ(win->ReportSummary->IsShown(), fold) << what;
        for (wxWindow* w : {text, static_cast<wxWindow*>(win->BtnFoldReport),
                            static_cast<wxWindow*>(win->BtnCloseReport)}) {
            EXPECT_TRUE(w->IsShownOnScreen()) << what << " " << w->GetName();
            EXPECT_TRUE(VisibleArea(w).Contains(w->GetScreenRect())) << what << " " << w->GetName();
            EXPECT_GE(w->GetSize().x, 60) << what << " " << w->GetName();
        }
        const int lineHeight = win->ReportText->GetCharHeight();
        if (fold) {
            // One blank after the heading, two between the other lines.
            EXPECT_TRUE(win->ReportSummary->GetLabel().StartsWith(
                wxT("Simulation finished, with remarks: 12 of 20252 rays (0.1 %) left the room: the room is not "
                    "closed.  The volume from polygons cannot be trusted.  A fourth line.")))
                << what << " " << win->ReportSummary->GetLabel();
            EXPECT_LT(win->ReportPane->GetSize().y, 3 * lineHeight + 20) << what;
        } else {
            EXPECT_GE(win->ReportText->GetSize().y, 4 * lineHeight) << what;
        }

        win->Notebook1->SetSelection(0);
        WaitInView({win->Button1, win->BtnStop, win->progress});
        for (wxWindow* w : {static_cast<wxWindow*>(win->Button1), static_cast<wxWindow*>(win->BtnStop),
                            static_cast<wxWindow*>(win->progress)}) {
            EXPECT_TRUE(w->IsShownOnScreen()) << what << " " << w->GetName();
            const wxRect r = w->GetScreenRect();
            EXPECT_TRUE(VisibleArea(w).Contains(r)) << what << " " << w->GetName() << " at " << r.y << ", "
                                                   << r.height << " high";
            EXPECT_GE(r.width, 100) << what << " " << w->GetName();
            EXPECT_GE(r.height, 15) << what << " " << w->GetName();
        }
        const int pages[] = {0, 1, 2};
        wxWindow* canvases[] = {win->MyGLCanvas, win->My2DPlot, win->PlotParam};
        for (int p : pages) {
            win->Notebook2->SetSelection(p);
            wxWindow* c = canvases[p];
            // What the canvas draws on.
            auto drawnArea = [c] { return wxRect(c->ClientToScreen(wxPoint(0, 0)), c->GetClientSize()); };
            GuiPumpUntil([&] {
                return c->IsShownOnScreen() && VisibleArea(c).Contains(drawnArea()) && drawnArea().height >= useful;
            });
            EXPECT_TRUE(c->IsShownOnScreen()) << what;
            const wxRect drawn = drawnArea();
            EXPECT_TRUE(VisibleArea(c).Contains(drawn)) << what << " " << c->GetName();
            EXPECT_GE(drawn.height, useful) << what << " " << c->GetName();
        }
    }
    // The next report finds the pane folded, and its line tells the new text.
    win->ShowReport(wxT("Another report."));
    GuiPumpUntil([&] {
        return win->ReportFolded && win->ReportSummary->IsShownOnScreen() &&
               win->ReportSummary->GetLabel() == wxT("Another report.");
    });
    EXPECT_TRUE(win->ReportFolded);
    EXPECT_TRUE(win->ReportSummary->IsShownOnScreen());
    EXPECT_EQ(win->ReportSummary->GetLabel(), wxT("Another report."));
}

INSTANTIATE_TEST_SUITE_P(Screens, ReportPaneOpen,
                         ::testing::Values(wxSize(1024, 700), wxSize(1380, 1000), wxDefaultSize),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             if (info.param == wxDefaultSize) return std::string("LeastSize");
                             return wxString::Format("W%dxH%d", info.param.x, info.param.y).ToStdString();
                         });

// The Simulation page at 1024 x 700, saved as a picture in the build folder.
TEST_F(WindowLayout, SimulationPagePictureAt1024x700) {
    win->LoadRoom(dir.File("box.txt", BoxRoom(4, 4, 3)).c_str());
    Resize(wxSize(1024, 700));
    win->Notebook1->SetSelection(0);
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/simulation_page_1024x700.png"));
}

// Where each corner of the room lands in the view as it opens: every plane
// vertex in front of the eye and inside the field of view, and the room not
// lost in the middle of it.
class OpeningView : public WindowLayout, public ::testing::WithParamInterface<double> {};

TEST_P(OpeningView, TheWholeRoomIsInView) {
    const double l = GetParam();
    Resize(wxSize(1024, 700));
    win->Notebook2->SetSelection(0);
    ASSERT_TRUE(win->LoadRoom(dir.File("room.txt", BoxRoom(l, 0.6 * l, 0.2 * l)).c_str()));
    win->MyGLCanvas->Refresh();
    win->MyGLCanvas->Update();
    // What the canvas draws on, in view.
    GuiPumpUntil([&] {
        wxWindow* c = win->MyGLCanvas;
        return c->IsShownOnScreen() &&
               VisibleArea(c).Contains(wxRect(c->ClientToScreen(wxPoint(0, 0)), c->GetClientSize()));
    });
    const ViewControl& v = win->MyGLCanvas->view;
    const wxSize size = win->MyGLCanvas->GetClientSize();
    ViewBox box;
    TRoom& room = *win->sala;
    for (unsigned p = 0; p < room.NumPlanes; p++)
        for (unsigned k = 0; k < room.plane[p]->NumVert; k++) box.Add(room.plane[p]->GetVertex(k));
    box.Add(room.source[0]->Position);
    box.Add(room.receiver[0]->Position);
    const TPoint3D target = box.Center();
    const ViewCamera cam = ViewComputeCamera(target, v.d, v.alpha, v.beta, v.fov, v.g, v.e, size.x, size.y);
    const TVector forward = Normal(TVector(target - cam.viewpt));
    const TVector side = Normal(forward / cam.up);
    const TVector up = side / forward;
    const double ty = std::tan(cam.fovyDeg * M_PI / 360.0), tx = ty * cam.aspect;
    double maxX = 0.0, maxY = 0.0;
    for (unsigned p = 0; p < room.NumPlanes; p++)
        for (unsigned k = 0; k < room.plane[p]->NumVert; k++) {
            const TVector to(room.plane[p]->GetVertex(k) - cam.viewpt);
            const double z = to * forward;
            ASSERT_GT(z, cam.zNear) << l << " m: a corner behind the near plane";
            ASSERT_LT(z, cam.zFar) << l << " m: a corner beyond the far plane";
            maxX = std::max(maxX, std::fabs(to * side) / z / tx);
            maxY = std::max(maxY, std::fabs(to * up) / z / ty);
        }
    // 1 is the edge of the view.
    EXPECT_LE(maxX, 1.0) << l << " m";
    EXPECT_LE(maxY, 1.0) << l << " m";
    EXPECT_GE(std::max(maxX, maxY), 0.5) << l << " m: the room is small in the middle of the view";
}

INSTANTIATE_TEST_SUITE_P(RoomSizes, OpeningView, ::testing::Values(3.0, 15.0, 32.0, 100.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "L" + std::to_string((int)info.param) + "m";
                         });

// The focus that a click gives a table leaves the page where it is, so that
// the second click of a double-click, and the editor it opens, hit the cell
// that was under the pointer at the first (Geometry and Receivers pages, on
// the full screen, at 1380 x 1000 and at 1024 x 700, with the page scrolled
// to either side).
class TableClicks : public WindowLayout, public ::testing::WithParamInterface<wxSize> {
protected:
    // Pumps events until the page is laid out: its size, the size it
    // scrolls over, the part it shows and where its cells stand held still
    // for a while (the toolkit gives a page its size, and with it its
    // scroll bars and how far it can scroll, in its own time; a fixed
    // number of rounds can come before that on a busy machine, and the
    // page then moves after the click). At most 10 s.
    static bool WaitLaidOut(wxScrolledWindow* page, wxGrid* grid) {
        auto state = [page, grid] {
            int vx = 0, vy = 0, gx = 0, gy = 0;
            page->GetViewStart(&vx, &vy);
            grid->GetViewStart(&gx, &gy);
            const wxPoint cells = grid->GetGridWindow()->GetScreenPosition();
            return std::vector<int>{page->GetSize().x,       page->GetSize().y,       page->GetClientSize().x,
                                    page->GetClientSize().y, page->GetVirtualSize().x, page->GetVirtualSize().y,
                                    vx,                      vy,                      gx,
                                    gy,                      cells.x,                 cells.y};
        };
        std::vector<int> last = state();
        auto since = std::chrono::steady_clock::now();
        return GuiPumpUntil([&] {
            const std::vector<int> now = state();
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(250);
        });
    }
};

TEST_P(TableClicks, AClickInATableLeavesThePageWhereItIs) {
    const std::string hall = TestTempDir::Read(ORVEX_SOURCE_DIR "/examples/hall/hall.txt");
    ASSERT_TRUE(win->LoadRoom(dir.File("hall.txt", hall).c_str()));
    if (GetParam() != wxDefaultSize) Resize(GetParam());
    struct Case {
        int page;
        wxGrid* grid;
        int col;
    } cases[] = {{1, win->MaterialGrid, 1}, {1, win->MaterialGrid, 9}, {3, win->ReceiverGrid, 0},
                 {3, win->ReceiverGrid, 4}};
    for (const Case& c : cases) {
        for (bool scrolledRight : {false, true}) {
            win->Notebook1->SetSelection(c.page);
            GuiPump(2);
            auto* page = dynamic_cast<wxScrolledWindow*>(win->Notebook1->GetPage(c.page));
            ASSERT_NE(page, nullptr);
            // Scrolled as far as the page laid out goes.
            EXPECT_TRUE(WaitLaidOut(page, c.grid)) << c.grid->GetName() << " " << c.col << " " << scrolledRight;
            page->Scroll(scrolledRight ? 1000 : 0, 0);
            wxWindow* cells = c.grid->GetGridWindow();
            c.grid->MakeCellVisible(0, c.col);
            GuiPump(2);
            EXPECT_TRUE(WaitLaidOut(page, c.grid)) << c.grid->GetName() << " " << c.col << " " << scrolledRight;
            const wxRect cell = c.grid->CellToRect(0, c.col);
            const wxPoint at = cells->ClientToScreen(c.grid->CalcScrolledPosition(cell.GetPosition()) +
                                                     wxPoint(cell.width / 2, cell.height / 2));
            int vx0 = 0, vy0 = 0, vx = 0, vy = 0;
            page->GetViewStart(&vx0, &vy0);
            // What the toolkit tells the page when a click gives the cells the focus.
            wxChildFocusEvent focus(cells);
            cells->GetEventHandler()->ProcessEvent(focus);
            GuiPump(2);
            page->GetViewStart(&vx, &vy);
            EXPECT_EQ(vx, vx0) << c.grid->GetName() << " " << c.col << " " << scrolledRight;
            EXPECT_EQ(vy, vy0) << c.grid->GetName() << " " << c.col << " " << scrolledRight;
            const wxPoint local = c.grid->CalcUnscrolledPosition(cells->ScreenToClient(at));
            EXPECT_EQ(c.grid->XToCol(local.x), c.col) << c.grid->GetName() << " " << scrolledRight;
            EXPECT_EQ(c.grid->YToRow(local.y), 0) << c.grid->GetName() << " " << scrolledRight;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TableClicks, ::testing::Values(wxDefaultSize, wxSize(1380, 1000), wxSize(1024, 700)),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             if (info.param == wxDefaultSize) return std::string("FullScreen");
                             return wxString::Format("W%dxH%d", info.param.x, info.param.y).ToStdString();
                         });

// However a window manager restores the window from its maximised state, it
// keeps a size that shows both notebooks and the Start button, and fits a
// 1024 x 700 screen.
TEST_F(WindowLayout, TheWindowKeepsASensibleSizeWhenRestored) {
    const wxSize least = win->GetMinSize();
    EXPECT_GE(least.x, 640);
    EXPECT_GE(least.y, 480);
    EXPECT_LE(least.x, 1024);
    EXPECT_LE(least.y, 700);
    win->Maximize(false);
    win->SetSize(146, 25);  // what the restore gave: the menu bar alone
    GuiPumpUntil([&] { return win->GetSize().x >= least.x && win->GetSize().y >= least.y; });
    EXPECT_GE(win->GetSize().x, least.x);
    EXPECT_GE(win->GetSize().y, least.y);
    win->SetSize(least);
    GuiPump(3);
    win->Layout();
    win->Notebook1->SetSelection(0);
    // The Start button in view without scrolling.
    auto client = [&] { return wxRect(win->ClientToScreen(wxPoint(0, 0)), win->GetClientSize()); };
    GuiPumpUntil([&] {
        for (wxWindow* w : {static_cast<wxWindow*>(win->Notebook1), static_cast<wxWindow*>(win->Notebook2),
                            static_cast<wxWindow*>(win->Button1)})
            if (!InView(w) || !client().Contains(w->GetScreenRect())) return false;
        return true;
    });
    for (wxWindow* w : {static_cast<wxWindow*>(win->Notebook1), static_cast<wxWindow*>(win->Notebook2),
                        static_cast<wxWindow*>(win->Button1)}) {
        EXPECT_TRUE(w->IsShownOnScreen()) << w->GetName();
        EXPECT_TRUE(client().Contains(w->GetScreenRect())) << w->GetName();
        EXPECT_TRUE(VisibleArea(w).Contains(w->GetScreenRect())) << w->GetName();
        EXPECT_GE(w->GetSize().x, 100) << w->GetName();
    }
}

// The hall of the examples as its 3-D view opens, saved as a picture in the
// build folder.
TEST_F(WindowLayout, HallViewPictureOnOpening) {
    const std::string hall = TestTempDir::Read(ORVEX_SOURCE_DIR "/examples/hall/hall.txt");
    ASSERT_FALSE(hall.empty());
    Resize(wxSize(1024, 700));
    win->Notebook2->SetSelection(0);
    ASSERT_TRUE(win->LoadRoom(dir.File("hall.txt", hall).c_str()));
    EXPECT_NEAR(win->MyGLCanvas->view.d, ViewRoomDistance(win->sala->GetMaxRoomLength()), 1e-9);
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/hall_view_on_opening.png"));
}


// The 3-D view of the main window at 1024 x 700, switched as the user does
// it, read back from the frame it renders.
class ViewAt1024x700 : public WindowLayout {
protected:
    void Open(const std::string& project) {
        Resize(wxSize(1024, 700));
        win->Notebook2->SetSelection(0);
        ASSERT_TRUE(win->LoadRoom(project.c_str()));
        canvas = win->MyGLCanvas;
        auto drawn = [&] { return wxRect(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize()); };
        GuiPumpUntil([&] { return canvas->IsShownOnScreen() && VisibleArea(canvas).Contains(drawn()); });
        ASSERT_TRUE(canvas->IsShownOnScreen());
        ASSERT_TRUE(VisibleArea(canvas).Contains(drawn()));
    }
    void Tick(wxCheckBox* box, bool on) {
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(on ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(e);
    }
    void Press(wxButton* button) {
        wxCommandEvent e(wxEVT_BUTTON, button->GetId());
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
    }
    void ChoosePlane(int id) {
        win->SpinPlaneId->SetValue(id);
        wxSpinEvent e(wxEVT_SPINCTRL, win->SpinPlaneId->GetId());
        e.SetEventObject(win->SpinPlaneId);
        e.SetPosition(id);
        win->SpinPlaneId->GetEventHandler()->ProcessEvent(e);
    }
    GuiPixels Frame() {
        EXPECT_TRUE(canvas->RenderFrame());
        const wxSize s = canvas->GetClientSize();
        return GuiReadBackBuffer(s.x, s.y);
    }
    wxPoint Pixel(const TPoint3D& p) const { return ViewPixelOf(p.x, p.y, p.z, canvas->GetClientSize().y); }
    void ExpectNamesReadable(const GuiPixels& px, const std::string& what) {
        ::ExpectNamesReadable(px, *canvas, win->sala->NumSources + win->sala->NumReceivers, what);
    }
    GL_Window* canvas = nullptr;
};

// The names of the hall's source and receivers, switched on in the view
// options: the source stands behind the stage reflector and the last
// receiver behind the balcony front, yet every name is drawn over the model.
// In a box room where Add Source and Add Receiver put a source and a
// receiver side by side, their names stand apart.
TEST_F(ViewAt1024x700, NamesAreDrawnOverTheModelAndApart) {
    Open(dir.File("hall.txt", TestTempDir::Read(ORVEX_SOURCE_DIR "/examples/hall/hall.txt")));
    Tick(win->CBView5, true);
    Tick(win->CBView6, true);
    ExpectNamesReadable(Frame(), "hall");
    EXPECT_TRUE(GuiSaveWindowPicture(win, ORVEX_BINARY_DIR "/hall_names_1024x700.png"));

    Open(dir.File("box.txt", BoxRoom(16, 10, 5)));
    Tick(win->CBView5, true);
    Tick(win->CBView6, true);
    Press(win->BtnAddSource);
    Press(win->BtnAddReceiver);
    ASSERT_EQ(win->sala->NumSources, 2u);
    ASSERT_EQ(win->sala->NumReceivers, 2u);
    const TPoint3D s = win->sala->source[1]->Position, r = win->sala->receiver[1]->Position;
    GuiPixels px = Frame();
    // Side by side on the screen: their markers closer than a name is wide.
    const wxPoint a = Pixel(s), b = Pixel(r);
    EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), canvas->drawnLabels[1].width) << a.x << "," << a.y << " " << b.x
                                                                               << "," << b.y;
    ExpectNamesReadable(px, "box");
    // A name switched off is not drawn; the other stays.
    Tick(win->CBView5, false);
    px = Frame();
    ASSERT_EQ(canvas->drawnLabels.size(), 2u);
    EXPECT_EQ(canvas->labels[0].text, "R01");
    EXPECT_TRUE(Readable(px, canvas->drawnLabels[1]));
}

// The active plane of the hall, chosen in the plane browser: the floor and
// the ceiling are tinted where they lie, and under the ceiling the source
// and the receivers, and their names, stay in view.
TEST_F(ViewAt1024x700, TheActivePlaneIsSeenThrough) {
    Open(dir.File("hall.txt", TestTempDir::Read(ORVEX_SOURCE_DIR "/examples/hall/hall.txt")));
    Tick(win->CBView5, true);
    Tick(win->CBView6, true);
    Tick(win->CBView3, true);
    struct Case {
        int plane;
        const char* what;
        float z;
    } cases[] = {{1, "floor", 0.0f}, {2, "ceiling", 12.0f}};
    for (const Case& c : cases) {
        ChoosePlane(c.plane);
        ASSERT_EQ(canvas->view.activeplane, c.plane - 1) << c.what;
        const GuiPixels px = Frame();
        // Near its four corners.
        for (const TPoint3D& p : {TPoint3D(2, 2, c.z), TPoint3D(30, 2, c.z), TPoint3D(30, 18, c.z),
                                  TPoint3D(2, 18, c.z)})
            EXPECT_TRUE(TintedNear(px, Pixel(p))) << c.what << " near " << p.x << "," << p.y;
        for (unsigned k = 0; k < win->sala->NumSources; k++)
            EXPECT_TRUE(Dominant(px, Pixel(win->sala->source[k]->Position), Red)) << c.what;
        for (unsigned k = 0; k < win->sala->NumReceivers; k++)
            EXPECT_TRUE(Dominant(px, Pixel(win->sala->receiver[k]->Position), Green)) << c.what << " R" << k + 1;
        ExpectNamesReadable(px, c.what);
        EXPECT_TRUE(GuiSaveWindowPicture(win, std::string(ORVEX_BINARY_DIR "/hall_active_") + c.what + "_1024x700.png"));
    }
}

}  // namespace
