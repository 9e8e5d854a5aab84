#ifndef ORVEX_TABLEEDITS_H
#define ORVEX_TABLEEDITS_H

// The desktop's model tables without the toolkit: what a typed cell text
// stores in the room, and the default elements that the add buttons create.
// Every function here refuses to change the room while a simulation worker
// may still use it.

#include <string>

class TRoom;

enum class ModelTable { Materials, PlaneLayers, SourceTypes, Sources, ReceiverTypes, Receivers };

enum class EditOutcome {
    Stored,     // the room holds the new value
    Unchanged,  // a choice the room does not know: nothing stored
    Refused,    // nothing stored; the cell is to show its old text again
    NoColumn    // the table has no such column (or row)
};

struct EditResult {
    EditOutcome outcome;
    // Why it was refused (empty when the engine has told the user already);
    // for a stored value, how it was limited to its range (empty when it was not).
    std::string message;
};

// True while the room may not be changed: a run is on or its worker has not ended.
bool ModelLocked(const TRoom& room);

// The number at the start of text (leading blanks skipped, "C" locale, the
// rest ignored). False when there is none or it is not finite.
bool ReadCellNumber(const char* text, double& value);

// Checks a name typed into a table: blanks become '_'; empty names and names
// that another row of the same table already has are refused (false, with
// the message). Names of any length are kept whole.
bool CheckTableName(const TRoom& room, ModelTable table, int row, std::string& name, std::string& message);

// Stores the text typed into cell (row, col) of a table in the room.
EditResult ApplyCellEdit(TRoom& room, ModelTable table, int row, int col, const char* text);

// What cell (row, col) of a table shows of the room: a material's
// coefficients as the project file holds them (TMaterial::CoefficientText),
// other numbers with "%1.2f" (a source's level at 1 m, a source type's gains
// in dB), names and sound
// files as stored, a choice as the name of the element it designates ("" for
// none); "" for a cell the table does not have.
std::string CellText(const TRoom& room, ModelTable table, int row, int col);

// Default name of the next element of a table with count elements
// ("Material_01", "PlaneLayer01", "SrcType01", "RecType01"); empty for
// sources and receivers, which the room names.
std::string DefaultElementName(ModelTable table, unsigned count);

// Adds the table's default element. False when nothing was added: the model
// is locked, the default name exists, a plane layer has no material to use,
// or a source or receiver no type. Adding a source or receiver clears the
// results made for the old counts. A new source or receiver stands at the
// room's centre or, when that is taken, near it (TRoom::FreePosition).
bool AddDefaultElement(TRoom& room, ModelTable table);

// Deletes the element of a row. False when nothing was deleted: the model is
// locked, the row is outside the table or the element is in use (the room
// has told why). Deleting a source or receiver clears the results.
bool DeleteElement(TRoom& room, ModelTable table, int row);

#endif
