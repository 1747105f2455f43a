#pragma once
// The rules of the setup wizard's editors without their widgets: which fields a channel
// editor, a point editor and the two pages of the additional-parameter entry show, the
// checks of their "OK" in the order the operator meets them, and how the values are taken
// over into the process. An editor gathers the texts and choices of its fields, hands them
// over, and shows the message of a failed check with the focus on the field it names;
// tests drive the rules directly.

#include "model/calibrator.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

// The outcome of an editor's check: passed, or the message for the operator (naming the
// field and what is wrong with it) and the field to put the focus on, a value of the
// editor's field enumeration.
struct TFieldCheck {
    bool Passed = true;
    QString Message;
    int Field = -1;

    static TFieldCheck Fail(int field, const QString& message) { return {false, message, field}; }
};

// A field's label without its trailing colon, line breaks and padding, for messages.
QString FieldName(const QString& label);
// "Параметр не задан: «<field>»" for a required field left empty.
QString MissingValueText(const QString& fieldName);
// "Поле «<field>»: «<text>» не является числом" (or "значение не задано" for an empty one).
QString NotANumberText(const QString& fieldName, const QString& text);
// Reads the text of the field `label` as a number; a negative value is refused where the
// quantity cannot be negative. The message names the field.
std::optional<QString> ReadFieldNumber(const QString& label, const QString& text, bool allowNegative, double& value);

// ---------------------------------------------------------------------------------------
// Channel editor ("Параметры канала")

enum TChannelEditorField : int {
    ChannelNumberField, ChannelSignalField, ChannelSerialField, ChannelLowSignalField, ChannelHighSignalField,
    ChannelLowMeasureField, ChannelHighMeasureField, ChannelMaxErrorField, ChannelPrecisionField,
    ChannelLowResistanceField, ChannelHighResistanceField, ChannelRtdTypeField, ChannelRtdClassField,
    ChannelEtalonField,
};

// The label of a numeric field of the channel editor.
QString ChannelEditorLabel(TChannelEditorField field);

struct TChannelEditorInput {
    int Signal = 0;                 // the signal code, 0 "нет"
    QString Number, Serial;
    QString LowSignal, HighSignal, LowMeasure, HighMeasure, MaxError, Precision;   // unified signals
    QString LowResistance, HighResistance;                                         // resistance
    int RtdType = -1, RtdClass = -1;                                               // thermometer
    bool EtalonChosen = false;      // a reference instrument is chosen
};

// The numbers of the editor's fields, read by the checks and taken over afterwards.
struct TChannelEditorValues {
    double ChannelNumber = 0, LowSignal = 0, HighSignal = 0, LowMeasure = 0, HighMeasure = 0, MaxError = 0,
           Precision = 0, LowResistance = 0, HighResistance = 0;
};

// The checks of "OK" up to the channel number, in the editor's order: the signal, the
// sensor number, the limits of the signal's own page, the thermometer's type and class
// against the standard of the process, the channel number (1 to 255).
TFieldCheck CheckChannelEditor(const TCalibrator& process, const TChannelEditorInput& input,
                               TChannelEditorValues& values);
// The last check, after the operator has decided about a channel of the same number: a
// reference thermocouple channel names its certificate.
TFieldCheck CheckChannelEtalon(const TCalibrator& process, const TChannelEditorInput& input);

// ---------------------------------------------------------------------------------------
// Point editor ("Параметры точки")

enum TPointEditorField : int {
    PointTargetField, PointReferenceField, PointDeviationField, PointTravelField, PointSensitivityField,
    PointRandomRtdField, PointRandomThermostatField,
};
QString PointEditorLabel(TPointEditorField field);

// The rows a point editor shows besides the set value.
struct TPointEditorLayout {
    bool Reference = false;         // the point's own reference ("по точкам")
    bool Deviation = false;         // deviation and travel of the set value
    bool Sensitivity = false;       // of a reference thermometer channel, 2009 standard
    bool RandomEffects = false;     // u(r lab2) and u(r lab1), 2009 standard
};
TPointEditorLayout PointEditorLayout(const TCalibrator& process, const TTemperPointSettings& point);

struct TPointEditorInput {
    QString Target, Deviation, Travel, Sensitivity, RandomRtd, RandomThermostat;
    std::optional<std::pair<uint8_t, uint8_t>> Reference;   // mode and channel chosen
};

// Checks the shown fields in the editor's order (the sensitivity first, never 0) and takes
// them over into `point` when all pass; hidden fields keep the point's values.
TFieldCheck LeavePointEditor(const TCalibrator& process, TTemperPointSettings& point, const TPointEditorInput& input);

// ---------------------------------------------------------------------------------------
// Additional-parameter entry ("Введите параметр")

enum TEntryChannelField : int { EntryClassField, EntryToleranceField, EntryRtdTypeField };

// The rows of the entry's channel page, by the channel's signal and the process kind.
struct TEntryChannelLayout {
    bool Class = false;             // the class of a thermometer or thermocouple
    bool ThermocoupleClass = false; // the thermocouple's class list
    bool Make = false;              // platinum thermometer of the 2009 standard
    bool Tolerance = false;         // unified signal or resistance
    bool Display = false;           // measured quantity, its unit and the view (kind 1)
    // a thermometer recorded with a 1994 type in a 2009 verification: its 2009 type
    bool RtdType = false;
};
TEntryChannelLayout EntryChannelLayout(const TCalibrator& process, const TMeasureChannel& channel);

struct TEntryChannelInput {
    int Class = -1;                 // −1: nothing chosen
    int Make = 0;
    QString Tolerance;
    int MeasureType = 0, View = 0;
    QString Units;
    int RtdType = -1;               // the type code chosen, −1: nothing chosen
};

// The label of the entry's tolerance field, as the page shows it.
QString EntryToleranceLabel();
// "Класс ТП" or "Класс ТС": the class field as the entry page names it.
QString EntryClassLabel(bool thermocouple);

// Checks the tolerance (required, a number above 0), the type (a 2009 type) and the class
// (chosen) and takes the page over into `channel`.
TFieldCheck LeaveEntryChannelPage(const TCalibrator& process, TMeasureChannel& channel,
                                  const TEntryChannelInput& input);

enum TEntryPointField : int {
    EntryInstabilityField, EntryCalibrationField, EntrySensitivityField, EntryRandomRtdField,
    EntryRandomThermostatField, kEntryPointFieldCount,
};
// The label of a field of the entry's point page, as the page shows it (on two lines).
QString EntryPointLabel(TEntryPointField field);
// Whether the point page of point k shows the field: the reference thermometer's
// instability and calibration uncertainty are asked at the first point only.
bool EntryPointShows(int pointIndex, TEntryPointField field);

// The reference thermometer whose values the point pages show and take: the process's
// first reference instrument, added empty when the process has none.
TRefThermistorRec& EntryThermometer(TCalibrator& process);

// Checks the shown fields of the page of point k (each required, a number not below 0,
// the sensitivity not 0) and takes them over into the point and the reference thermometer.
TFieldCheck LeaveEntryPointPage(TCalibrator& process, int pointIndex,
                                const std::array<QString, kEntryPointFieldCount>& texts);
