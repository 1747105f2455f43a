/*
 * Turns "Pictures|*.png;*.jpg" into "Pictures (*.png *.jpg)"; a description already holding that
 * bracketed pattern is returned alone, and text without a bar comes back unchanged.
 */
#include "gui/widgets/name_filter.h"

#include <QLatin1Char>

QString QtNameFilter(const QString& barFilter)
{
    const qsizetype bar = barFilter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return barFilter;
    const QString description = barFilter.left(bar);
    const QString pattern = barFilter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.contains(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}
