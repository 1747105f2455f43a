/*
 * Registry helpers: checking a mark cipher, working out the end of validity, converting the
 * modifications list to and from text, and proposing a channel's type from an earlier calibrator.
 */
#include "model/registry_record.h"

#include "model/calibrator.h"

#include <QRegularExpression>

bool IsSignCipher(const QString& cipher)
{
    // The registry's own pattern: the range А-Я of capital letters (Ё lies outside it).
    static const QRegularExpression pattern(QStringLiteral("^[А-Я]{1,3}$"));
    return pattern.match(cipher).hasMatch();
}

QDate ValidUntil(const QDate& verified, int intervalMonths)
{
    // An unset date or an interval of 0 or less gives a null date.
    if (!verified.isValid() || intervalMonths <= 0)
        return QDate();
    // QDate::addMonths clamps to the month's last day, so the 31st plus one month into a 30-day
    // month lands on the 30th, and the result is the 29th.
    return verified.addMonths(intervalMonths).addDays(-1);
}

QString ModificationsText(const QStringList& modifications)
{
    return modifications.join(QLatin1Char('\n'));
}

QStringList ModificationsOf(const QString& text)
{
    QStringList list;
    // Each line is trimmed, and blank and repeated lines are dropped with the first occurrence
    // kept, so ModificationsText of the result reproduces the cleaned list.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !list.contains(trimmed))
            list << trimmed;
    }
    return list;
}

TChannelRegistry ProposedChannelRegistry(const TCalibrator& previous, uint8_t signalType)
{
    for (const TMeasureChannel& channel : previous.Channels) {
        // Only kept channels with the same signal slot are considered, scanned in list order.
        if (!channel.Keep || previous.SignalType(channel) != signalType)
            continue;
        // A channel counts as having a type when it has either an id or a name.
        if (channel.Registry.Type.Id == 0 && channel.Registry.Type.Name.isEmpty())
            continue;
        TChannelRegistry proposed;
        proposed.Type = channel.Registry.Type;
        proposed.Modification = channel.Registry.Modification;
        // Only the type and modification are copied, so the export date and file stay empty.
        return proposed;
    }
    return TChannelRegistry();
}
