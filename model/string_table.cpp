/*
 * Builds the text table from compiled-in data on first use and answers every lookup by identifier
 * from that one table. StringText, StringIds and StringFormat all read it. FormatText fills %u, %d
 * and %s in order from TFormatArg values that hold either a number or a text. StringFormat is
 * FormatText applied to a table text.
 */
#include "model/string_table.h"

#include <QStringList>

#include <vector>

namespace {

// The included data becomes one string literal, and the semicolon below ends the definition.
// Table() parses it as lines of the form "id<TAB>text", skipping lines that start with '#'.
const char kStringData[] =
#include "resources/strings_data.inc"
    ;

// The table has kMaxId + 1 slots, so identifiers 0 through 2000 fit. kApplicationTitle, at 2000,
// is the highest.
constexpr int kMaxId = 2000;

// Parsed once into a flat table indexed by identifier; immutable afterwards, so
// readers from any thread are safe.
const std::vector<QString>& Table()
{
    // A function-local static is initialised exactly once, on the first call, and the language
    // makes that initialisation thread-safe.
    static const std::vector<QString> table = [] {
        std::vector<QString> t(kMaxId + 1);
        const QString all = QString::fromUtf8(kStringData);
        for (const QString& line : all.split(QLatin1Char('\n'))) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            // A tab at position 0 leaves no identifier, and a missing tab leaves no text. Both
            // kinds of line are skipped.
            if (tab <= 0)
                continue;
            bool ok = false;
            const int id = line.left(tab).toInt(&ok);
            // Malformed or out-of-range identifiers are dropped silently. When the same identifier
            // appears twice, the later line overwrites the earlier one.
            if (!ok || id < 0 || id > kMaxId)
                continue;
            QString text = line.mid(tab + 1);
            // The two characters backslash and n become a real newline, so a one-line entry can
            // hold multi-line text.
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            t[size_t(id)] = text;
        }
        return t;
    }();
    return table;
}

} // namespace

QString StringText(int id)
{
    if (id < 0 || id > kMaxId)
        return QString();
    return Table()[size_t(id)];
}

QList<int> StringIds()
{
    QList<int> ids;
    const auto& t = Table();
    // A slot that no line filled keeps a default-constructed, null QString. isNull, not isEmpty,
    // is what tells those slots apart.
    for (size_t id = 0; id < t.size(); ++id)
        if (!t[id].isNull())
            ids.append(int(id));
    return ids;
}

QString TFormatArg::ToText() const
{
    if (const auto* n = std::get_if<qint64>(&Value))
        return QString::number(*n);
    return std::get<QString>(Value);
}

qint64 TFormatArg::ToNumber() const
{
    if (const auto* n = std::get_if<qint64>(&Value))
        return *n;
    // A text given where a number is expected is converted with toLongLong. Text that is not a
    // number gives 0.
    return std::get<QString>(Value).toLongLong();
}

QString FormatText(const QString& format, std::initializer_list<TFormatArg> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A '%' that is the last character is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar spec = format.at(i + 1);
        if (spec == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (spec == QLatin1Char('u') || spec == QLatin1Char('d') || spec == QLatin1Char('s')) {
            // Missing arguments leave their conversion out, and extra arguments are ignored. For
            // example, FormatText("Канал %u: %s", {3}) gives "Канал 3: ".
            if (next != args.end()) {
                // For %u and %d, a text argument goes through ToNumber and back to decimal. A
                // negative number prints with its sign even under %u.
                out += spec == QLatin1Char('s') ? next->ToText() : QString::number(next->ToNumber());
                ++next;
            }
            ++i;
        } else {
            // Only the '%' is written here. The next character is copied on the following pass, so
            // "%x" stays "%x".
            out += c;
        }
    }
    return out;
}

QString StringFormat(int id, std::initializer_list<TFormatArg> args)
{
    return FormatText(StringText(id), args);
}
