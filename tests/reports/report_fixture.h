#pragma once
// Verification processes of every kind for the report tests, the protocol report over
// them, and helpers that walk a data set as the engine does or print a template to PDF.

#include "support/process_builder.h"
#include "metrology/number_format.h"
#include "reports/engine/render.h"
#include "reports/report_preparation.h"
#include "support/gui_app.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"

#include <QRegularExpression>

class ReportTest : public EvaluationTest
{
protected:
    // Fonts and paint devices need the GUI application, made before anything else
    // (a test database would otherwise make a plain core application).
    ReportTest() { EnsureGuiApplication(); }
    // Protocols are written as the programs write them: decimal commas, whatever locale
    // the tests run under.
    void SetUp() override
    {
        EvaluationTest::SetUp();
        UseProgramNumberConventions();
    }

    // A process as the report sees it after loading: device type 1, opened from the archive.
    static std::unique_ptr<TCalibrator> Opened(uint8_t processType, uint8_t processKind, uint8_t commonEtalon)
    {
        auto process = Process(processType, processKind, commonEtalon);
        process->ArchiveOpened = 1;
        process->PartyDateTime = ToDayCount(QDateTime(QDate(2025, 2, 14), QTime(9, 30)));
        process->General.ManagerFamily = QStringLiteral("Сидорова");
        process->General.ManagerName = QStringLiteral("Ирина");
        process->General.ManagerPatronymic = QStringLiteral("Павловна");
        process->General.DeviceSerial = QStringLiteral("ФР-0412");
        process->General.DeviceCertificate = {QStringLiteral("С-0412/24"), QDate(2025, 12, 31),
                                               QStringLiteral("3.1.ZZZ.0001.2020")};
        process->General.AirTemperature = 21.24f;
        process->General.Humidity = 48.0f;
        process->General.Pressure = 745.5f;
        return process;
    }

    // A linear 4-20 mA transmitter of 0-100 °C with a permissible error of 0.5 %.
    static TMeasureChannel& AddTransmitter(TCalibrator& process, std::initializer_list<std::vector<float>> readings,
                                           const QString& serial)
    {
        TMeasureChannel& ch = AddChannel(process, Codes::Sig1Current, readings);
        ch.LowSignal = 4.0;
        ch.HighSignal = 20.0;
        ch.LowMeasure = 0.0;
        ch.HighMeasure = 100.0;
        ch.MaxError = 0.5;
        ch.Precision = 1;
        ch.Serial = serial;
        return ch;
    }

    // Unified signals: six points, the upward run 0, 50, 100 °C and the downward run back.
    // Channel 1 passes (errors within 0.5 %), channel 2 fails at 50 °C.
    static std::unique_ptr<TCalibrator> UnifiedProcess()
    {
        auto process = Opened(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
        for (float t : {0.0f, 50.0f, 100.0f, 100.0f, 50.0f, 0.0f})
            AddPoint(*process, t);
        AddTransmitter(*process, {{4.0f}, {12.04f}, {19.98f}, {20.0f}, {12.08f}, {3.96f}}, QStringLiteral("П-101"));
        AddTransmitter(*process, {{4.0f}, {12.4f}, {20.0f}, {20.0f}, {12.0f}, {4.0f}}, QStringLiteral("П-102"));
        return process;
    }

    // Thermocouples of type K, class 2, against the generation channel at 100 and 200 °C;
    // channel 1 passes, channel 2 reads 3 °C high at 200 °C and fails.
    static std::unique_ptr<TCalibrator> ThermocoupleProcess()
    {
        auto process = Opened(Codes::Verification, Codes::Thermocouple, Codes::EtalonGeneration);
        AddPoint(*process, 100.0f, 100.0f);
        AddPoint(*process, 200.0f, 200.0f);
        // K: 4.096 mV at 100 °C, 8.138 mV at 200 °C, 8.260 mV at 203 °C
        for (const auto& [serial, volts] : {std::pair{"ТП-7", 0.008138f}, std::pair{"ТП-8", 0.008260f}}) {
            TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{0.004096f}, {volts}});
            ch.TcTypeCode = 4;
            ch.TcClass = 1;
            ch.Serial = QString::fromUtf8(serial);
        }
        return process;
    }

    // A Pt 100 (1994, class A) thermometer checked at 0 and 100 °C: the R0/W100 method.
    static std::unique_ptr<TCalibrator> Rtd1994Process()
    {
        auto process = Opened(Codes::Verification, Codes::Rtd1994, Codes::EtalonVirtual);
        AddPoint(*process, 0.0f, 0.0f);
        AddPoint(*process, 100.0f, 100.0f);
        AddPt100(*process, 1, {{100.03f}, {138.55f}}, QStringLiteral("ТС-31"));
        return process;
    }

    // A Pt 100 (2009, class A) thermometer at 0 and 100 °C with the uncertainty budget.
    static std::unique_ptr<TCalibrator> Rtd2009Process()
    {
        auto process = Opened(Codes::Verification, Codes::Rtd2009, Codes::EtalonVirtual);
        process->General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
        for (float t : {0.0f, 100.0f}) {
            TTemperPointSettings& p = AddPoint(*process, t, t);
            p.SluchEffRtd = 0.0;
            p.SluchEffThermo = 0.0;
        }
        AddPt100(*process, 6, {{100.0f}, {138.5055f}}, QStringLiteral("ТС-2009"));
        return process;
    }

    // A series as the archive gives it: no points, one reading per channel, each channel
    // with its own date and time; a voltage channel (range "Автовыбор") and a current one.
    static std::unique_ptr<TCalibrator> SeriesProcess()
    {
        auto process = Opened(Codes::Series, Codes::UnifiedInput, Codes::EtalonVirtual);
        TMeasureChannel& voltage = AddChannel(*process, Codes::Sig1Voltage, {{1.5f}});
        voltage.VoltRange = 4;
        voltage.View = 1;
        voltage.Serial = QStringLiteral("Н-1");
        voltage.ChanDateTime = ToDayCount(QDateTime(QDate(2025, 2, 14), QTime(10, 15, 30)));
        TMeasureChannel& current = AddTransmitter(*process, {{12.0f}}, QStringLiteral("Т-2"));
        current.View = 1;
        current.ChanDateTime = ToDayCount(QDateTime(QDate(2025, 2, 14), QTime(10, 16, 0)));
        return process;
    }

    // A class A platinum thermometer of 100 Ω of `rtdType` (1: 1994, 6: 2009), with the
    // process's reference thermometer.
    static void AddPt100(TCalibrator& process, uint8_t rtdType, std::initializer_list<std::vector<float>> readings,
                         const QString& serial)
    {
        TMeasureChannel& ch = AddChannel(process, Codes::Sig1Rtd, readings);
        ch.RtdType = rtdType;
        ch.RtdClass = 1;
        ch.NominalCode = 2;
        ch.Serial = serial;
        AddReferenceThermometer(process);
    }

    static void AddReferenceThermometer(TCalibrator& process)
    {
        TEtalon etalon;
        etalon.Thermistor.Name = QStringLiteral("ЭТС-100 № 517");
        etalon.Thermistor.Coeffs = {25.4871, -1.2e-4, 2.5e-5, 0.0, 0.5, 0.01, 0.02};
        process.Etalons.push_back(etalon);
    }

    // Walks a data set as the engine does and gives the values of `fields` on every row.
    static std::vector<QVariantList> Walk(TReportDataSet& set, const QStringList& fields, int limit = 1000)
    {
        std::vector<QVariantList> rows;
        set.First();
        while (!set.Eof() && int(rows.size()) < limit) {
            QVariantList row;
            for (const QString& f : fields)
                row << set.GetValue(f);
            rows.push_back(row);
            set.Next();
        }
        return rows;
    }

    // Prints a prepared report to a PDF in `folder` and gives its text (layout kept).
    static QString PrintedText(TProtocolReport& protocol, const TTestFolder& folder, QStringList* warnings = nullptr)
    {
        const TPreparedReport prepared = protocol.Report().Prepare();
        if (warnings)
            *warnings = prepared.Warnings;
        const QString pdf = folder.File(QStringLiteral("protocol.pdf"));
        QString error;
        EXPECT_TRUE(ExportPdf(prepared, pdf, &error)) << error.toStdString();
        const QString text = PdfToText(pdf, &error, true);
        EXPECT_FALSE(text.isEmpty()) << error.toStdString();
        return text;
    }

    // A laboratory and a numbered protocol, as the shipped templates print them.
    static TProtocolIdentity LaboratoryFixture()
    {
        TProtocolIdentity identity;
        identity.Laboratory.Organisation = QStringLiteral("ООО «Термоконтроль»");
        identity.Laboratory.Laboratory = QStringLiteral("Лаборатория температурных измерений");
        identity.Laboratory.Accreditation = QStringLiteral("RA.RU.311234");
        identity.Laboratory.Address = QStringLiteral("г. Пермь, ул. Лесная, 5");
        identity.Laboratory.Procedure = QStringLiteral("МИ 3420-2013");
        identity.Laboratory.Head = QStringLiteral("Петров А.А.");
        identity.Number = QStringLiteral("17/2025");
        identity.Owner = QStringLiteral("АО «Уралхим»");
        identity.Thermometer = {QStringLiteral("С-2024/517"), QDate(2026, 1, 31)};
        identity.Thermocouple = {QStringLiteral("С-88"), QDate()};
        return identity;
    }

    static QString ShippedTemplate(const QString& name)
    {
        return QStringLiteral(PELICOR_SOURCE_DIR "/templates/") + name;
    }
};
