/*
 * Builds the list of references a process or a point may use and carries it in and out of a combo
 * box. MayServeAsReference admits measuring channels by the signal kind of each channel and the
 * process kind. ReferenceChoices lists the admitted channels in position order, then the
 * generation channel, the virtual reference and, on request, the per-point choice.
 * FindReferenceChoice finds a stored mode and channel in that list. FillReferenceList copies the
 * list into a combo box, and SelectedReference reads the mode and channel of the current item back
 * from two extra item roles.
 */
#include "gui/wizard/reference_choice.h"

#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "model/signal_kinds.h"

#include <QComboBox>

namespace {

// These roles sit beside Qt::UserRole, where addItem stores the code, so SelectedReference gets
// mode and channel without unpacking the code.
constexpr int kModeRole = Qt::UserRole + 1;
constexpr int kChannelRole = Qt::UserRole + 2;

} // namespace

bool MayServeAsReference(const TCalibrator& process, const TMeasureChannel& channel)
{
    const TSignalKind kind = SignalKindOf(process.DeviceType, process.SignalType(channel));
    // Rtd channels and reference-signal kinds count as instruments, which both thermocouple and
    // thermometer processes accept.
    const bool instrument = kind == TSignalKind::Rtd || IsReferenceSignal(kind);
    switch (process.General.ProcessKind) {
    case Codes::Thermocouple: return instrument || kind == TSignalKind::Tc;
    case Codes::Rtd1994:
    case Codes::Rtd2009: return instrument;
    // Any other process kind admits no measuring channel, so only the generation, virtual and
    // optional per-point choices remain.
    default: return false;
    }
}

std::vector<TReferenceChoice> ReferenceChoices(const TCalibrator& process, bool withPerPoint)
{
    std::vector<TReferenceChoice> choices;
    // The cap keeps each position within the uint8_t Channel field. For example, position 2 yields
    // code 2 × 65536 = 131072, and its text is numbered 3.
    for (size_t position = 0; position < process.Channels.size() && position < 256; ++position) {
        const TMeasureChannel& channel = process.Channels[position];
        if (!MayServeAsReference(process, channel))
            continue;
        choices.push_back({StringFormat(StringId::kFmtMeasuringReference, {unsigned(position + 1), channel.Serial,
                                              Codes::SignalText(process.DeviceType, process.SignalType(channel))}),
                           int(position) * 65536, Codes::EtalonMeasuring, uint8_t(position)});
    }
    const TChannelGenerate& gen = process.GenChannel;
    // A generation channel of type 0 shows "---" in place of its signal text.
    const QString signal = gen.ChannelType == 0 ? QStringLiteral("---") : Codes::GenSignalText(gen.Signal);
    // The code is the identifier + 256, so identifier 3 gives 259. Channel stays 0, so
    // FindReferenceChoice matches this entry by mode alone.
    choices.push_back({StringFormat(StringId::kFmtGenerationReference, {unsigned(gen.GenChanId), Codes::Text(Codes::GenChannelTypeBase, gen.ChannelType),
                                          signal}),
                       int(gen.GenChanId) + 256, Codes::EtalonGeneration, 0});
    choices.push_back({StringText(StringId::kLabelReferenceVirtual), Codes::EtalonVirtual * 256, Codes::EtalonVirtual, 0});
    if (withPerPoint)
        choices.push_back({StringText(StringId::kLabelReferencePerPoint), Codes::EtalonPerPoint * 256, Codes::EtalonPerPoint, 0});
    return choices;
}

int FindReferenceChoice(const std::vector<TReferenceChoice>& choices, int mode, int channel)
{
    for (size_t i = 0; i < choices.size(); ++i) {
        // Only the measuring mode compares the channel as well. For the other modes the first
        // entry of that mode is returned.
        if (choices[i].Mode == mode && (mode != Codes::EtalonMeasuring || choices[i].Channel == channel))
            return int(i);
    }
    return -1;
}

void FillReferenceList(QComboBox* list, const std::vector<TReferenceChoice>& choices)
{
    // Clearing first keeps each combo index equal to the index in `choices`, so the result of
    // FindReferenceChoice can serve as the current index.
    list->clear();
    for (const TReferenceChoice& choice : choices) {
        list->addItem(choice.Text, choice.Code);
        list->setItemData(list->count() - 1, int(choice.Mode), kModeRole);
        list->setItemData(list->count() - 1, int(choice.Channel), kChannelRole);
    }
}

bool SelectedReference(const QComboBox* list, uint8_t& mode, uint8_t& channel)
{
    const int index = list->currentIndex();
    // Returns -1 for an empty list or no selection; in that case `mode` and `channel` are left
    // untouched.
    if (index < 0)
        return false;
    mode = uint8_t(list->itemData(index, kModeRole).toInt());
    channel = uint8_t(list->itemData(index, kChannelRole).toInt());
    return true;
}
