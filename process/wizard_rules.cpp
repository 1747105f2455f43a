/*
 * Checks and applies the setup wizard's page inputs to the process held in `Process`, builds the
 * questions still open, judges whether the process may be completed, and proposes defaults. Each
 * Leave method writes a field into `Process` only after it reads correctly. On failure it returns
 * a TLeaveCheck naming the question, the message and the field to focus. Questions orders the
 * input gaps, and Ask walks that list, opening entry dialogs. CheckCompletion gathers blockers and
 * channels without a verdict. Propose takes defaults from the previous process, and otherwise from
 * the usual inputs.
 */
#include "process/wizard_rules.h"

#include "db/process_store.h"
#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/missing_inputs.h"
#include "evaluation/point_evaluation.h"
#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "process/parameter_entry.h"

#include <algorithm>
#include <set>

namespace {

// String-table ids of the texts of the completion rule.
enum : int {
    kCannotComplete = 1722,         // "Процесс не может быть завершен:"
    kNoManager = 1723,
    kNoDevice = 1724,
    kNoConditions = 1725,
    kUndeterminedChannels = 1726,   // "Каналы без заключения:"
    kCompleteAnyway = 1727,
};

// Maps uncertainty index i to its wizard field, so a failure focuses the offending box. The order
// must follow General.Uncertainty.
constexpr TWizardField kUncertaintyFields[kUncertaintyCount] = {
    TWizardField::Uncertainty0, TWizardField::Uncertainty1, TWizardField::Uncertainty2,
    TWizardField::Uncertainty3, TWizardField::Uncertainty4,
};

} // namespace

// The gap kinds that the channel entry dialog fixes. Questions opens that dialog once per channel
// that has any of them.
bool AskedOnChannelEntry(TInputGapKind kind)
{
    return kind == TInputGapKind::TcClass || kind == TInputGapKind::RtdClass || kind == TInputGapKind::Tolerance
           || kind == TInputGapKind::ToleranceZero || kind == TInputGapKind::Rtd1994Type;
}

QString TCompletion::QuestionText() const
{
    return StringText(kUndeterminedChannels) + QLatin1Char('\n') + Undetermined.join(QLatin1Char('\n'))
           + QStringLiteral("\n\n") + StringText(kCompleteAnyway);
}

QString TCompletion::BlockersText() const
{
    return StringText(StringId::kMsgSavedNotCompleted) + QLatin1Char('\n') + StringText(kCannotComplete) + QLatin1Char('\n')
           + Blockers.join(QLatin1Char('\n'));
}

TLeaveCheck TWizardRules::LeaveProcessPage(const TProcessPageInput& input)
{
    // Inputs are applied in order, and an early return keeps what was already applied. For
    // example, a missing device still leaves the new ManagerId in Process.
    if (!input.ManagerId)
        return TLeaveCheck::Fail(StringId::kAskNoOperator, StringId::kMsgNoOperator, TWizardField::Manager);
    Process.ManagerId = *input.ManagerId;
    if (!input.DeviceId)
        return TLeaveCheck::Fail(StringId::kAskNoDevice, StringId::kMsgNoDevice, TWizardField::Device);
    Process.General.DeviceId = *input.DeviceId;

    struct TCondition {
        const QString& Text;
        float& Member;
        int Question;
        TWizardField Field;
    };
    // Each condition's failure message id is its question id plus one. Conditions parsed before a
    // failing one are already written.
    for (const TCondition& c : {TCondition{input.AirTemperature, Process.General.AirTemperature, 330, TWizardField::AirTemperature},
                                TCondition{input.Humidity, Process.General.Humidity, 332, TWizardField::Humidity},
                                TCondition{input.Pressure, Process.General.Pressure, 334, TWizardField::Pressure}}) {
        double value = 0.0;
        if (!ParseNumberText(c.Text, value))
            return TLeaveCheck::Fail(c.Question, c.Question + 1, c.Field);
        c.Member = float(value);
    }
    if (input.SampleCountShown) {
        double count = 0.0;
        // Accepts counts from 1 up to but not including 256, so the value fits uint8_t. A count of
        // 255.7 is truncated to 255, while 0.5 or 256 is refused.
        if (!ParseNumberText(input.SampleCount, count) || count < 1.0 || count >= 256.0)
            return TLeaveCheck::Fail(StringId::kAskBadSampleCount, StringId::kMsgBadSampleCount, TWizardField::SampleCount);
        Process.General.SampleCount = uint8_t(count);
    }
    // The date comes from the picker; the time of day stays.
    if (input.Date.isValid()) {
        // Only the calendar day is replaced. The time of day comes from the stored value.
        const QDateTime stored = FromDayCount(Process.PartyDateTime);
        Process.PartyDateTime = ToDayCount(QDateTime(input.Date, stored.time()));
    }
    return {};
}

TLeaveCheck TWizardRules::LeaveChannelsPage(bool genChannelChosen) const
{
    if (!genChannelChosen)
        return TLeaveCheck::Fail(StringId::kAskBadGenChannel, StringId::kMsgBadGenChannel, TWizardField::GenChannel);
    return {};
}

TLeaveCheck TWizardRules::LeaveUncertaintyPage(const std::array<QString, kUncertaintyCount>& texts)
{
    std::array<double, kUncertaintyCount> values{};
    // The first bad field stops the check. Uncertainty is assigned only after all fields pass, so
    // a refusal leaves the stored values untouched. For example, "-1" yields the negative-value
    // problem.
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString text = texts[i].trimmed();
        const bool read = ParseNumberText(text, values[i]);
        // An empty or unreadable field, and a resolution of 0, are not inputs.
        const QString problem = text.isEmpty()                                 ? QStringLiteral("значение не задано")
                              : !read                                          ? QStringLiteral("«") + text + QStringLiteral("» не является числом")
                              : values[i] < 0.0                                ? QStringLiteral("значение не может быть отрицательным")
                              : i == UMeterResolution && values[i] == 0.0      ? QStringLiteral("значение не должно быть равно 0")
                                                                               : QString();
        if (!problem.isEmpty())
            return TLeaveCheck::Fail(StringId::kAskBadUncertainty, StringId::kMsgBadUncertainty, kUncertaintyFields[i], problem);
    }
    Process.General.Uncertainty = values;
    return {};
}

TInputGapVector TWizardRules::MissingInputs() const
{
    return ProcessInputGaps(Process);
}

std::vector<TWizardQuestion> TWizardRules::Questions(bool changeAll) const
{
    std::vector<TWizardQuestion> questions;
    if (Process.Channels.empty())
        return questions;
    // Matches only channel entry questions (Field None) for that channel and point, so each
    // channel's entry is queued at most once.
    auto has = [&questions](int channel, int point) {
        return std::any_of(questions.begin(), questions.end(), [&](const TWizardQuestion& q) {
            return q.Field == TWizardField::None && q.Channel == channel && q.Point == point;
        });
    };
    const TInputGapVector gaps = MissingInputs();
    // What the uncertainty page lacks first: the operator is on that page and fixes it
    // there before any entry opens; then the channels' pages, then the points'.
    for (const TInputGap& gap : gaps)
        if (gap.Kind == TInputGapKind::MeterErrorLimit) {
            // Only the first MeterErrorLimit gap becomes a question. It points at the Uncertainty1
            // box, not at an entry.
            questions.push_back({0, -1, TWizardField::Uncertainty1, gap.ListText()});
            break;
        }
    for (const TInputGap& gap : gaps)
        if (AskedOnChannelEntry(gap.Kind) && gap.Channel >= 0 && !has(gap.Channel, -1))
            questions.push_back({gap.Channel, -1, TWizardField::None, gap.ListText()});
    // With changeAll, every channel not yet queued gets an entry with an empty reason.
    if (changeAll) {
        for (size_t i = 0; i < Process.Channels.size(); ++i)
            if (!has(int(i), -1))
                questions.push_back({int(i), -1, TWizardField::None, QString()});
    }
    // the point pages in point order; the budget inputs of a point are the same for every
    // channel, so the page opens once, with the first channel
    std::set<int> points;
    // `why` is indexed by point, and the set keeps points sorted and unique. Gaps naming a point
    // outside the list are dropped.
    std::vector<QString> why(Process.Points.size());
    for (const TInputGap& gap : gaps) {
        if (gap.Kind == TInputGapKind::EtrSense && gap.Point >= 0 && size_t(gap.Point) < why.size()) {
            points.insert(gap.Point);
            why[size_t(gap.Point)] = gap.ListText();
        }
    }
    // These generation points are queued even without a gap, with empty reason text unless a gap
    // set one.
    if (changeAll && Process.General.ProcessKind == Codes::Rtd2009 && Process.ArchiveSource)
        for (size_t k = 0; k < Process.Points.size(); ++k)
            if (PointReferenceKind(Process, int(k)) == TReferenceKind::Generation)
                points.insert(int(k));
    for (int k : points)
        questions.push_back({0, k, TWizardField::None, why[size_t(k)]});
    return questions;
}

bool TWizardRules::Ask(TAdditionalParameterEntry& entry, bool changeAll, std::optional<TWizardQuestion>& pageQuestion)
{
    pageQuestion.reset();
    // The page question is listed first, so Ask returns true before opening any entry. The caller
    // then shows that page. A failed Open stops the walk and returns false.
    for (const TWizardQuestion& q : Questions(changeAll)) {
        if (q.Field != TWizardField::None) {
            pageQuestion = q;
            return true;
        }
        if (size_t(q.Channel) >= Process.Channels.size())
            continue;
        if (!entry.Open(Process, Process.Channels[size_t(q.Channel)], q.Point))
            return false;
    }
    return true;
}

bool TWizardRules::DiscardsWithoutSaving() const
{
    constexpr uint8_t kCompleted = 2;   // "Завершен"
    // All three conditions must hold: the wizard was opened just after storing, the process has a
    // nonzero ArchiveSource, and its Condition is not completed.
    return Opening == TWizardOpening::JustStored && Process.ArchiveSource != 0 && Process.Condition != kCompleted;
}

TCompletion TWizardRules::CheckCompletion()
{
    TCompletion completion;
    if (Process.ManagerId <= 0)
        completion.Blockers.push_back(StringText(kNoManager));
    if (Process.General.DeviceId == 0)
        completion.Blockers.push_back(StringText(kNoDevice));
    // Negated comparisons also catch NaN. Air temperature is not checked, so zero or a negative
    // value passes.
    if (!(Process.General.Humidity > 0.0f) || !(Process.General.Pressure > 0.0f))
        completion.Blockers.push_back(StringText(kNoConditions));

    // Device types without results, and processes that are not verifications, are judged on the
    // blockers alone.
    if (!DeviceProfileOf(Process.DeviceType).HasResults || Process.General.ProcessType != Codes::Verification)
        return completion;
    // A verification without channels has nothing that could have a verdict.
    if (Process.Channels.empty())
        completion.Undetermined.push_back(TInputGap{TInputGapKind::NoChannels}.Text());
    // Every channel evaluated as the protocol will be, with the reasons it will print.
    const int count = std::min<int>(int(Process.Channels.size()), kMaxResultChannels);
    for (int i = 0; i < count; ++i) {
        const TChannelEvaluation evaluation = EvaluateChannelValues(Process, i);
        if (evaluation.Result != ChannelUndetermined)
            continue;
        // The prefix carries the 1-based number, so channel index 0 is shown as 1.
        completion.Undetermined.push_back(StringFormat(StringId::kFmtChannelPrefix, {i + 1})
                                          + JoinGapTexts(evaluation.Reasons));
    }
    return completion;
}

TProposal TWizardRules::Propose(TDatabase& database) const
{
    TProposal proposal;
    const auto& general = Process.General;
    // Conditions count as unset only when all three are exactly zero. Inputs count as unset only
    // when every uncertainty is zero.
    const bool noConditions = general.AirTemperature == 0.0f && general.Humidity == 0.0f && general.Pressure == 0.0f;
    const bool noInputs = std::all_of(general.Uncertainty.begin(), general.Uncertainty.end(), [](double v) { return v == 0.0; });
    if (noConditions || noInputs)
        ProposeFromPrevious(database, noConditions, noInputs, proposal);
    // Without a previous process that has them, the laboratory's usual inputs are proposed.
    if (noInputs && !proposal.Uncertainty) {
        proposal.Uncertainty = true;
        proposal.UsualUncertainty = true;
        proposal.UncertaintyInputs = kUsualUncertaintyInputs;
    }
    return proposal;
}

void TWizardRules::ProposeFromPrevious(TDatabase& database, bool conditions, bool inputs, TProposal& proposal) const
{
    // The latest live process of the same device type stored before this one.
    const TRowId previousId = TProcessStore(database).PreviousPartyId(Process);
    if (previousId <= 0)
        return;
    TCalibrator previous;
    previous.PartyId = previousId;
    if (!TProcessStore(database).LoadGeneralSettings(previous))
        return;
    const auto& p = previous.General;
    // The previous conditions are taken if any of the three is nonzero, and then all three are
    // copied together.
    if (conditions && (p.AirTemperature != 0.0f || p.Humidity != 0.0f || p.Pressure != 0.0f)) {
        proposal.Conditions = true;
        proposal.AirTemperature = p.AirTemperature;
        proposal.Humidity = p.Humidity;
        proposal.Pressure = p.Pressure;
    }
    if (inputs && std::any_of(p.Uncertainty.begin(), p.Uncertainty.end(), [](double v) { return v != 0.0; })) {
        proposal.Uncertainty = true;
        proposal.UncertaintyInputs = p.Uncertainty;
    }
}
