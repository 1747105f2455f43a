#pragma once
// Small data sets and template builders for the report engine tests.

#include "reports/engine/data_set.h"
#include "reports/engine/prepared_report.h"
#include "reports/engine/report.h"
#include "reports/engine/template_io.h"
#include "support/gui_app.h"

#include "support/qstring_printer.h"

#include <QStringList>
#include <vector>

// Channels walked by their own callbacks, skipping channels that are not included, as
// the program's channel list does; detail sets read its cursor.
class TChannelsFixture final : public TReportDataSet
{
public:
    struct TChannel {
        int Number = 0;
        bool Included = true;
        QString Verdict;
    };
    std::vector<TChannel> Channels;
    int Cursor = 0;
    int Priors = 0;

    TChannelsFixture()
        : TReportDataSet(QStringLiteral("Каналы"),
                         {QStringLiteral("ID"), QStringLiteral("Номер канала"), QStringLiteral("ЗаключениеТ")})
    {
    }
    // Channels 1..count, all included.
    void Fill(int count)
    {
        Channels.clear();
        for (int i = 1; i <= count; ++i)
            Channels.push_back({i, true, QString()});
    }
    QVariant GetValue(const QString& field) override
    {
        if (Cursor >= int(Channels.size()))
            return QVariant();
        if (field == QLatin1String("ID"))
            return Cursor;
        if (field == u"Номер канала")
            return Channels[size_t(Cursor)].Number;
        if (field == u"ЗаключениеТ")
            return Channels[size_t(Cursor)].Verdict;
        return QVariant();
    }

protected:
    void Skip()
    {
        while (Cursor < int(Channels.size()) && !Channels[size_t(Cursor)].Included)
            ++Cursor;
    }
    void OnFirst() override
    {
        Cursor = 0;
        Skip();
    }
    void OnNext() override
    {
        ++Cursor;
        Skip();
    }
    void OnPrior() override
    {
        ++Priors;
        if (Cursor > 0)
            --Cursor;
        while (Cursor > 0 && !Channels[size_t(Cursor)].Included)
            --Cursor;
    }
    std::optional<bool> OnCheckEOF() override { return Cursor >= int(Channels.size()); }
};

// Points of the current channel: a counted set whose values follow the channel cursor.
class TPointsFixture final : public TReportDataSet
{
public:
    explicit TPointsFixture(TChannelsFixture& channels, int points = 3)
        : TReportDataSet(QStringLiteral("Измерения"),
                         {QStringLiteral("ID"), QStringLiteral("Канал"), QStringLiteral("Значение")}),
          Master(channels)
    {
        SetRowCount(points);
    }
    QVariant GetValue(const QString& field) override
    {
        if (field == QLatin1String("ID"))
            return RecNo();
        if (field == u"Канал")
            return Master.Cursor;
        if (field == u"Значение")
            return Master.Cursor * 10 + RecNo() + 0.5;
        return QVariant();
    }

private:
    TChannelsFixture& Master;
};

// A report page holding the given bands (XML of band elements), 10 mm margins, A4
// unless the page attributes give the paper.
inline QByteArray ReportXml(const QString& bands, const QString& pageAttributes = QString(),
                            const QString& rootAttributes = QString())
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<TfrxReport Version=\"4.9\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;"
               "&#13;&#10;end.\" %3>\n"
               "<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\n"
               "<TfrxReportPage Name=\"Page1\" %2 "
               "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\n%1\n"
               "</TfrxReportPage>\n</TfrxReport>\n")
        .arg(bands,
             pageAttributes.contains(QLatin1String("PaperWidth"))
                 ? pageAttributes
                 : QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" ") + pageAttributes,
             rootAttributes)
        .toUtf8();
}

// Texts of the text objects of a page, in the order they were placed.
inline QStringList PageTexts(const TPreparedPage& page)
{
    QStringList texts;
    for (const TPreparedObject& o : page.Objects)
        if (o.Kind == TPreparedKind::Text)
            texts << o.Text;
    return texts;
}

inline QStringList AllTexts(const TPreparedReport& report)
{
    QStringList texts;
    for (const TPreparedPage& p : report.Pages)
        texts << PageTexts(p);
    return texts;
}

// Objects of one template object, across all pages.
inline std::vector<const TPreparedObject*> ObjectsNamed(const TPreparedReport& report, const QString& name)
{
    std::vector<const TPreparedObject*> found;
    for (const TPreparedPage& p : report.Pages)
        for (const TPreparedObject& o : p.Objects)
            if (o.Name == name)
                found.push_back(&o);
    return found;
}

inline QString FixturePath(const QString& name)
{
    return QStringLiteral(PELICOR_SOURCE_DIR "/tests/data/") + name;
}
