#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include "GLCanvasSupport.h"
#include "GuiTest.h"
#include "OwnCacheFolder.h"

namespace {

bool g_guiAvailable = false;
int g_assertions = 0;

class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // An exception escaping an event handler fails the test instead of ending the run.
    bool OnExceptionInMainLoop() override {
        ADD_FAILURE() << "exception in an event handler";
        return true;
    }
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    g_assertions++;
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

}  // namespace

bool GuiAvailable() { return g_guiAvailable; }

int GuiAssertionCount() { return g_assertions; }

void GuiPump(int rounds) {
    if (!g_guiAvailable) return;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    wxEventLoop temporary;
    if (active == nullptr) wxEventLoopBase::SetActive(&temporary);
    for (int i = 0; i < rounds; i++) {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // A source that is pending can be gone by the time it is dispatched;
        // waiting for the next event could then wait for ever (no timer runs
        // once a run has ended), so each wait is bounded, and so is the
        // number of events taken in one round.
        for (int n = 0; n < 10000 && loop->Pending(); n++)
            if (loop->DispatchTimeout(10) < 0) break;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    if (active == nullptr) wxEventLoopBase::SetActive(nullptr);
}

bool GuiWaitShown(wxWindow* w) {
    GuiPumpUntil([w] { return w->IsShownOnScreen(); });
    GuiPump(3);
    return w->IsShownOnScreen();
}

bool GuiPumpUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return done();
        GuiPump(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

GuiPixels GuiReadBackBuffer(int width, int height) {
    GuiPixels p;
    p.width = width;
    p.height = height;
    p.rgb.assign((size_t)width * height * 3, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

bool GuiSavePpm(const GuiPixels& px, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6 %d %d 255\n", px.width, px.height);
    for (int y = 0; y < px.height; y++) std::fwrite(px.AtView(0, y), 1, 3 * (size_t)px.width, f);
    return std::fclose(f) == 0;
}

int GuiRedInk(const GuiPixels& px, const wxRect& r) {
    int n = 0;
    for (int y = std::max(0, r.y); y < r.y + r.height && y < px.height; y++)
        for (int x = std::max(0, r.x); x < r.x + r.width && x < px.width; x++) {
            const unsigned char* p = &px.rgb[3 * ((size_t)y * px.width + x)];
            n += p[0] > 120 && p[1] < 90 && p[2] < 90;
        }
    return n;
}

bool GuiSaveWindowPicture(wxWindow* w, const std::string& path) {
    w->Raise();
    w->Refresh();
    w->Update();
    // The toolkit paints on its own frame clock: a few rounds let it catch up.
    for (int i = 0; i < 10; i++) {
        GuiPump();
        wxMilliSleep(30);
    }
    const wxRect r = w->GetScreenRect();
    if (r.width <= 0 || r.height <= 0) return false;
    wxBitmap picture(r.width, r.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    return picture.ConvertToImage().SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

void GuiTest::SetUp() {
    if (!g_guiAvailable) GTEST_SKIP() << "no X display";
}

void GuiTest::TearDown() {
    if (frame != nullptr) {
        frame->Destroy();
        frame = nullptr;
        GuiPump(2);
    }
}

wxFrame* GuiTest::MakeFrame(int w, int h) {
    frame = new wxFrame(nullptr, wxID_ANY, wxT("test"), wxDefaultPosition, wxDefaultSize);
    frame->SetClientSize(w, h);
    return frame;
}

int main(int argc, char** argv) {
    // Line by line, so that a test that ends abnormally shows its last lines.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does to register them) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    wxSetAssertHandler(AssertToFailure);
    wxApp::SetInstance(new GuiTestApp);
    if (wxEntryStart(argc, argv) && wxTheApp->CallOnInit()) {
        g_guiAvailable = true;
        // Messages of wx go to standard error: a log box would wait for a click.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        OrvexInitGlut();
    } else {
        std::fprintf(stderr, "No X display: the window tests are skipped.\n");
    }
    // The cache folder of the tests' own is set once the toolkit has started
    // (its font cache stays the user's).
    ::testing::AddGlobalTestEnvironment(new OwnCacheFolder);
    int rc = RUN_ALL_TESTS();
    if (g_guiAvailable) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return rc;
}
