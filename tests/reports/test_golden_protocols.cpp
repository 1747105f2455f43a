// Each shipped protocol laid out for a fixed process and kept as a golden file: every
// object's page, place, size and text. A change of the layout or of a text shows as a
// difference to review; a wanted change is accepted by writing the files anew with
// PELICOR_UPDATE_GOLDEN=1 set.

#include "report_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

class GoldenProtocols : public ReportTest
{
protected:
    // The pages as lines: "page 1 210x297", then per object its kind, name, rectangle (px,
    // one decimal) and text (line breaks as "\n").
    static QString Describe(const TPreparedReport& report)
    {
        QString out;
        const auto num = [](double v) { return QString::number(v, 'f', 1); };
        for (int p = 0; p < report.PageCount(); ++p) {
            const TPreparedPage& page = report.Pages[size_t(p)];
            out += QStringLiteral("page %1 %2x%3\n").arg(p + 1).arg(page.PaperWidthMm).arg(page.PaperHeightMm);
            for (const TPreparedObject& o : page.Objects) {
                static const char* const kinds[] = {"text", "line", "shape", "picture", "placeholder"};
                QString text = o.Text;
                text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
                out += QStringLiteral("  %1 %2 %3 %4 %5 %6 | %7\n")
                           .arg(QLatin1String(kinds[int(o.Kind)]), o.Name, num(o.Rect.left()), num(o.Rect.top()),
                                num(o.Rect.width()), num(o.Rect.height()), text);
            }
        }
        for (const QString& w : report.Warnings)
            out += QStringLiteral("warning %1\n").arg(w);
        return out;
    }

    void Check(TCalibrator& process, const QString& templateName)
    {
        TProtocolReport protocol(process);
        protocol.Identity = LaboratoryFixture();
        protocol.Identity.IssueDate = QDate(2025, 2, 17);   // the day the number was given
        protocol.Report().StartTime = QDateTime(QDate(2025, 2, 14), QTime(12, 0));
        const TReportPreparation r = protocol.PrepareReport(ShippedTemplate(templateName));
        ASSERT_TRUE(r.Prepared) << r.Error.toStdString();
        const QString actual = Describe(protocol.Report().Prepare());

        const QString path = QStringLiteral(PELICOR_SOURCE_DIR "/tests/reports/golden/") +
                             QFileInfo(templateName).completeBaseName() + QStringLiteral(".txt");
        if (qEnvironmentVariableIsSet("PELICOR_UPDATE_GOLDEN")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual.toUtf8());
            return;
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        const QStringList got = actual.split(QLatin1Char('\n'));
        // The first lines that differ, with their line number, say what moved.
        int shown = 0;
        for (qsizetype i = 0; i < std::max(expected.size(), got.size()) && shown < 10; ++i) {
            const QString e = i < expected.size() ? expected[i] : QStringLiteral("<none>");
            const QString g = i < got.size() ? got[i] : QStringLiteral("<none>");
            if (e != g) {
                ADD_FAILURE() << templateName.toStdString() << " line " << i + 1 << "\n  golden: " << e.toStdString()
                              << "\n  now:    " << g.toStdString();
                ++shown;
            }
        }
    }
};

TEST_F(GoldenProtocols, UnifiedSignal)
{
    auto process = UnifiedProcess();
    Check(*process, QStringLiteral("Протокол унифицированный сигнал.fr3"));
}

TEST_F(GoldenProtocols, Thermocouples)
{
    auto process = ThermocoupleProcess();
    Check(*process, QStringLiteral("Протокол ТП.fr3"));
}

TEST_F(GoldenProtocols, ResistanceThermometers1994)
{
    auto process = Rtd1994Process();
    Check(*process, QStringLiteral("Протокол ТС ГОСТ 6651-94.fr3"));
}

TEST_F(GoldenProtocols, ResistanceThermometers2009)
{
    auto process = Rtd2009Process();
    Check(*process, QStringLiteral("Протокол ТС ГОСТ 6651-2009.fr3"));
}

TEST_F(GoldenProtocols, ResistanceThermometerCharacteristic)
{
    auto process = Rtd2009Process();
    Check(*process, QStringLiteral("Индивидуальная характеристика.fr3"));
}

TEST_F(GoldenProtocols, ThermocoupleCharacteristic)
{
    auto process = ThermocoupleProcess();
    Check(*process, QStringLiteral("Индивидуальная характеристика ТП.fr3"));
}

TEST_F(GoldenProtocols, Series)
{
    auto process = SeriesProcess();
    Check(*process, QStringLiteral("Серия измерений.fr3"));
}

} // namespace
