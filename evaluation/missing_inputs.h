#pragma once
// The inputs an evaluation of a process would lack, found before anything is evaluated.
// A class, tolerance, type, nominal R0, reference record or sensitivity that was never
// entered (255, −1, 0, an empty record) must not yield "Годен" or "Не годен": the point
// is then not determined, and the gap names what is missing, where. The pass reads the
// process only; the setup wizard asks for what it finds, the evaluation reports it.

#include <QString>
#include <cstdint>
#include <vector>

class TCalibrator;

// What is missing. The values are the string-table ids of the operator's texts.
enum class TInputGapKind : int {
    ProcessKind = 1701,         // "не задан вид процесса"
    SignalKind = 1702,          // "тип сигнала канала не соответствует виду процесса"
    TcType = 1703,              // "не задан тип термопары"
    TcClass = 1704,             // "не задан класс допуска"
    RtdType = 1705,             // "не задан тип термометра сопротивления"
    RtdClass = 1706,            // "не задан класс допуска"
    RtdNominal = 1707,          // "не задано номинальное сопротивление R0"
    Tolerance = 1708,           // "не задан допуск"
    SignalRange = 1709,         // "не задан диапазон сигнала"
    MeasureRange = 1710,        // "не задан диапазон измеряемой величины"
    ReferenceChannel = 1711,    // "не задан эталонный канал"
    EtrRecord = 1712,           // "не задан эталонный термометр (ЭТС) канала %u"
    EtcRecord = 1713,           // "не задан сертификат эталонной термопары (ЭТП) канала %u"
    EtrSense = 1714,            // "не задана чувствительность эталона"
    MeterErrorLimit = 1715,     // "не задан предел погрешности измерителя"
    NoReadings = 1716,          // "нет отсчетов"
    ToleranceUndefined = 1717,  // "допуск не определен для класса и температуры"
    Calculation = 1718,         // "расчет невозможен (деление на ноль или недопустимая операция)"
    NoSignal = 1780,            // "не задан тип сигнала канала"
    NoPoints = 1781,            // "нет точек поверки"
    NoCriterion = 1782,         // "для этого типа и вида процесса нет критерия годности"
    NoChannels = 1783,          // "нет каналов"
    ReferenceNoTemperature = 1784,  // "эталонный канал %u не дает температуры"
    ReferenceSensor = 1785,     // "не задан тип датчика эталонного канала %u"
    TransferFunction = 1786,    // "не задана функция преобразования"
    ToleranceZero = 1787,       // "допуск равен 0"
    Rtd1994Type = 1788,         // "тип ТС %s по ГОСТ 6651-94 не имеет ... выберите тип по ГОСТ 6651-2009"
    TcInverseRange = 1789,      // "ЭДС вне диапазона обратной функции термопары"
};

// Where the gap is: a channel position and a point position, −1 when it concerns every
// channel or every point. A missing reference instrument is a gap of the reference
// channel that names it.
struct TInputGap {
    TInputGapKind Kind = TInputGapKind::Calculation;
    int Channel = -1;
    int Point = -1;
    int Code = -1;              // the type code a text names (Rtd1994Type)

    bool operator==(const TInputGap&) const = default;

    // What is missing, with the point when there is one: "не задана чувствительность
    // эталона в точке 2".
    QString Text() const;
    // The same with the channel in front, for a list of the whole process:
    // "Канал 1: не задан класс допуска".
    QString ListText() const;
};
using TInputGapVector = std::vector<TInputGap>;

// Gaps of channel i that concern the channel as a whole (its signal, class, tolerance,
// type, transfer function, ranges, nominal R0; the process type and kind, the points and
// the uncertainty inputs of the laboratory).
TInputGapVector ChannelInputGaps(const TCalibrator& process, int channelIndex);

// Gaps of point k as channel i is evaluated there (its reference channel and instrument,
// or the type of a measuring channel used as reference, the reference sensitivity of a
// kind-4 budget, the readings).
TInputGapVector PointInputGaps(const TCalibrator& process, int channelIndex, int pointIndex);

// Every gap of a verification, channel by channel and point by point, each once: what the
// evaluation of this process will lack.
TInputGapVector ProcessInputGaps(const TCalibrator& process);

// The distinct texts of `gaps`, joined by "; ", for a channel's reason.
QString JoinGapTexts(const TInputGapVector& gaps);
