#ifndef ORVEXWXAPP_H
#define ORVEXWXAPP_H

#include <wx/app.h>

// The desktop program's application object: opens the main window with an
// empty, untitled project.
class OrvexwxApp : public wxApp {
public:
    virtual ~OrvexwxApp() {}
    virtual bool OnInit();
};

wxDECLARE_APP(OrvexwxApp);

#endif
