#include "OrvexwxApp.h"

#include <clocale>
#include <cstdio>

#include <wx/image.h>

#include "GLCanvasSupport.h"
#include "OrvexwxErrors.h"
#include "OrvexwxMain.h"

wxIMPLEMENT_APP(OrvexwxApp);

bool OrvexwxApp::OnInit() {
    // Numbers are read and written with a point: the toolkit may have set the
    // user's numeric conventions while starting.
    std::setlocale(LC_NUMERIC, "C");
    // The engine's console output is read line by line as it comes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    wxInitAllImageHandlers();
    OrvexInitGlut();
    OrvexInstallErrorBox();
    OrvexwxFrame* frame = new OrvexwxFrame(nullptr, wxID_ANY);
    frame->Show();
    SetTopWindow(frame);
    return true;
}
