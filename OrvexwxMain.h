#ifndef ORVEXWXMAIN_H
#define ORVEXWXMAIN_H

#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/checkbox.h>
#include <wx/button.h>

class TRoom;
class GL_Window;
class GL_Plot2D;
class ImportDialog;
enum class ModelTable;

enum wxbuildinfoformat { short_f = 0, long_f = 1 };
wxString wxbuildinfo(wxbuildinfoformat format);

// An 8-bit text of the engine (names, paths, messages) for display: UTF-8
// when it is valid UTF-8, else Latin-1.
wxString EngineText(const char* text);
inline wxString EngineText(const std::string& text) { return EngineText(text.c_str()); }

// The engine's note on the values that the result tables of a project
// folder write as "-": those that the responses end before (with the
// MAX_TIME that would hold them) and those that no MAX_TIME gives, as the
// room information of the saved results ("SIM-INFO.txt") holds it: its
// lines, none without a note.
std::vector<std::string> ValuesLeftOutNote(const TRoom& room);
// The note in one line for the status bar: its first line and its MAX_TIME
// line, and a word on the values that no MAX_TIME gives; "" without a note.
wxString ValuesLeftOutSummary(const std::vector<std::string>& note);

// The last entry of a receiver type's directivity list: it loads a DAFF file.
extern const wxChar* const kLoadDirectivity;

// Identifiers of the "Quit" and "About" menu items (the toolkit's standard
// exit and about identifiers).
extern const long FILE_QUIT;
extern const long HELP_ABOUT;

// Build date and time shown by the About box.
extern const char* const compilation_date;
extern const char* const compilation_time;

// The main window: the project's room, its tables, the plane browser, the
// setting fields and the run controls on the left; the 3-D view and the two
// plot pages on the right.
class OrvexwxFrame : public wxFrame {
public:
    OrvexwxFrame(wxWindow* parent, wxWindowID id = -1);
    virtual ~OrvexwxFrame();

    // ------------------------------------------------------------ state
    TRoom* sala;
    int ProjectStatus;  // 0 untitled, 1 loaded or saved, 2 changed
    GL_Window* MyGLCanvas;
    GL_Plot2D* My2DPlot;
    GL_Plot2D* PlotParam;
    wxTimer* timer;
    ImportDialog* DXFFrame;
    wxColourDialog* colorDlg;
    bool LinScale;
    bool EnableInterfaceUpdate;

    // ------------------------------------------------------------ frame
    void AdjustTitle();
    // An edit changed what Save would write: the project is changed, and
    // the title says so; the status bar's note on the last edit goes. When
    // the edit changed what the results on display were computed from, they
    // are put aside as out of date (PutAsideChangedResults): what the status
    // bar then says is returned ("" otherwise).
    wxString MarkModified();
    // The results on display go, and the status bar says that they are out
    // of date and put aside, when the room changed since they came on
    // display in a part that they depend on (settings, materials, ...: what
    // makes saved results out of date); a change of nothing they depend on
    // (a colour) leaves them. Returns what the status bar says, or "".
    wxString PutAsideChangedResults();
    // The fingerprint of the room (TRoom::FingerprintText) when the results
    // on display came on display.
    std::string ShownResultsPrint;
    // The fingerprint of the room when an edit put the results on display
    // aside ("" when none are aside): an edit that makes the room so again
    // shows them again as they were (RestoreResultsPutAside).
    std::string AsideResultsPrint;
    // How far the gauge stood for the results put aside: it stands there
    // again when they are shown again.
    int AsideResultsGauge = 0;
    // The saved results put aside by an edit are shown again when the room
    // is again what they were shown for; what the status bar then says is
    // returned ("" otherwise).
    wxString RestoreResultsPutAside();
    // What the report pane says of the results on display (the remarks of
    // their run, that they are out of date); it goes from the pane with them.
    std::vector<wxString> ResultsReport;
    // Adds text to what the report pane says of the results on display.
    void ReportOnResults(const wxString& text);
    // Takes what the pane says of the results on display away.
    void DropResultsReport();
    // Where the Save dialog proposes to save a project that has no file of
    // its own yet (an imported drawing: its folder and name); empty: the
    // project's own folder and name.
    wxString SaveProposalFolder, SaveProposalName;
    // The note of the last table edit in the status bar (a value limited to
    // its range), until the next change.
    wxString EditNotice;
    void OnAbout(wxCommandEvent& event);
    void OnEditorCreated(wxGridEditorCreatedEvent& event);
    void OnBoolCellLClick(wxGridEvent& event);
    void OnBoolEditorClicked(wxMouseEvent& event);
    // Closing the window, from the title bar, Alt+F4 or "Quit".
    void OnClose(wxCloseEvent& event);

    // ------------------------------------------------------------ project commands
    void OnQuit(wxCommandEvent& event);
    void OnNewProject(wxCommandEvent& event);
    void OnOpenFile(wxCommandEvent& event);
    void OnSaveFile(wxCommandEvent& event);
    bool OpenSaveDlg();
    // The project's folder as an absolute path, for the file dialogs.
    wxString ProjectFolderPath() const;
    // False, with the project as it was, when the file was refused.
    bool LoadRoom(const char* file);
    // Open's file once chosen: a file that holds no section of a project is
    // refused with a message. True when the file became the project.
    bool OpenProjectFile(const wxString& path);
    // True when the project file was replaced by the room's new text.
    bool SaveRoom(const char* file);
    void RefreshTables();
    // The six tables show their first row and column (a project that
    // replaces another starts there).
    void ScrollTablesHome();
    void ShowRoomInfo();

    // ------------------------------------------------------------ simulation
    // True while a run started from this window may still use the room.
    bool SimulationActive() const;
    // Interrupts a run and returns once the worker no longer uses the room.
    void StopAndWaitForWorker();
    // The button, fields and boxes as they are between runs.
    void ShowRunEnded();
    // A run the user stopped has ended: its files go and the saved results
    // are shown again.
    void ShowStoppedRun();
    void OnButton1Click(wxCommandEvent& event);
    // "Stop Simulation": interrupts the run; a press that arrives after the
    // run has ended does nothing.
    void OnStopClick(wxCommandEvent& event);
    // Start is enabled for a project with a source and a receiver while no
    // run is on; its tooltip says what is missing.
    void EnableStart();
    // A run started from the button: Running until its worker ends or the
    // button interrupts it; Stopping until the interrupted worker has ended.
    enum RunStates { RunIdle, RunRunning, RunStopping };
    RunStates RunState = RunIdle;
    // Every 1000 ms while a run is followed: progress, then at the end the
    // saving and showing of a completed run's results.
    void OnTimer(wxTimerEvent& event);
    // Brings the responses page to the front and plots the room's results,
    // as computed from the room as it is now (ShownResultsPrint).
    void ShowRunResults();
    // The room information of the run that is on, taken when it started; it
    // is saved with the run's results.
    std::string RunInfo;
    // After a project is loaded: the saved results of the project folder are
    // loaded and plotted unless their record names another project (then
    // the plots are emptied, and the status bar says whose results the
    // folder holds). Results without a whole record are shown as out of
    // date, of unknown origin. Missing or unreadable pair files are named
    // in the status bar and the report pane. What the status bar says
    // follows `before` (a run's outcome).
    void ShowSavedResults(const wxString& before = wxEmptyString);
    // A run that did not bring results (refused, stopped, failed, not
    // saved): its outcome is told, the gauge is cleared and the saved
    // results of the project folder are shown again.
    void ShowOutcomeAndSavedResults(const wxString& outcome);
    // The report pane under the pages: what the window has to tell beyond
    // a line of the status bar (the remarks of a run, saved results that
    // cannot be shown). Shown with text, hidden with ""; with append, text
    // follows what the pane shows.
    void ShowReport(const wxString& text, bool append = false);
    // Folds the report pane to one line that begins its text, or unfolds it
    // to show several lines of it; the pane keeps the state for the next
    // report.
    void FoldReport(bool fold);
    // The status bar says so, after what `before` says, when the saved
    // results carry remarks of the run that computed them (first that they
    // are partial, the run having been stopped; else the first remark), when
    // the project changed since they were computed (and when that was), or
    // when no whole record tells what they were computed from.
    void ShowIfResultsOutOfDate(const wxString& before = wxEmptyString);
    // The remarks that this project's saved results carry from the run that
    // computed them, as their record holds them, whole in the report pane
    // after what it shows.
    void ShowSavedRunRemarks();
    // How a run ended, where the user looks: the status bar (and textinfo).
    void ShowRunOutcome(const wxString& outcome);
    // A line of the status bar (it replaces a setting field's refusal).
    void ShowStatus(const wxString& text);
    // Empties the status bar and the progress gauge of the last run.
    void ForgetLastRun();
    // Import and designer: load or append the hand-over file.
    void OnImportClicked(wxCommandEvent& event);
    void OpenRoomDesigner(wxCommandEvent& event);
    // The modified-project question (Yes/No/Cancel): false when the command
    // that asked is to stop (Cancel, or a save that did not happen).
    bool ConfirmDiscardChanges();

    // ------------------------------------------------------------ settings fields
    // Writes the eight setting fields and the five option boxes into the room
    // and echoes the settings in textinfo. A field without a number at its
    // start leaves its setting as it is and shows it again. False when a field
    // holds a value that the room cannot take, or text that is no number (its
    // setting is left as it is); refusal then tells which field and why.
    bool UpdateRoomFromInterface(wxString* refusal = nullptr);
    // UpdateRoomFromInterface for Start and Save: false, after a box with
    // the refusals, when a field holds or held a value the room cannot take.
    bool TakeSettingsOrTell();
    void FillEnvironmentFields();
    void InterfaceControls(bool enable);
    // A text change of one setting field: writes that field only.
    void OnSettingFieldText(wxCommandEvent& event);
    // A click on one of the five option boxes: writes the boxes.
    void OnOptionBoxClick(wxCommandEvent& event);
    // The focus leaves a setting field: one left without a number shows the
    // room's value again.
    void OnSettingFieldLeft(wxFocusEvent& event);
    // Binds (or unbinds) OnSettingFieldLeft on every setting field.
    void BindSettingFieldFocus(bool bind);
    // Sets the impulse-response length. A longer one than the room's results
    // hold puts those results aside first: at once when they are not this
    // project's, after the user's OK when they are. False when the room
    // keeps its length.
    bool SetDuration(float seconds);
    // Whether the room's results are this project's own: made by a run of
    // this window that completed, or read from the project's folder when the
    // project was opened and their record names this project.
    bool ResultsFromThisProject = false;
    // A run is on: asks whether to stop it (true on Yes); true at once
    // without a run.
    bool ConfirmStopRun();
    // True when the room holds results of this project.
    bool HoldsProjectResults() const;
    // Every source takes the room's ray count.
    void GiveSourcesTheRayCount();
    // "Number of Rays" shows the count that the sources trace (the nearest
    // count of the ray pattern to the typed one); with tell, a changed count
    // is told in the status bar, and returned (else nothing is).
    wxString ShowRayCountInUse(bool tell);

    // ------------------------------------------------------------ plane browser and view options
    void InvertPlaneSequence(wxCommandEvent& event);
    void FillPlanesSection();
    void UpdateListBoxLayer();
    void EnablePlaneControls(bool enable);
    // "Vertexes:" and X, Y, Z of the active plane and the vertex spin's
    // vertex (empty without one).
    void ShowActiveVertex();
    void OnSpinPlaneChange(wxSpinEvent& event);
    void OnVertexChange(wxCommandEvent& event);
    void OnPlaneLayerChange(wxCommandEvent& event);
    void OnCBView1Click(wxCommandEvent& event);
    void OnCBView2Click(wxCommandEvent& event);
    void OnCBView3Click(wxCommandEvent& event);
    void OnCBView4Click(wxCommandEvent& event);
    void OnCBView5Click(wxCommandEvent& event);
    void OnCBView6Click(wxCommandEvent& event);
    void OnCBView7Click(wxCommandEvent& event);

    // ------------------------------------------------------------ model tables
    void FillPlaneLayerGrid();
    void FillMaterialTable();
    void FillSourceLayerGrid();
    void FillSourceGrid();
    void FillReceiverLayerGrid();
    void FillReceiverGrid();

    // ------------------------------------------------------------ model table editing, adding and deleting
    // Binds the tables' cell events and their add and delete buttons.
    void BindTableEvents();
    void OnMaterialGridChanged(wxGridEvent& event);
    void OnPlaneLGridChanged(wxGridEvent& event);
    void OnSrcLGridChanged(wxGridEvent& event);
    void OnSourceGridChanged(wxGridEvent& event);
    void OnRecLGridChanged(wxGridEvent& event);
    void OnReceiverGridChanged(wxGridEvent& event);
    // "Load ..." in a receiver type's directivity list: a DAFF file chosen
    // in a file dialog, and usable, becomes the type's directivity.
    void LoadReceiverDirectivity(int row);
    void OnPlaneLGridLeftClick(wxGridEvent& event);
    void OnPlaneLGridEditorHidden(wxGridEvent& event);
    void OnPlaneLGridEditorCreated(wxGridEvent& event);
    void OnSortClosing(wxCommandEvent& event);
    void OnAddMaterial(wxCommandEvent& event);
    void OnDelMaterial(wxCommandEvent& event);
    void OnAddPlaneLayer(wxCommandEvent& event);
    void OnDelPlaneLayer(wxCommandEvent& event);
    void OnAddSrcLayer(wxCommandEvent& event);
    void OnDelSrcLayer(wxCommandEvent& event);
    void OnAddSource(wxCommandEvent& event);
    void OnDelSource(wxCommandEvent& event);
    void OnAddRecLayer(wxCommandEvent& event);
    void OnDelRecLayer(wxCommandEvent& event);
    void OnAddReceiver(wxCommandEvent& event);
    void OnDelReceiver(wxCommandEvent& event);
    // Writes an edited cell into the room: true when the room took the text
    // (the project is then marked modified); a refused text is vetoed, so
    // that the cell shows its old text again.
    bool ApplyTableEdit(wxGrid* grid, ModelTable table, wxGridEvent& event);
    // With results in the room: asks the question and, on OK, true. True at
    // once without results.
    bool AskEraseResults(const wxString& question);

    // ------------------------------------------------------------ plots
    // Responses (in the form LinScale selects) and T60 of every pair of the
    // room's results; empty canvases without results.
    void CreatePlotResults();
    void DrawCurves();
    // Parameter p of graphChoiceParam's list for every pair.
    void PlotParameter(int p);
    void PlotResponses();
    void OnGraphicChange(wxCommandEvent& event);
    void OnGraphicParamChange(wxCommandEvent& event);
    void OnLinLogClick(wxCommandEvent& event);
    void FillSRPlotCtrGrid();
    void FillSRPlotParamCtrGrid();
    void OnSRPlotCtrLeftClick(wxGridEvent& event);
    void OnSRPlotParamCtrLeftClick(wxGridEvent& event);
    // Removes the curves of both canvases (their results are gone).
    void ClearPlots();
    // The room's results go and the plots are emptied; when they were on
    // display the status bar says so, or what `why` says instead (nothing it
    // said of them stays). Returns what it says ("" when nothing).
    wxString PutResultsAside(const wxString& why = wxEmptyString);

    // ------------------------------------------------------------ window identifiers
    static const long ID_CHECKBOX1, ID_CHECKBOX2, ID_CHECKBOX3, ID_CHECKBOX4, ID_CHECKBOX5;
    static const long ID_CBVIEW1, ID_CBVIEW2, ID_CBVIEW3, ID_CBVIEW4, ID_CBVIEW5, ID_CBVIEW6, ID_CBVIEW7;
    static const long ID_BTN_STOP;
    static const long ID_BUTTON1, ID_BTN_INV, ID_TEXTINFO, ID_SpinPlaneId, ID_TIMER;
    static const long ID_ADDMAT, ID_DELMAT, ID_ADDREC, ID_DELREC, ID_ADDSRC, ID_DELSRC;
    static const long ID_ADDSRCLAYER, ID_DELSRCLAYER, ID_ADDRECLAYER, ID_DELRECLAYER;
    static const long ID_MATGRID, ID_LISTBOXLAYER, ID_ROOM_DES;
    static const long ID_TEXT_IR_DUR, ID_TEXT_TEMPERATURE, ID_TEXT_PRESSURE, ID_TEXT_HUMIDITY, ID_TEXT_SRATE;
    static const long ID_TEXT_MAX_REF, ID_TEXT_DECAY, ID_TEXT_NUMRAYS, ID_LISTVERTEX;
    static const long ID_SRCLGRID, ID_RECLGRID, ID_SRCGRID, ID_RECGRID, ID_PLANELGRID;
    static const long ID_ADDPLANELAYER, ID_DELPLANELAYER;
    static const long ID_3DPLOT, ID_2DPLOT, ID_2DPARAM, ID_SRPLOTCTR, ID_SRPLOTCTRPARAM;
    static const long ID_GRAPHCHC, ID_GRAPHCHCPARAM;

    // ------------------------------------------------------------ controls
    wxMenuBar* MenuBar1;
    wxMenu *Menu1, *Menu2, *Menu3;
    wxMenuItem *MenuItem0, *MenuItem1, *MenuItem2, *MenuItem3, *MenuItem4, *MenuItem5;
    wxStatusBar* StatusBar1;
    wxNotebook *Notebook1, *Notebook2;
    wxPanel *drawPanel, *drawPanelParam;
    wxTextCtrl *input_temperature, *input_pressure, *input_humidity, *input_samplerate;
    wxTextCtrl *input_irduration, *input_maxreflex, *input_stopdecay, *input_numrays;
    wxCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5;
    wxButton* Button1;
    wxButton* BtnStop;
    wxPanel* ReportPane;
    wxTextCtrl* ReportText;
    wxButton* BtnCloseReport;
    wxStaticText* ReportSummary;  // the folded pane's line
    wxButton* BtnFoldReport;
    bool ReportFolded = false;
    wxGauge* progress;
    wxTextCtrl* textinfo;
    wxSpinCtrl *SpinPlaneId, *ListVertex;
    wxChoice* ListBoxLayer;
    wxButton* BtnInvPlane;
    wxTextCtrl* NumVertPlane;
    wxTextCtrl* vertex[3];
    wxCheckBox *CBView1, *CBView2, *CBView3, *CBView4, *CBView5, *CBView6, *CBView7;
    wxGrid *PlaneLayerGrid, *MaterialGrid, *SrcLayerGrid, *SourceGrid, *RecLayerGrid, *ReceiverGrid;
    wxButton *BtnAddPlaneLayer, *BtnDelPlaneLayer, *BtnAddMaterial, *BtnDelMaterial;
    wxButton *BtnAddSrcLayer, *BtnDelSrcLayer, *BtnAddSource, *BtnDelSource;
    wxButton *BtnAddRecLayer, *BtnDelRecLayer, *BtnAddReceiver, *BtnDelReceiver;
    wxChoice *graphChoice, *graphChoiceParam;
    wxGrid *SRPlotGrid, *SRPlotParamGrid;

private:
    // Builds the menus, the status bar, the two notebooks and their pages.
    void BuildMenus();
    void BuildPages();
    void BuildReportPane();
    wxPanel* BuildSimulationPage(wxNotebook* book);
    wxPanel* BuildGeometryPage(wxNotebook* book, int leftWidth);
    wxPanel* BuildSourcesPage(wxNotebook* book, int leftWidth);
    wxPanel* BuildReceiversPage(wxNotebook* book, int leftWidth);
    wxPanel* BuildVisualizationPage(wxNotebook* book, int rightWidth, int canvasHeight);
    wxPanel* BuildPlotPage(wxNotebook* book, int rightWidth, int canvasHeight, bool parameters);
    void BindEvents();
    // Shows the view options' switch in the left notebook's "Geometry" page.
    void ShowGeometryPage();
    // True (after telling the user) while a run keeps the room in use.
    bool RefuseWhileRunning();
    // Index of the first curve of a source-receiver pair on a plot canvas;
    // -1 for a receiver without channels.
    int PairFirstCurve(const std::vector<unsigned>& channels, unsigned s, unsigned r) const;
    void FillPairGrid(wxGrid* grid, GL_Plot2D* canvas);
    void BindPlotEvents();
    std::vector<unsigned> ReceiverChannels() const;
    // True when the canvas shows curves and the room's results may be read.
    bool PlottedResultsReadable(const GL_Plot2D* canvas) const;
    template <typename F>
    void ForEachCurve(F f) const;
    // Replaces the points of every responses curve with one view (0 to 4).
    void ShowResponseView(int view);
    void TogglePairCurves(wxGrid* grid, GL_Plot2D* canvas, wxGridEvent& event);

    // Setting fields: writes field i (in the order of UpdateRoomFromInterface)
    // into the room; false, with the reason, when the room cannot take it.
    // With showRoomValue, a field without a number shows the room's value.
    bool ApplySettingField(int i, wxString* refusal, bool showRoomValue);
    // The reason of the first field holding a value the room cannot take,
    // else of the first field refused and not mended since, or "".
    wxString FirstSettingRefusal() const;
    // The first refusal of a field not mended since, or "".
    wxString PendingRefusal() const;
    // Shows a refusal in the status bar; "" takes a shown one away, and the
    // bar says again what it said under it.
    void ShowSettingRefusal(const wxString& refusal);
    void EchoSettings();
    void ApplyOptionBoxes();
    bool ApplyingSettings = false;     // a field is being written into the room
    bool SettingRefusalShown = false;  // the status bar shows a field's refusal
    wxString StatusUnderRefusal;       // what it said apart from that refusal
    // Per setting field (in the order of UpdateRoomFromInterface): why the
    // text it shows is refused, until it shows a value again.
    std::vector<wxString> FieldRefusals = std::vector<wxString>(8);
    // The edit of a setting field: from its first text change until the field
    // is left or the fields are written or filled whole. A text that the room
    // cannot take leaves the room with the setting it had when the edit
    // began, and the project as changed as it was then.
    struct SettingEdit {
        bool open = false;
        unsigned maxLength = 0;
        float rate = 0.0f;
        unsigned rays = 0;
        int clusterOrder = -1;
        std::vector<unsigned> sourceRays;
        double humidity = 0.0, pressure = 0.0, temperature = 0.0;
        float decay = 0.0f;
        int reflections = 0;
        int projectStatus = 0;
        std::string saved;   // what Save would have written of the settings
        unsigned marks = 0;  // ModifiedMarks after the edit's own last change
    };
    std::vector<SettingEdit> SettingEdits = std::vector<SettingEdit>(8);
    // Opens the edit of field s unless it is open.
    void BeginSettingEdit(int s);
    // Gives setting s back the value it had when its open edit began.
    void RestoreSetting(int s);
    void EndSettingEdits();
    // Counts MarkModified's calls, so that an edit of a setting field knows
    // whether anything else changed the project meanwhile.
    unsigned ModifiedMarks = 0;
};

#endif
