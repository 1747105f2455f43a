#pragma once
// The program's vocabulary: every text the operator sees, every report field
// and result key name and every diagnostic log line, addressed by a number.

#include <QList>
#include <QString>
#include <initializer_list>
#include <variant>

// Text of an identifier; an identifier that is not in the table gives the empty text.
QString StringText(int id);

// One value put into a format: %u and %d take numbers, %s takes text.
class TFormatArg
{
public:
    TFormatArg(int v) : Value(qint64(v)) {}
    TFormatArg(unsigned v) : Value(qint64(v)) {}
    TFormatArg(long v) : Value(qint64(v)) {}
    TFormatArg(unsigned long v) : Value(qint64(v)) {}
    TFormatArg(long long v) : Value(qint64(v)) {}
    TFormatArg(unsigned long long v) : Value(qint64(v)) {}
    TFormatArg(const QString& v) : Value(v) {}
    TFormatArg(const char* v) : Value(QString::fromUtf8(v)) {}

    QString ToText() const;
    qint64 ToNumber() const;

private:
    std::variant<qint64, QString> Value;
};

// Fills %u, %d and %s of the format from the arguments in order; "%%" is one percent
// sign and a percent sign before anything else stays as it is. Missing arguments
// leave their conversion out.
QString FormatText(const QString& format, std::initializer_list<TFormatArg> args);

// Formatted text of an identifier.
QString StringFormat(int id, std::initializer_list<TFormatArg> args);

// Every identifier present, ascending (for tests and tools).
QList<int> StringIds();
