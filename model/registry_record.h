#pragma once
// What the national registry of verifications needs besides the measurements: the types of
// measuring instruments ("Типы СИ", entered once), the type and modification of each
// verified channel, the kind of a verification and its marks, and the register numbers of
// the reference instruments. Plain values; the database keeps them beside the process.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

// An approved type of measuring instrument, from the register of approved types.
struct TInstrumentType {
    int32_t Id = 0;
    QString Name;               // "Термопреобразователи сопротивления платиновые ТСП-100"
    QString RegisterNumber;     // "12345-06"
    QStringList Modifications;  // the models the type was approved with
    int IntervalMonths = 0;     // the verification interval; 0 while unknown
    bool operator==(const TInstrumentType&) const = default;
};

// The registry's side of a verified channel: which type and modification the instrument
// is, and whether and where its result went.
struct TChannelRegistry {
    TInstrumentType Type;       // Type.Id 0: no type chosen
    QString Modification;
    QDate ExportedOn;           // null while never exported
    QString ExportFile;         // the file name it went into
    bool operator==(const TChannelRegistry&) const = default;
};

// The kind of a verification as the registry counts it.
enum class TVerificationKind : uint8_t { Periodic = 0, Primary = 1 };

// The registry's side of a process: the kind of verification and the marks of a fit
// instrument (in its passport, on the instrument, the sticker's number).
struct TProcessRegistry {
    TVerificationKind Kind = TVerificationKind::Periodic;
    bool MarkPassport = true;
    bool MarkInstrument = false;
    QString Sticker;
    bool Stored = false;        // read from the database; else the laboratory's defaults apply
    bool operator==(const TProcessRegistry&) const = default;
};

// How a reference instrument is known to the registry as a measuring instrument: by the
// number of its type ("12345-06"). As a standard it is known by the register number its
// certificate carries ("3.1.ZZZ.0001.2020", TReferenceCertificate::RegisterNumber), the one
// place that number is kept.
struct TReferenceRegistry {
    QString TypeNumber;
    bool operator==(const TReferenceRegistry&) const = default;
    // Known to the registry by `registerNumber` (its certificate's) or by its type number.
    bool Known(const QString& registerNumber) const
    {
        return !registerNumber.trimmed().isEmpty() || !TypeNumber.trimmed().isEmpty();
    }
};

// The longest texts the database keeps for these fields (and the registry accepts).
constexpr int kRegistryNumberLength = 32;
constexpr int kModificationLength = 128;
constexpr int kInstrumentTypeNameLength = 255;
constexpr int kStickerLength = 128;
constexpr int kExportFileLength = 255;

// Whether `cipher` is a verification-mark cipher: one to three capital Cyrillic letters.
bool IsSignCipher(const QString& cipher);

// The last day a verification of `verified` stays valid: the date plus the interval,
// less one day. Null for an unknown interval.
QDate ValidUntil(const QDate& verified, int intervalMonths);

// The modifications as one text, one per line, and back (blank lines dropped, each trimmed).
QString ModificationsText(const QStringList& modifications);
QStringList ModificationsOf(const QString& text);

class TCalibrator;
// The type and modification proposed for a channel with signal `signalType` (the slot of
// the process's device type): those of the first channel of `previous` with the same signal
// that has a type; nothing chosen when none has. Never an export mark.
TChannelRegistry ProposedChannelRegistry(const TCalibrator& previous, uint8_t signalType);
