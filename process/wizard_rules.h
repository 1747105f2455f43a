#pragma once
// The setup wizard's rules without its widgets: the checks made when a page is left, the
// inputs the evaluation of the process will lack and where each is asked for, the values
// proposed from the previous process, and when the process may become "Завершен". The
// wizard window shows the pages, asks the questions and hands the answers over; tests
// drive the rules directly.

#include "evaluation/missing_inputs.h"
#include "model/calibrator.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TAdditionalParameterEntry;
class TDatabase;

// The fields of the wizard's pages that a check can send the operator back to.
enum class TWizardField {
    None, Manager, Device, AirTemperature, Humidity, Pressure, SampleCount, GenChannel,
    Uncertainty0, Uncertainty1, Uncertainty2, Uncertainty3, Uncertainty4,
};

// The outcome of a leaving check: passed, or the question to ask (string id), the status
// line for "correct it" and the field to focus.
struct TLeaveCheck {
    bool Passed = true;
    int QuestionId = 0;
    int StatusId = 0;
    TWizardField Field = TWizardField::None;
    QString Problem;                    // what is wrong with the field's value, when told

    static TLeaveCheck Fail(int questionId, int statusId, TWizardField field, const QString& problem = QString())
    {
        return {false, questionId, statusId, field, problem};
    }
};

// What the process parameters page holds when it is left.
struct TProcessPageInput {
    std::optional<int> ManagerId;       // the chosen operator, none when nothing is chosen
    std::optional<int> DeviceId;        // the chosen calibrator unit
    QString AirTemperature;
    QString Humidity;
    QString Pressure;
    bool SampleCountShown = false;      // the group "Параметры выборки" is shown
    QString SampleCount;
    QDate Date;
};

// An input the wizard asks for before the results: the additional-parameter entry on a
// channel's page (Point −1) or a point's page, or a field of the uncertainty page.
struct TWizardQuestion {
    int Channel = 0;                    // the channel whose page opens (or the first)
    int Point = -1;                     // the point page, −1 for the channel page
    TWizardField Field = TWizardField::None;    // a field of the uncertainty page instead
    QString Why;                        // what is missing, naming channel and point
};

// The laboratory's usual inputs of the budget, in the order of General.Uncertainty:
// thermostat instability 0,02 °C, meter error limit 0,001 Ω, meter resolution 0,001 Ω,
// horizontal difference 0 °C, vertical difference 0,01 °C.
constexpr std::array<double, kUncertaintyCount> kUsualUncertaintyInputs{0.02, 0.001, 0.001, 0.0, 0.01};

// Values proposed to a new process from the previous one, for the operator to confirm.
struct TProposal {
    bool Conditions = false;            // air temperature, humidity, pressure
    float AirTemperature = 0.0f, Humidity = 0.0f, Pressure = 0.0f;
    bool Uncertainty = false;           // the five laboratory inputs of the budget
    // no previous process has any: the usual inputs are proposed
    bool UsualUncertainty = false;
    std::array<double, kUncertaintyCount> UncertaintyInputs{};
};

// How the wizard came to the process: right after the action that stored it new (a record
// read from the archive, a process set up on the workstation), or to continue a stored
// process ("Продолжить процесс").
enum class TWizardOpening { JustStored, Continued };

// Whether the process may become "Завершен".
struct TCompletion {
    QStringList Blockers;               // what must be set first (operator, unit, conditions)
    QStringList Undetermined;           // channels without a verdict, with the reasons
    bool Possible() const { return Blockers.isEmpty(); }
    // One question that lists the channels which stay undetermined.
    QString QuestionText() const;
    // What to tell the operator when the process is saved without being completed.
    QString BlockersText() const;
};

// Whether the channel's parameter entry asks for what the gap lacks (class, tolerance,
// type); the others are asked on their own pages or shown in the results.
bool AskedOnChannelEntry(TInputGapKind kind);

class TWizardRules
{
public:
    explicit TWizardRules(TCalibrator& process, TWizardOpening opening = TWizardOpening::Continued)
        : Process(process), Opening(opening)
    {}

    TCalibrator& ProcessObject() { return Process; }

    // Whether leaving without saving ("Выход" → "Нет") discards the process: only a process
    // read from the archive and never completed, and only in the session its import opened
    // (JustStored).
    // Without saving, a continued process drops this session's changes and keeps what was
    // stored, and a process set up on the workstation stays as it was stored.
    bool DiscardsWithoutSaving() const;

    // Leaving the process parameters page: checks in page order, stopping at the first
    // failure; each passing value is taken over at once.
    TLeaveCheck LeaveProcessPage(const TProcessPageInput& input);
    // Leaving the channels page: the generation channel must be chosen.
    TLeaveCheck LeaveChannelsPage(bool genChannelChosen) const;
    // Leaving the uncertainty page (kind 4): the five texts in page order; none may be
    // empty, unreadable or negative and the resolution not 0, and the check's Problem
    // says which. Taken over only when all pass.
    TLeaveCheck LeaveUncertaintyPage(const std::array<QString, kUncertaintyCount>& texts);

    // Every input the evaluation of this process will lack; reads the process only.
    TInputGapVector MissingInputs() const;
    // What the wizard asks for, in order, before the results of an archive record: the
    // gaps it can fill (the meter's error limit on the uncertainty page the operator is
    // leaving, first; a class or tolerance on the channel's page, a reference sensitivity
    // on the point's page),
    // and, when `changeAll` (a completed process whose inputs the operator wants to
    // change), every channel page and every point page of a generation-channel reference.
    std::vector<TWizardQuestion> Questions(bool changeAll) const;
    // Asks the entry's questions in order; false when the operator cancelled one. A
    // question for the uncertainty page is returned in `pageQuestion` and ends the asking.
    bool Ask(TAdditionalParameterEntry& entry, bool changeAll, std::optional<TWizardQuestion>& pageQuestion);

    // The completion rule: operator, calibrator unit and plausible conditions (humidity and
    // pressure above 0) set; every channel evaluated to a verdict, or listed.
    TCompletion CheckCompletion();

    // The previous process's laboratory conditions and budget inputs where this process
    // has none yet (all 0), the usual budget inputs where no previous process has any;
    // nothing is written into the process.
    TProposal Propose(TDatabase& database) const;

private:
    void ProposeFromPrevious(TDatabase& database, bool conditions, bool inputs, TProposal& proposal) const;

    TCalibrator& Process;
    TWizardOpening Opening;
};
