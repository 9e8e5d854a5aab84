/*
 * Turns text typed into the project's tables into changes of a room model, and reads each cell
 * back as text. ApplyCellEdit checks that no run is active and that the row exists, then hands the
 * cell to the edit function of its table. Those functions parse numbers in the C locale, check
 * ranges, store the value and report an EditResult: Stored (sometimes with a message saying the
 * value was limited), Unchanged, Refused with a reason, or NoColumn. CellText goes the other way
 * through the per-table cell readers. AddDefaultElement and DeleteElement change the row count and
 * judge success by it.
 */
#include "TableEdits.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <locale.h>

#include "TGeneral.h"
#include "TRoom.h"
#include "util.h"

namespace {

// Small builders of EditResult; only Refused and the Limited variants carry a message.
EditResult Stored() { return {EditOutcome::Stored, std::string()}; }
EditResult Unchanged() { return {EditOutcome::Unchanged, std::string()}; }
EditResult Refused(const std::string& why) { return {EditOutcome::Refused, why}; }
EditResult NoColumn() { return {EditOutcome::NoColumn, std::string()}; }

// A value stored as the nearest one of its range: the message tells so.
EditResult Limited(const char* what, const char* typed, const char* stored, const char* range) {
    return {EditOutcome::Stored, utilLimitedText(what, typed, stored, range)};
}
// Same message, but with the stored value given as a number; the receiver radius uses this form.
EditResult Limited(const char* what, const char* typed, double stored, const char* range) {
    return {EditOutcome::Stored, utilLimitedText(what, typed, stored, range)};
}

// A value that no project may hold, refused for the reason the reader of
// project files gives.
EditResult RefusedValue(const char* what, const char* typed, const char* why) {
    // Builds "what typed is refused: why", e.g. "Gain 500 is refused: " followed by the range
    // text.
    return Refused(std::string(what) + " " + typed + " is refused: " + why);
}

// Row counts come from the room's counters. They bound rows in CellText, ApplyCellEdit and
// CheckTableName, and are the before/after measure of AddDefaultElement and DeleteElement.
unsigned RowCount(const TRoom& room, ModelTable table) {
    switch (table) {
        case ModelTable::Materials: return room.NumMaterials;
        case ModelTable::PlaneLayers: return room.NumPlaneLayers;
        case ModelTable::SourceTypes: return room.NumSourceLayers;
        case ModelTable::Sources: return room.NumSources;
        case ModelTable::ReceiverTypes: return room.NumReceiverLayers;
        case ModelTable::Receivers: return room.NumReceivers;
    }
    return 0;
}

// Only the four named tables have names; Sources and Receivers give "". The row is not checked
// here, so callers must bound it by RowCount first.
const char* RowName(const TRoom& room, ModelTable table, unsigned row) {
    switch (table) {
        case ModelTable::Materials: return room.material[row]->nome.c_str();
        case ModelTable::PlaneLayers: return room.planeLayer[row].nome.c_str();
        case ModelTable::SourceTypes: return room.sourceLayer[row]->GetLayerName();
        case ModelTable::ReceiverTypes: return room.receiverLayer[row]->GetLayerName();
        default: return "";
    }
}

// Any table past the first three, including Sources and Receivers, gets the receiver-type text.
const char* DuplicateText(ModelTable table) {
    switch (table) {
        case ModelTable::Materials: return "Duplicated material: ";
        case ModelTable::PlaneLayers: return "Duplicated plane layer: ";
        case ModelTable::SourceTypes: return "Duplicated source type: ";
        default: return "Duplicated receiver type: ";
    }
}

// Reads the number of a cell, refusing what is not a finite number.
bool CellNumber(const char* text, double& v, EditResult& refusal) {
    // The refusal is written only on failure, which is why callers first fill it with NoColumn as
    // a placeholder.
    if (ReadCellNumber(text, v)) return true;
    refusal = Refused(std::string("Not a finite number: ") + text);
    return false;
}

// A value converted for storage must stay finite in its stored type.
bool FitsFloat(double v) { return std::isfinite((float)v); }

// CheckTableName may rewrite the name, e.g. "Brick wall" becomes "Brick_wall", so the rewritten
// copy is what is stored. Tables without names give NoColumn.
EditResult NameEdit(TRoom& room, ModelTable table, int row, const char* text) {
    std::string name = text;
    std::string why;
    if (!CheckTableName(room, table, row, name, why)) return Refused(why);
    switch (table) {
        case ModelTable::Materials: room.material[row]->SetName(name.c_str()); break;
        case ModelTable::PlaneLayers: room.planeLayer[row].SetLayerName(name.c_str()); break;
        case ModelTable::SourceTypes: room.sourceLayer[row]->SetLayerName(name.c_str()); break;
        case ModelTable::ReceiverTypes: room.receiverLayer[row]->SetLayerName(name.c_str()); break;
        default: return NoColumn();
    }
    return Stored();
}

// Column 0 is the name, columns 1 to 9 are the absorption of one band each, and column 10 is one
// scattering value for all bands.
EditResult MaterialEdit(TRoom& room, int row, int col, const char* text) {
    if (col == 0) return NameEdit(room, ModelTable::Materials, row, text);
    if (col < 1 || col > 10) return NoColumn();
    TMaterial* m = room.material[row];
    double v;
    EditResult refusal = NoColumn();
    // The number is read before the band check, so non-numeric text in a band column the material
    // lacks is refused rather than reported as NoColumn.
    if (!CellNumber(text, v, refusal)) return refusal;
    // Column 10 spans every band, so it is exempt. With 6 bands, column 7 asks for band 6, which
    // fails 6 >= 6 and gives NoColumn.
    if (col != 10 && (unsigned)(col - 1) >= m->NumBands) return NoColumn();
    // The rules of a project file's materials, which holds single-precision
    // numbers.
    if (!FitsFloat(v))
        return RefusedValue(col == 10 ? "Scattering coefficient" : "Absorption coefficient", text,
                            "a material coefficient is not a number");
    // The checks and the store both use the float, so the comparison below is between
    // single-precision values.
    const float typed = (float)v;
    if (col == 10) {
        if (!TMaterial::ScatteringValid(typed))
            return RefusedValue("Scattering coefficient", text, "the scattering coefficient must be from 0 to 1");
        // Every band gets the same scattering value, which is why MaterialCell shows only dif[0].
        for (unsigned b = 0; b < m->NumBands; b++) m->dif[b] = typed;
        return Stored();
    }
    if (!TMaterial::AbsorptionValid(typed))
        return RefusedValue("Absorption coefficient", text, "an absorption coefficient is negative");
    m->abs[col - 1] = TMaterial::AbsorptionFromFile(typed);
    // When AbsorptionFromFile stores something other than what was typed, the edit still counts as
    // Stored but carries the limit message.
    if (m->abs[col - 1] != typed)
        return Limited("Absorption coefficient", text, "0.999", "1.0 and more are taken as 0.999");
    return Stored();
}

// Column 1 takes a material by name. An unknown name leaves the layer as it was, reported as
// Unchanged with no message.
EditResult PlaneLayerEdit(TRoom& room, int row, int col, const char* text) {
    if (col == 0) return NameEdit(room, ModelTable::PlaneLayers, row, text);
    if (col != 1) return NoColumn();
    int id = room.GetMaterialID(text);
    if (id < 0) return Unchanged();
    room.planeLayer[row].SetMaterialID(id);
    return Stored();
}

// The sources or receivers of a type take the type's directivity.
void SpreadDirectivity(TRoom& room, ModelTable table, int type, TDirectivity* dir) {
    if (table == ModelTable::SourceTypes) {
        for (unsigned i = 0; i < room.NumSources; i++)
            if (room.source[i]->LayerID == type) room.source[i]->SetDirectivity(dir);
    } else {
        for (unsigned i = 0; i < room.NumReceivers; i++)
            if (room.receiver[i]->LayerID == type) room.receiver[i]->SetDirectivity(dir);
    }
}

// Empty text on a source type falls back to directivity 0 when any exist; receiver types have no
// such fallback. An unknown name is refused with an empty reason. On success the type and every
// element of that type share the pattern.
EditResult DirectivityEdit(TRoom& room, ModelTable table, int row, const char* text) {
    int id = room.GetDirectivityID(text);
    if (id < 0 && table == ModelTable::SourceTypes && *text == '\0' && room.NumDirectivities > 0) id = 0;
    if (id < 0) return Refused(std::string());
    TDirectivity* dir = room.directivity[id];
    if (table == ModelTable::SourceTypes)
        room.sourceLayer[row]->SetDirPattern(dir);
    else
        room.receiverLayer[row]->SetDirPattern(dir);
    SpreadDirectivity(room, table, row, dir);
    return Stored();
}

// Column 0 is the name, 1 the directivity, and 2 to 10 the band gains typed in dB. The range is
// checked on the float, and the gain is stored through GainOfLevel; SourceTypeCell shows it again
// as 10·log10.
EditResult SourceTypeEdit(TRoom& room, int row, int col, const char* text) {
    if (col == 0) return NameEdit(room, ModelTable::SourceTypes, row, text);
    if (col == 1) return DirectivityEdit(room, ModelTable::SourceTypes, row, text);
    TSourceLayer* layer = room.sourceLayer[row];
    // With 6 bands, columns 2 to 7 are valid and column 8 gives NoColumn.
    if (col < 2 || col > 10 || (unsigned)(col - 2) >= layer->GetNumBands()) return NoColumn();
    double v;
    EditResult refusal = NoColumn();
    if (!CellNumber(text, v, refusal)) return refusal;
    if (!BandLevelInRange((float)v)) return RefusedValue("Gain", text, kBandLevelRange);
    layer->spectrum[col - 2] = TSourceLayer::GainOfLevel((float)v);
    return Stored();
}

// A "none" value is stored as typed, with no path or sample rate. Any other name is joined to the
// project folder before loading.
EditResult SoundFileEdit(TRoom& room, int row, const char* text) {
    TSource* s = room.source[row];
    if (SoundFileIsNone(text)) {
        s->SetSoundFile(text);
        return Stored();
    }
    if (std::strchr(text, ' ') != nullptr || std::strchr(text, '\t') != nullptr)
        return Refused(std::string("A sound file name may not hold blanks: ") + text);
    // The project file keeps the name relative to the project folder.
    std::string path = (std::filesystem::path(room.ProjectFolder) / text).string();
    // A file that SetSoundFile cannot take is refused with an empty reason.
    if (!s->SetSoundFile(path.c_str(), room.FSample)) return Refused(std::string());
    return Stored();
}

// Columns 0 to 2 are the position, 3 the azimuth, 4 the elevation, 5 the level in dB, 6 the type
// name and 7 the sound file. The two text columns are handled before any number is parsed.
EditResult SourceEdit(TRoom& room, int row, int col, const char* text) {
    TSource* s = room.source[row];
    if (col == 6) {
        int id = room.FindSourceLayer(text);
        if (id < 0) return Unchanged();
        s->LayerID = id;
        return Stored();
    }
    if (col == 7) return SoundFileEdit(room, row, text);
    if (col < 0 || col > 5) return NoColumn();
    double v;
    EditResult refusal = NoColumn();
    if (!CellNumber(text, v, refusal)) return refusal;
    // Coordinates are range-checked as doubles; the angles and the level are checked after
    // conversion to float.
    if (col <= 2 && !CoordinateInRange(v)) return RefusedValue("Coordinate", text, kFarCoordinate);
    switch (col) {
        case 0: s->Position.x = v; break;
        case 1: s->Position.y = v; break;
        case 2: s->Position.z = v; break;
        case 3:
        case 4:
            if (!FitsFloat(v)) return Refused(std::string("Angle out of range: ") + text);
            (col == 3 ? s->AzimRotation : s->ElevRotation) = (float)v;
            break;
        default:
            if (!SourceLevelInRange((float)v)) return RefusedValue("Level", text, kSourceLevelRange);
            // The level typed in dB is stored as a power, and SourceCell converts it back through
            // SPLOfPower.
            s->SetPower(SPL2Power((float)v));
    }
    return Stored();
}

// Columns 0 to 2 are the position, 3 the radius, 4 the azimuth and 5 the type name.
EditResult ReceiverEdit(TRoom& room, int row, int col, const char* text) {
    TReceiver* r = room.receiver[row];
    if (col == 5) {
        int id = room.FindReceiverLayer(text);
        if (id < 0) return Unchanged();
        r->LayerID = id;
        return Stored();
    }
    if (col < 0 || col > 4) return NoColumn();
    double v;
    EditResult refusal = NoColumn();
    if (!CellNumber(text, v, refusal)) return refusal;
    if (col <= 2 && !CoordinateInRange(v)) return RefusedValue("Coordinate", text, kFarCoordinate);
    switch (col) {
        case 0: r->Position.x = v; break;
        case 1: r->Position.y = v; break;
        case 2: r->Position.z = v; break;
        case 3:
            // Kept within the range that loading a project gives a radius.
            r->Radius = TReceiver::ClampRadius(v);
            // ReceiverFactor is called after every radius change, including a clamped one.
            r->ReceiverFactor();
            // A clamped radius is still stored, with a message that gives the stored value and the
            // allowed range.
            if (r->Radius != v) return Limited("Receiver radius", text, r->Radius, TReceiver::RadiusRange().c_str());
            break;
        default:
            if (!FitsFloat(v)) return Refused(std::string("Angle out of range: ") + text);
            // The value passes through float, so the stored double holds a single-precision value,
            // as the source angles do.
            r->AzimRotation = (double)(float)v;
    }
    return Stored();
}

// Two decimals, e.g. 3.14159 gives "3.14".
std::string Number(double v) {
    char text[64];
    snprintf(text, sizeof text, "%1.2f", v);
    return text;
}

// A pattern name the room does not know gives empty text.
std::string DirectivityText(const TRoom& room, const char* pattern) {
    const int id = room.GetDirectivityID(pattern);
    return id < 0 ? std::string() : room.directivity[id]->GetPatternName();
}

// The name of element id of a named table, or nothing when there is none.
std::string NameAt(const TRoom& room, ModelTable table, long id) {
    // Ids that are negative or too large give "", e.g. a LayerID of -1.
    return id >= 0 && (unsigned long)id < RowCount(room, table) ? RowName(room, table, (unsigned)id) : std::string();
}

// Band columns past NumBands, and unknown columns, give empty text.
std::string MaterialCell(const TRoom& room, int row, int col) {
    const TMaterial* m = room.material[row];
    // The coefficients as the project file holds them.
    if (col >= 1 && col <= 9)
        return (unsigned)(col - 1) < m->NumBands ? TMaterial::CoefficientText(m->abs[col - 1]) : std::string();
    // Band 0 stands for all bands, since a scattering edit writes every band.
    if (col == 10 && m->NumBands > 0) return TMaterial::CoefficientText(m->dif[0]);
    return std::string();
}

// Only column 1, the material name found through MatID, has text.
std::string PlaneLayerCell(const TRoom& room, int row, int col) {
    return col == 1 ? NameAt(room, ModelTable::Materials, room.planeLayer[row].MatID) : std::string();
}

std::string SourceTypeCell(const TRoom& room, int row, int col) {
    const TSourceLayer* layer = room.sourceLayer[row];
    if (col == 1) return DirectivityText(room, layer->GetDirPatternName());
    if (col >= 2 && col <= 10 && (unsigned)(col - 2) < layer->GetNumBands())
        return Number(10.0 * std::log10((double)layer->spectrum[col - 2]));
    return std::string();
}

std::string SourceCell(const TRoom& room, int row, int col) {
    const TSource* s = room.source[row];
    switch (col) {
        case 0: return Number(s->Position.x);
        case 1: return Number(s->Position.y);
        case 2: return Number(s->Position.z);
        case 3: return Number(s->AzimRotation);
        case 4: return Number(s->ElevRotation);
        case 5: return Number(SPLOfPower(s->GetPower()));
        case 6: return NameAt(room, ModelTable::SourceTypes, s->LayerID);
        case 7: return s->SoundFile;
        default: return std::string();
    }
}

std::string ReceiverCell(const TRoom& room, int row, int col) {
    const TReceiver* r = room.receiver[row];
    switch (col) {
        case 0: return Number(r->Position.x);
        case 1: return Number(r->Position.y);
        case 2: return Number(r->Position.z);
        case 3: return Number(r->Radius);
        case 4: return Number(r->AzimRotation);
        case 5: return NameAt(room, ModelTable::ReceiverTypes, r->LayerID);
        default: return std::string();
    }
}

}  // namespace

// Rows out of range and unknown columns give empty text.
std::string CellText(const TRoom& room, ModelTable table, int row, int col) {
    if (row < 0 || (unsigned)row >= RowCount(room, table)) return std::string();
    // The first column of a named table is the element's name.
    if (col == 0 && table != ModelTable::Sources && table != ModelTable::Receivers) return RowName(room, table, row);
    switch (table) {
        case ModelTable::Materials: return MaterialCell(room, row, col);
        case ModelTable::PlaneLayers: return PlaneLayerCell(room, row, col);
        case ModelTable::SourceTypes: return SourceTypeCell(room, row, col);
        case ModelTable::Sources: return SourceCell(room, row, col);
        case ModelTable::ReceiverTypes:
            return col == 1 ? DirectivityText(room, room.receiverLayer[row]->GetDirPatternName()) : std::string();
        case ModelTable::Receivers: return ReceiverCell(room, row, col);
    }
    return std::string();
}

// While a run or a worker is active, edits, additions and deletions are all refused.
bool ModelLocked(const TRoom& room) { return room.IsRunning.load() || room.WorkerActive(); }

// Text after the number is ignored, so "1.5dB" reads as 1.5. Empty text, text with no number, and
// inf or nan return false and leave value untouched.
bool ReadCellNumber(const char* text, double& value) {
    if (text == nullptr) return false;
    // Created once on the first call, so "." is the decimal point whatever the process locale is.
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    char* end = nullptr;
    double v = strtod_l(text, &end, c_locale);
    if (end == text || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Blanks are rewritten in place, so the caller stores the rewritten name. Since only blanks are
// rewritten, only "" ends up empty. The comparison is exact and case-sensitive, and it skips the
// edited row, so keeping a name passes. A row of -1 compares against every row.
bool CheckTableName(const TRoom& room, ModelTable table, int row, std::string& name, std::string& message) {
    for (char& c : name)
        if (c == ' ' || c == '\t') c = '_';
    if (name.empty()) {
        message = "A name may not be empty.";
        return false;
    }
    const unsigned n = RowCount(room, table);
    for (unsigned i = 0; i < n; i++)
        if ((int)i != row && name == RowName(room, table, i)) {
            message = DuplicateText(table) + name;
            return false;
        }
    return true;
}

EditResult ApplyCellEdit(TRoom& room, ModelTable table, int row, int col, const char* text) {
    // The lock is checked before anything else, even before null text or a bad row.
    if (ModelLocked(room)) return Refused("The simulation is running: stop it before changing the project.");
    if (text == nullptr) text = "";
    // A row that does not exist is reported as NoColumn.
    if (row < 0 || (unsigned)row >= RowCount(room, table)) return NoColumn();
    switch (table) {
        case ModelTable::Materials: return MaterialEdit(room, row, col, text);
        case ModelTable::PlaneLayers: return PlaneLayerEdit(room, row, col, text);
        case ModelTable::SourceTypes: return SourceTypeEdit(room, row, col, text);
        case ModelTable::Sources: return SourceEdit(room, row, col, text);
        case ModelTable::ReceiverTypes:
            if (col == 0) return NameEdit(room, table, row, text);
            if (col == 1) return DirectivityEdit(room, table, row, text);
            return NoColumn();
        case ModelTable::Receivers: return ReceiverEdit(room, row, col, text);
    }
    return NoColumn();
}

// The number is count + 1 in at least two digits, e.g. count 4 gives "Material_05", and count 99
// gives "Material_100". Sources and receivers get no name.
std::string DefaultElementName(ModelTable table, unsigned count) {
    const char* format;
    switch (table) {
        case ModelTable::Materials: format = "Material_%.2d"; break;
        case ModelTable::PlaneLayers: format = "PlaneLayer%.2d"; break;
        case ModelTable::SourceTypes: format = "SrcType%.2d"; break;
        case ModelTable::ReceiverTypes: format = "RecType%.2d"; break;
        default: return std::string();
    }
    char name[64];
    snprintf(name, sizeof name, format, (int)(count + 1));
    return name;
}

// The name comes from the current count. Success means the row count rose, so an Add call that
// adds nothing returns false.
bool AddDefaultElement(TRoom& room, ModelTable table) {
    if (ModelLocked(room)) return false;
    const unsigned before = RowCount(room, table);
    const std::string name = DefaultElementName(table, before);
    switch (table) {
        case ModelTable::Materials: {
            TMaterial m(room.NumBands);
            m.SetName(name.c_str());
            for (unsigned b = 0; b < m.NumBands; b++) {
                m.abs[b] = 0.01f;
                m.dif[b] = 0.05f;
            }
            m.AverageAbsortion();
            room.AddMaterial(&m);
            break;
        }
        case ModelTable::PlaneLayers: {
            // A plane layer needs material 0 to point at.
            if (room.NumMaterials == 0) return false;
            TPlaneLayer layer(name.c_str());
            layer.SetMaterialID(0);
            layer.SetColor(255, 255, 255);
            room.AddPlaneLayer(layer);
            break;
        }
        case ModelTable::SourceTypes: {
            // A source type needs a directivity, so OMNI is added when the room has none.
            if (room.NumDirectivities == 0) room.AddDirectivity("OMNI");
            TSourceLayer layer(name.c_str(), room.directivity[0], room.NumBands);
            room.AddSourceLayer(&layer);
            break;
        }
        case ModelTable::ReceiverTypes: {
            if (room.NumDirectivities == 0)
                for (const char* p : {"OMNI", "CARDIOID", "SUPERCARD", "HYPERCARD", "EIGHTFIG"}) room.AddDirectivity(p);
            TReceiverLayer layer(name.c_str(), room.directivity[0]);
            room.AddReceiverLayer(&layer);
            break;
        }
        case ModelTable::Sources: {
            if (room.NumSourceLayers == 0) return false;
            // Stored results are cleared whenever a source or receiver is added or deleted.
            room.ClearResults();
            // The room's ray count, which the window's "Number of Rays" shows.
            // Never on an existing source or receiver.
            TSource s(room.FreePosition(room.GetCenter(), 0.0), SPL2Power(94.0f), 0, room.GetNumRays(), 0.0, 0.0,
                      room.NumBands, "NONE");
            // The new source has LayerID 0, so it takes the directivity of the first source type.
            s.SetDirectivity(room.sourceLayer[0]->GetDirectivity());
            room.AddSource(&s);
            break;
        }
        case ModelTable::Receivers: {
            if (room.NumReceiverLayers == 0) return false;
            room.ClearResults();
            TReceiver r(room.FreePosition(room.Center, 0.4), 0.4, 0.0, 0);
            r.SetDirectivity(room.receiverLayer[0]->GetDirectivity());
            room.AddReceiver(&r);
            break;
        }
    }
    return RowCount(room, table) > before;
}

// Results are cleared only for sources and receivers. Success means the row count fell.
bool DeleteElement(TRoom& room, ModelTable table, int row) {
    if (ModelLocked(room)) return false;
    const unsigned before = RowCount(room, table);
    if (row < 0 || (unsigned)row >= before) return false;
    switch (table) {
        case ModelTable::Materials: room.DelMaterial(row); break;
        case ModelTable::PlaneLayers: room.DelPlaneLayer(row); break;
        case ModelTable::SourceTypes: room.DelSourceLayer(row); break;
        case ModelTable::ReceiverTypes: room.DelReceiverLayer(row); break;
        case ModelTable::Sources:
            room.ClearResults();
            room.DelSource(row);
            break;
        case ModelTable::Receivers:
            room.ClearResults();
            room.DelReceiver(row);
            break;
    }
    return RowCount(room, table) < before;
}
