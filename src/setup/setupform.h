#pragma once
// What the Setup window holds, without the window: the text of every field, the choice of
// every list, the state of every tick box, and the rule each field runs when its text
// changes (conversion to base units, clamping, red fields and their messages). The window is
// a view of a SetupForm; setup files, settings uploads and the command line fill the same
// form, so a value goes through the same rules however it arrives.

#include "setup/settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kelvanta {

class Prompter;

// The numeric and text fields, in no particular order (SetupControls gives the window order).
enum class SetupField {
    Monitor, Band, InPosTimeout, Torque, Password, SpeedError, MaxSpeed, Reverse, Forward,
    Speed, Accel, Decel, KT, KV, KI, KP, Stroke,
};
constexpr int SetupFieldCount = 17;

// The lists: the visible distance list, the hidden speed, second distance and time lists,
// the port list, the valves and the orientation.
enum class SetupList { Distance2, Speed, Distance, Time, ComPort, Valves, Orientation };
constexpr int SetupListCount = 7;

enum class SetupTick { AutoExec, EnableSoft, PosComp };
constexpr int SetupTickCount = 3;

// One control of the window, in window order: its kind, which one, and its Tag (the
// setup-file key).
struct SetupControl {
    enum class Kind { Field, List, Tick } kind;
    int id;
    QString tag;
};
// Every control that a setup file holds, in window order, with the edition's tags.
QList<SetupControl> setupControls(Edition edition);
QString fieldTag(SetupField f, Edition edition);
QString listTag(SetupList l, Edition edition);
QString tickTag(SetupTick t);

// The lowest and highest number a field accepts: in the unit it shows, except for the times,
// whose ranges are in milliseconds (a form shows them in its time unit: SetupForm::range).
struct FieldRange {
    double lowest;
    double highest;
};
FieldRange fieldRange(SetupField f);

// The name a field has in the window ("Stroke", "KP - Proportional Gain"), for messages.
QString fieldName(SetupField f);

// Which unit a field shows: 0 none, 1 distance, 2 speed, 3 time.
enum class FieldUnit { None, Distance, Speed, Time };
FieldUnit fieldUnit(SetupField f);

class SetupForm {
public:
    SetupForm(Settings& settings, Prompter& prompter);

    Settings& settings() { return m_s; }
    const Settings& settings() const { return m_s; }
    Prompter& prompter() { return *m_prompter; }
    // The prompter can change after the form is made (the frame's is replaced in tests).
    void setPrompter(Prompter& prompter) { m_prompter = &prompter; }

    // True while the form is filled as a whole (window load): no message boxes, no red
    // speed fields, and ShowSettings waits.
    bool Loading = false;

    // ---- Fields ---------------------------------------------------------------------------
    QString text(SetupField f) const { return m_text[idx(f)]; }
    // Red: the field's rule refused the number, or the text is not a number the field takes.
    bool red(SetupField f) const { return m_red[idx(f)] || m_bad[idx(f)]; }
    // The names of the red fields, in window order: nothing may be sent while there are any.
    QStringList redFields() const;
    // A new text, as typed or set by code. A text that is not a number turns the field red
    // and changes no setting; a number outside the field's range turns it red until the
    // field is left (finishEditing), and the rule runs with the number held to the range.
    // False when the number was outside that range.
    bool setText(SetupField f, const QString& text);
    // The field lost the focus: a number outside the range is rewritten as the nearest end,
    // and the limit and speed fields are rewritten in their unit's format; the setting
    // follows the rewritten text.
    void finishEditing(SetupField f);
    // Shows a value in the field's unit, formatted, and runs the rule.
    void showValue(SetupField f, double shownValue);
    // A value read from the controller (in the field's unit): held to the field's range and
    // rule, shown, and kept as read rather than as rounded for display, so that sending it
    // back gives the controller the number it holds. Gives the value kept when it had to
    // differ from the one read.
    std::optional<double> showControllerValue(SetupField f, double shownValue);
    // The holding torque read from the controller, in controller units: shown in percent and
    // kept in units as read when the percent lies in the field's range; otherwise the nearest
    // end is kept. Gives the percent kept when it had to differ.
    std::optional<double> showControllerTorque(double units);
    // The range a field takes, in the unit it shows.
    FieldRange range(SetupField f) const;
    // The band field's lowest value as the stroke rule last set it, in the shown unit.
    double bandMinimum() const { return m_bandMinimum; }

    // ---- Lists ----------------------------------------------------------------------------
    QStringList entries(SetupList l) const;
    int listIndex(SetupList l) const { return m_list[idx(l)]; }
    QString listText(SetupList l) const;
    // Chooses an entry and runs its action (units applied and shown, the port chosen ...).
    void chooseList(SetupList l, int index);
    // The first entry whose text equals `text` exactly; false (nothing changed) when none.
    bool chooseListText(SetupList l, const QString& text);
    bool valvesEnabled = true;
    // The port list's entries ("Unknown" first) and the action of choosing one.
    void setPortLabels(const QStringList& labels, int current);
    std::function<void(int entry)> portChosen;

    // ---- Tick boxes ---------------------------------------------------------------------
    int tick(SetupTick t) const { return m_tick[idx(t)]; }
    void setTick(SetupTick t, int state);

    // ---- Actions ------------------------------------------------------------------------
    // Applies BoreIndex (Bore_Select) and shows the units again when the bore changed.
    BoreSelectResult selectBore(const QString& iniFileName);
    // "&British" / "&Metric" ("&Degrees" / "&Radians"): distance entry 0 or 1; while loading
    // also the time entry "sec".
    void chooseBritish();
    void chooseMetric();
    // Shows every unit-dependent setting in the current units; the settings keep their
    // exact values.
    void ShowSettings();
    // Fills every field from the settings (after a load or for a fresh form).
    void showAllFromSettings();

    // Told after anything changed, so that a window can show it.
    std::function<void()> changed;

    // ---- Unsaved changes ----------------------------------------------------------------
    // Whether any field, list (the port aside) or tick box differs from what it held when the
    // settings were last loaded, saved or downloaded.
    bool modified() const;
    void markSaved();

private:
    // The unit lists, valves, orientation and tick boxes as the settings hold them.
    void showListsAndTicks();
    template <class E>
    static int idx(E e) { return static_cast<int>(e); }
    double number(const QString& text, bool* ok = nullptr) const;
    const UnitInfo& unitOf(SetupField f) const;
    QString formatted(SetupField f, double shown) const;
    // `exact`: a value read from the controller, kept without the rounding typed values get.
    void applyRule(SetupField f, double n, bool exact = false);
    void setBad(SetupField f, bool bad, const QString& why);
    void notify();

    struct Snapshot {
        std::array<QString, SetupFieldCount> text;
        std::array<int, SetupListCount> list;
        std::array<int, SetupTickCount> tick;
    };
    Snapshot snapshot() const;

    Settings& m_s;
    Prompter* m_prompter;
    std::array<QString, SetupFieldCount> m_text{};
    std::array<bool, SetupFieldCount> m_red{};
    std::array<bool, SetupFieldCount> m_bad{};  // not a number, or outside the range
    std::optional<Snapshot> m_saved;
    std::array<int, SetupListCount> m_list{};
    std::array<int, SetupTickCount> m_tick{};
    QStringList m_portLabels{QStringLiteral("Unknown")};
    double m_bandMinimum = 0.0099;
    int m_depth = 0;  // nested rules notify once
};

// A number as a field reads it; `ok` false (and 0) for a text that is not a number.
double fieldNumber(const QString& text, bool* ok = nullptr);

}  // namespace kelvanta
