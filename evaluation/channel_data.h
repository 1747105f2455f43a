#pragma once
// Result records: one per channel position, each a channel map and 128 point maps of
// tagged values addressed by key text. The report data sets read them by key, so the key
// texts, the value kinds and when a key is present are what templates rely on.

#include "evaluation/uncertainty_budget.h"
#include "model/datetime.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

constexpr int kMaxResultChannels = 128;
constexpr int kMaxResultPoints = 128;

// The kinds a result value can take; Empty is a key with no value (an undefined permissible
// value, an overloaded reading) and also what a lookup of an absent key inserts.
enum class TResultKind : uint8_t { Empty, Integer, Single, Double, DateTime, Boolean, Byte, Text };

// A tagged value. Each constructor fixes the kind, so a template reads an integer where an
// integer was written; a date-time is a day count kept apart from a plain double.
class TResultValue
{
public:
    TResultValue() = default;
    explicit TResultValue(int32_t v) : Data(v) {}
    explicit TResultValue(float v) : Data(v) {}
    explicit TResultValue(double v) : Data(v) {}
    explicit TResultValue(bool v) : Data(v) {}
    explicit TResultValue(uint8_t v) : Data(v) {}
    explicit TResultValue(const QString& v) : Data(v) {}
    static TResultValue DateTime(TDateTime days);
    // A text that is a number shown with `decimals` digits (the display pattern), or,
    // with a unit, that text, a blank and the unit. It is formatted when read, so the
    // evaluation does not format the many texts a template never asks for.
    static TResultValue NumberText(double value, int decimals);
    static TResultValue NumberText(double value, int decimals, const QString& unit);

    TResultKind Kind() const;
    bool IsEmpty() const { return Kind() == TResultKind::Empty; }

    // The value of its own kind; another kind gives the type's zero (empty text).
    int32_t ToInteger() const { return Get<int32_t>(); }
    float ToSingle() const { return Get<float>(); }
    double ToDouble() const { return Get<double>(); }
    TDateTime ToDateTime() const { return Kind() == TResultKind::DateTime ? std::get<Day>(Data).Count : 0.0; }
    bool ToBoolean() const { return Get<bool>(); }
    uint8_t ToByte() const { return Get<uint8_t>(); }
    QString ToText() const;

    // Any numeric kind as a double (a boolean as 0 or 1); text and empty give 0.
    double ToNumber() const;

    // Texts compare by what they show.
    bool operator==(const TResultValue& other) const;

private:
    struct Day {
        double Count = 0.0;
        bool operator==(const Day&) const = default;
    };
    struct Number {
        double Value = 0.0;
        int Decimals = 0;
        bool WithUnit = false;
        QString Unit;
        bool operator==(const Number&) const = default;
    };
    template <typename T> T Get() const
    {
        const T* v = std::get_if<T>(&Data);
        return v ? *v : T();
    }
    // The order of the alternatives is the order of TResultKind; a Number is a text.
    std::variant<std::monostate, int32_t, float, double, Day, bool, uint8_t, QString, Number> Data;
};

// A key text with its hash, computed once for keys that are written often.
struct TResultKey {
    explicit TResultKey(const QString& text);
    QString Text;
    size_t Hash = 0;
};

// A map from key text to value that keeps the order in which keys were first written.
// Keys compare exactly and case-sensitively; writing an existing key replaces its value
// in place.
class TResultMap
{
public:
    using Entry = std::pair<QString, TResultValue>;

    void Set(const QString& key, TResultValue value) { Set(TResultKey(key), std::move(value)); }
    void Set(const TResultKey& key, TResultValue value);
    // The value of `key`, or nullptr when the key is absent; the map is not changed.
    const TResultValue* Find(const QString& key) const;
    bool Contains(const QString& key) const { return Find(key) != nullptr; }
    // The value of `key`, or an empty value when absent (without inserting).
    TResultValue Value(const QString& key) const;
    // Lookup with insertion: an absent key is added with an empty value.
    TResultValue& Lookup(const QString& key);

    const std::vector<Entry>& Entries() const { return Items; }
    int Size() const { return int(Items.size()); }
    bool IsEmpty() const { return Items.empty(); }
    // Empties the map; its room is kept for the next filling.
    void Clear();

private:
    int IndexOf(const TResultKey& key) const;

    std::vector<Entry> Items;
    std::vector<size_t> Hashes;     // of Items' keys, in the same order
    // A bit per hash value modulo 256 of the keys present: most keys written are new,
    // and a clear bit tells so without a search.
    std::array<uint64_t, 4> Present{};
};

// The expanded uncertainty of a kind-4 point and the deviation interval it spans, with
// full precision, for the deviation chart and the characteristic fit (the point map holds
// their texts).
struct TPointBudgetResult {
    double U = 0.0;                 // Ω, coverage factor Budget.CoverageFactor
    double Rnsh = 0.0;              // Rнсх at the reference temperature, Ω
    double DeltaTUp = 0.0;          // °C
    double DeltaTDown = 0.0;        // °C
    TUncertaintyBudgetRec Budget;   // its components, for the fit's covariance and the Monte Carlo check

    // The combined standard uncertainty, Ω.
    double CombinedU() const { return Budget.CoverageFactor > 0 ? U / Budget.CoverageFactor : 0.0; }
};

// The results of one channel position.
struct TChannelDataRec {
    TResultMap Channel;                                 // parameters and conclusion
    std::array<TResultMap, kMaxResultPoints> Points;    // map k: point at position k
    // entry k: the budget of point k, when it was computed
    std::array<std::optional<TPointBudgetResult>, kMaxResultPoints> Budgets;

    void Clear();
};

using TChannelDataStore = std::array<TChannelDataRec, kMaxResultChannels>;
