/*
 * Turns a Firebird status vector into one text, with each engine message joined by a semicolon.
 */
#include "db/firebird_status.h"

#include <QStringList>

QString FirebirdStatusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[512];
    const ISC_STATUS* vector = status;
    // fb_interpret writes one message, moves vector past it, and returns zero once none is left.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        parts << QString::fromLocal8Bit(buffer);
    return parts.join(QStringLiteral("; "));
}
