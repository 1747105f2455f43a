#pragma once
// The reference of a process or of a point: a measuring channel that may serve as
// reference for the process kind, the generation channel, a virtual reference, or (for
// the process only) one reference per point. Each choice carries its code: mode × 256 +
// channel position × 65536, the generation channel its identifier + 256.

#include <QString>
#include <cstdint>
#include <vector>

class QComboBox;
class TCalibrator;
struct TMeasureChannel;

struct TReferenceChoice {
    QString Text;
    int Code = 0;
    uint8_t Mode = 0;       // Codes::EtalonMode
    uint8_t Channel = 0;    // position of the measuring channel (mode 0), else 0
};

// Whether the channel may be the reference of a process of its kind: for thermocouple
// processes thermocouples, thermometers and both reference instruments; for thermometer
// processes thermometers and both reference instruments; none for unified signals.
bool MayServeAsReference(const TCalibrator& process, const TMeasureChannel& channel);

// The choices in list order; "по точкам" only for the process-wide list.
std::vector<TReferenceChoice> ReferenceChoices(const TCalibrator& process, bool withPerPoint);

// The choice of a mode (and, for a measuring channel, its position); -1 when none.
int FindReferenceChoice(const std::vector<TReferenceChoice>& choices, int mode, int channel);

// Fills a choice list; each item carries its code and, for reading back, its mode and
// channel.
void FillReferenceList(QComboBox* list, const std::vector<TReferenceChoice>& choices);
// Mode and channel of the selected item; false when nothing is selected.
bool SelectedReference(const QComboBox* list, uint8_t& mode, uint8_t& channel);
