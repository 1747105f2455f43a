// The results page's tree: its lines, their nesting and order, the point verdicts and
// the conclusion of the process.

#include "evaluation/channel_evaluation.h"
#include "evaluation/point_evaluation.h"
#include "evaluation/result_keys.h"
#include "evaluation/result_tree.h"
#include "support/process_builder.h"

#include <gtest/gtest.h>

namespace {

// Collects the Text of each direct child of node, in order and without grandchildren, so that a
// test can compare a node's lines with one QStringList in a single expectation.
QStringList Texts(const TResultTreeNode& node)
{
    QStringList texts;
    for (const TResultTreeNode& child : node.Children)
        texts << child.Text;
    return texts;
}

// Adds to EvaluationTest a builder for archive thermocouple processes. The tests build processes
// with Process, AddPoint and AddChannel, then check what BuildResultTree makes of them.
class ResultTree : public EvaluationTest
{
protected:
    // An archive process of thermocouples K against the generation channel.
    static std::unique_ptr<TCalibrator> ArchiveTc(std::initializer_list<std::pair<float, uint8_t>> channels,
                                                  float target)
    {
        // Builds a verification of thermocouples against the generation reference, with one point
        // at target. Each pair gives one channel with a single reading and a class, in the order
        // given.
        auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonGeneration);
        // An archive source makes BuildResultTree write the signal header and the channel lines.
        // The workstation process in the first test lacks it and gets only the two type lines.
        process->ArchiveSource = 1;
        AddPoint(*process, target);
        for (const auto& [reading, tcClass] : channels) {
            TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{reading}});
            // The tree names type code 4 "K (ТХА)", as the archive test expects.
            ch.TcTypeCode = 4;
            // The class is zero-based. The archive test passes 1 and expects "Класс ТП 2", and a
            // class of 0 is shown as class 1.
            ch.TcClass = tcClass;
        }
        return process;
    }
};

} // namespace

// A process set up on this workstation, neither from an archive source nor marked as opened, gets
// only the root title and its two type lines.
TEST_F(ResultTree, ProcessSetUpOnThisWorkstationShowsOnlyItsType)
{
    auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonGeneration);
    AddPoint(*process, 100.0f);
    AddChannel(*process, Codes::Sig1Tc, {{0.004096f}});
    TResultTree tree;
    // Codes are filled in beforehand to show that BuildResultTree empties ResultCodes instead of
    // appending to it.
    tree.ResultCodes = {1, 2, 3};
    BuildResultTree(tree, *process);
    EXPECT_EQ(tree.Root.Text, QStringLiteral("Результаты процесса"));
    EXPECT_EQ(Texts(tree.Root), (QStringList{QStringLiteral("Тип процесса: Поверка"), QStringLiteral("Вид процесса: ТП")}));
    EXPECT_TRUE(tree.Expanded);
    EXPECT_TRUE(tree.ResultCodes.empty());
    // Building the tree does not mark this process as opened; compare the archive test, where it
    // becomes 1.
    EXPECT_EQ(process->ArchiveOpened, 0);
}

TEST_F(ResultTree, ArchiveThermocoupleProcess)
{
    // class 2 at 100 °C allows 2.5 °C; 110 °C fails
    auto process = ArchiveTc({{101.0f, 1}, {110.0f, 1}}, 100.0f);
    // Units are set on the first channel only, and the header's units line expects exactly this
    // text.
    process->Channels[0].Units = QStringLiteral("°C");
    TResultTree tree;
    BuildResultTree(tree, *process);
    // Building from an archive process sets ArchiveOpened to 1.
    EXPECT_EQ(process->ArchiveOpened, 1);
    EXPECT_TRUE(tree.Expanded);
    const QStringList top = Texts(tree.Root);
    EXPECT_EQ(top.mid(2, 5), (QStringList{QStringLiteral("Выходной сигнал ИП: ТП"),
                                          QStringLiteral("Тип: K (ТХА), Класс ТП 2"),
                                          QStringLiteral("Входной сигнал ИП: напряжение"),
                                          QStringLiteral("Тип: K (ТХА)"),
                                          QStringLiteral("Единицы измерения: °C")}));
    // One node per channel in channel order, so the overall conclusion sits at index 9 here.
    EXPECT_EQ(top.mid(7), (QStringList{QStringLiteral("Канал 1"), QStringLiteral("Канал 2"),
                                       QStringLiteral("Заключение: Не годен")}));
    // Child 7 is "Канал 1" and child 8 is "Канал 2", so this is the second channel's only point.
    // Its reading is 110 against 100, ΔT = 10 > 2.5, so it fails.
    const TResultTreeNode& point = tree.Root.Children[8].Children[0];
    EXPECT_EQ(point.Text, QStringLiteral("Точка №1"));
    EXPECT_EQ(Texts(point), (QStringList{QStringLiteral("Tэт.: 100.000 °C"), QStringLiteral("Tпов.: 110.000 °C"),
                                         QStringLiteral("ΔT.: 10.000 °C"), QStringLiteral("ΔTдоп.: 2.500 °C"),
                                         QStringLiteral("Заключение: Не годен")}));
    // One code per channel in channel order. Channel 1 reads 101, so ΔT = 1 ≤ 2.5 and it passes;
    // channel 2 fails.
    EXPECT_EQ(tree.ResultCodes, (std::vector<uint8_t>{TreePassed, TreeFailed}));
}

TEST_F(ResultTree, ThermocoupleLinesOfAProcessSetUpHere)
{
    auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonGeneration);
    // Marking the process opened, without an archive source, is enough to get the point lines.
    process->ArchiveOpened = 1;     // loaded to be continued
    AddPoint(*process, 100.0f);
    // The raw reading 0.004096 is shown as "4.096 мВ", a factor of 1000.
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{0.004096f}});
    ch.TcTypeCode = 4;
    ch.TcClass = 1;
    TResultTree tree;
    BuildResultTree(tree, *process);
    // Only the two type lines precede the channel here, so channel 1 is child 2, not child 7 as in
    // the archive process.
    const QStringList lines = Texts(tree.Root.Children[2].Children[0]);
    // A point of a process set up here has twelve lines, against five for the same kind of archive
    // point.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("Eпов.: 4.096 мВ"));
    EXPECT_EQ(lines[1], QStringLiteral("Eэт.: 4.096 мВ"));
    EXPECT_EQ(lines[4], QStringLiteral("Eпр.эт.: 0.000 мВ"));
    EXPECT_EQ(lines[5], QStringLiteral("Tэт.: 100.000 °C"));
    // Class 1 (stored as 1) allows 2.5 °C at 100 °C, the same tolerance the archive test gives for
    // "Класс ТП 2".
    EXPECT_EQ(lines[10], QStringLiteral("ΔTдоп.: 2.500 °C"));
    EXPECT_EQ(lines[11], QStringLiteral("Заключение: Годен"));
    EXPECT_EQ(Texts(tree.Root).last(), QStringLiteral("Заключение: Годен"));
}

TEST_F(ResultTree, FirstNonPassingCodeDecidesTheConclusion)
{
    // at 1200 °C class 3 of type K has no tolerance ("<нет>") and class 1 allows 4.8 °C
    struct Case {
        // Reading and zero-based class of the first channel; Second is the same for the second
        // channel.
        std::pair<float, uint8_t> First;
        std::pair<float, uint8_t> Second;
        // Expected ResultCodes, one per channel in order. Conclusion is the expected last top
        // line.
        std::vector<uint8_t> Codes;
        const char* Conclusion;
    };
    // Traced: undetermined then failed ends as "<нет>", and failed then undetermined ends as "Не
    // годен". Deviations of 1 and 2 °C are within the 4.8 °C of class 1 (stored 0), so both pass.
    const Case cases[] = {
        {{1200.0f, 2}, {1210.0f, 0}, {TreeUndetermined, TreeFailed}, "Заключение: <нет>"},
        {{1210.0f, 0}, {1200.0f, 2}, {TreeFailed, TreeUndetermined}, "Заключение: Не годен"},
        {{1201.0f, 0}, {1202.0f, 0}, {TreePassed, TreePassed}, "Заключение: Годен"},
    };
    for (const Case& c : cases) {
        auto process = ArchiveTc({c.First, c.Second}, 1200.0f);
        TResultTree tree;
        BuildResultTree(tree, *process);
        EXPECT_EQ(tree.ResultCodes, c.Codes);
        EXPECT_EQ(Texts(tree.Root).last(), QString::fromUtf8(c.Conclusion));
    }
    // A single undetermined channel, so that its point lines can be read.
    auto undefined = ArchiveTc({{1200.0f, 2}}, 1200.0f);
    TResultTree tree;
    BuildResultTree(tree, *undefined);
    // The channel node is found by its text rather than by index.
    const QStringList lines = Texts(tree.Root.Child(QStringLiteral("Канал 1"))->Children[0]);
    // After the reference, measured and ΔT lines, the tolerance prints "?". The reason names the
    // point counting from 1, and the point verdict is "<нет>".
    EXPECT_EQ(lines.mid(3), (QStringList{QStringLiteral("ΔTдоп.: ?"),
                                         QStringLiteral("Причина: допуск не определен для класса и температуры в точке 1"),
                                         QStringLiteral("Заключение: <нет>")}));
}

TEST_F(ResultTree, ChannelVerdictIsTheOneTheProtocolPrints)
{
    // One channel of type K, class 1, three points against the calibrator. 1400 °C has no
    // tolerance for class 1, so a point there stays undetermined, even after a failed one:
    // the channel's verdict is the evaluation's, never the first non-passing point's.
    struct Case {
        // Reading k is taken at targets[k], so two readings use only the two 100 °C points and
        // three add the 1400 °C point.
        std::vector<float> Readings;    // at 100, 100, 1400 °C set values (first two points)
        std::vector<uint8_t> Codes;
        const char* Verdict;
        // An empty Reason means the channel has a verdict. The test checks its first character to
        // choose which expectation to run.
        const char* Reason;             // of the channel, empty when it has a verdict
        const char* Conclusion;
    };
    // Traced: in the first case point 1 fails (110 vs 100), yet point 3 leaves the channel
    // undetermined. The code is TreeUndetermined rather than failed, and the overall conclusion is
    // "<нет>".
    const Case cases[] = {
        {{110.0f, 100.0f, 1400.0f}, {TreeUndetermined}, "Заключение: не определено",
         "Причина: допуск не определен для класса и температуры в точке 3", "Заключение: <нет>"},
        {{100.0f, 100.0f, 1400.0f}, {TreeUndetermined}, "Заключение: не определено",
         "Причина: допуск не определен для класса и температуры в точке 3", "Заключение: <нет>"},
        {{110.0f, 100.0f}, {TreeFailed}, "Заключение: Не годен", "", "Заключение: Не годен"},
        {{100.5f, 100.0f}, {TreePassed}, "Заключение: Годен", "", "Заключение: Годен"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Verdict);
        // Each point's EtalonType is set to 1, the calibrator, when it is added below.
        auto process = Process(Codes::Verification, Codes::Thermocouple, Codes::EtalonPerPoint);
        process->ArchiveSource = 1;
        const float targets[] = {100.0f, 100.0f, 1400.0f};
        // The channel starts with no measure sets. The loop adds one per point, so set k belongs
        // to point k.
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {});
        for (size_t k = 0; k < c.Readings.size(); ++k) {
            AddPoint(*process, targets[k]).EtalonType = 1;
            TMIRTMeasure set;
            set.Samples.push_back({c.Readings[k], 0});
            ch.Measures.push_back(set);
        }
        ch.TcTypeCode = 4;
        // Class 0 is class 1, for which 1400 °C has no tolerance.
        ch.TcClass = 0;
        TResultTree tree;
        BuildResultTree(tree, *process);
        EXPECT_EQ(tree.ResultCodes, c.Codes);
        const TResultTreeNode& channel = *tree.Root.Child(QStringLiteral("Канал 1"));
        const QStringList lines = Texts(channel);
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.Verdict));
        // With a reason, the second-to-last channel line holds it. Without one, the channel has
        // one node per point plus its verdict line.
        if (*c.Reason)
            EXPECT_EQ(lines[lines.size() - 2], QString::fromUtf8(c.Reason));
        else
            EXPECT_EQ(lines.size(), int(c.Readings.size()) + 1);
        EXPECT_EQ(Texts(tree.Root).last(), QString::fromUtf8(c.Conclusion));

        // the protocol's evaluation of the same process says the same
        auto record = std::make_unique<TChannelDataRec>();
        // Evaluates channel 0 into the protocol record. The tree's verdict and reason must match
        // the record's verdict text and Reason value word for word.
        const int result = EvaluateChannel(*process, 0, *record);
        EXPECT_EQ(lines.last(), QStringLiteral("Заключение: ") + ChannelVerdictText(result));
        if (*c.Reason)
            EXPECT_EQ(lines[lines.size() - 2],
                      QStringLiteral("Причина: ") + record->Channel.Value(StringText(ResultKey::Reason)).ToText());
    }
}

TEST_F(ResultTree, UnifiedSignalLines)
{
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    process->ArchiveSource = 1;
    AddPoint(*process, 50.0f);
    AddPoint(*process, 100.0f);
    // Two current channels that differ only in HighMeasure, 100 and 3000.
    for (double high : {100.0, 3000.0}) {
        // Readings are 12.08 mA at the 50 point and 20 mA at the 100 point. On 4–20 mA over 0–100,
        // 12.08 gives (12.08 − 4) / 16 · 100 = 50.5 °C. That is an error of 0.5 on a span of 100,
        // or 0.50 %, which is within the 0.5 % limit.
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.08f}, {20.0f}});
        ch.LowSignal = 4.0;
        ch.HighSignal = 20.0;
        ch.HighMeasure = high;
        ch.MaxError = 0.5;
        ch.Precision = 1;
        ch.Units = QStringLiteral("°C");
    }
    // A thermocouple channel in a unified-input process, which the tree reports as a mismatched
    // signal.
    AddChannel(*process, Codes::Sig1Tc, {{1.0f}, {1.0f}});
    TResultTree tree;
    BuildResultTree(tree, *process);
    // The header's scale line shows the first channel's range, 0 to 100.
    const QStringList top = Texts(tree.Root);
    EXPECT_EQ(top.mid(2, 5), (QStringList{QStringLiteral("Выходной сигнал ИП: ток"),
                                          QStringLiteral("Тип: НП ИВ: 0.000 °C, ВП ИВ: 100.000 °C"),
                                          QStringLiteral("Входной сигнал ИП: напряжение"),
                                          QStringLiteral("Допуск,%: 0.5"),
                                          QStringLiteral("Единицы измерения: °C")}));
    // virtual reference of an archive process: four decimals in the measured quantity's
    // unit; the error is measured minus expected
    const TResultTreeNode& first = tree.Root.Children[7];
    EXPECT_EQ(Texts(first.Children[0]), (QStringList{QStringLiteral("Эталон: 50.0000 °C"),
                                                     QStringLiteral("Сигнал: 50.500 °C"),
                                                     QStringLiteral("Ошибка: 0.50 %"),
                                                     QStringLiteral("Заключение: Годен")}));
    // an overloaded reading shows "---"
    const TResultTreeNode& overload = tree.Root.Children[8];
    // Channel 2 (child 8), point 2, its signal line: the tree expects "---" for the 3000 channel's
    // 20 mA reading.
    EXPECT_EQ(overload.Children[1].Children[1].Text, QStringLiteral("Сигнал: ---"));
    // a channel of another signal gets only the reason and the verdict "<нет>"
    const TResultTreeNode& other = tree.Root.Children[9];
    EXPECT_EQ(Texts(other.Children[0]), (QStringList{QStringLiteral("Причина: тип сигнала канала не соответствует виду процесса"),
                                                     QStringLiteral("Заключение: <нет>")}));
    // The last top line is the overall conclusion, expected to be "Не годен" here.
    EXPECT_EQ(top.last(), QStringLiteral("Заключение: Не годен"));
}

TEST_F(ResultTree, TwoPointResistanceThermometer)
{
    // A two-point thermometer of the 1994 kind against a virtual reference.
    auto process = Process(Codes::Verification, Codes::Rtd1994, Codes::EtalonVirtual);
    process->ArchiveSource = 1;
    AddPoint(*process, 0.0f);
    AddPoint(*process, 100.0f);
    // Readings are given in °C. The tree shows them as resistances of a 100 Ω thermometer: 0
    // becomes 100.000 Ом and 100 becomes 138.505 Ом.
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.0f}, {100.0f}});
    ch.RtdType = 1;
    ch.RtdClass = 1;
    ch.NominalCode = 2;
    TResultTree tree;
    BuildResultTree(tree, *process);
    // Type 1, nominal code 2 and class 1 are shown as "Pt 1,3850", "100 Ом" and class "A".
    EXPECT_EQ(Texts(tree.Root)[3], QStringLiteral("Тип: Pt 1,3850, 100 Ом, Класс ТС: A"));
    const TResultTreeNode& channel = *tree.Root.Child(QStringLiteral("Канал 1"));
    // At 0 °C the point checks the deviation of R0 from nominal, 0.000, against 0.060 Ом.
    EXPECT_EQ(Texts(channel.Children[0]), (QStringList{QStringLiteral("Tэт.: 0.000 °C"), QStringLiteral("Rпов.: 100.000 Ом"),
                                                       QStringLiteral("R0.: 100.000 Ом"),
                                                       QStringLiteral("Отклонение R0: 0.000 Ом"),
                                                       QStringLiteral("Допустимое отклонение R0доп.: 0.060 Ом"),
                                                       QStringLiteral("Заключение: Годен")}));
    // W(100 °C) = 1.385055 exactly; as a single it is a little below the half
    EXPECT_EQ(Texts(channel.Children[1]), (QStringList{QStringLiteral("Tэт.: 100.000 °C"), QStringLiteral("Rпов.: 138.505 Ом"),
                                                       QStringLiteral("W100: 1.38505 "),
                                                       QStringLiteral("W100мин.: 1.38450 "),
                                                       QStringLiteral("Заключение: Годен")}));
}

TEST_F(ResultTree, Kind4PointShowsTheBudget)
{
    // the budget example: Pt 1.3850 (2009), 100 Ω, thermostat 0.02 °C, virtual reference
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonVirtual);
    process->ArchiveSource = 1;
    // Only the first entry, the thermostat instability of 0.02 °C, is non-zero.
    process->General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
    TTemperPointSettings& p = AddPoint(*process, 0.0f);
    p.SluchEffRtd = 0.0;
    p.SluchEffThermo = 0.0;
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.0f}});
    ch.RtdType = 6;
    ch.RtdClass = 1;
    ch.NominalCode = 2;
    ch.RtdMake = 0;
    TResultTree tree;
    BuildResultTree(tree, *process);
    // Type 6 with make 0 adds the 2009 standard and the wire make to the type line.
    EXPECT_EQ(Texts(tree.Root)[3], QStringLiteral("Тип: Pt 1,3850(6651-2009), Метод изготовления: Проволочный, 100 Ом, Класс ТС: A"));
    const TResultTreeNode& point = tree.Root.Child(QStringLiteral("Канал 1"))->Children[0];
    const QStringList lines = Texts(point);
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], QStringLiteral("Tэт.: 0.000 °C"));
    EXPECT_EQ(lines[2], QStringLiteral("Tпов.: 0.000 °C"));
    EXPECT_EQ(lines[4], QStringLiteral("Компоненты расширенной неопределенности"));
    // U = 2 · S · 0.02/√3 = 2 · 0.39083 · 0.011547 ≈ 0.00903 Ω, with S = 0.39083 Ω/°C.
    EXPECT_EQ(lines[5], QStringLiteral("Расширенная неопределенность U: 0.00903 Ом"));
    // The same U in °C is 2 · 0.02/√3 ≈ 0.023.
    EXPECT_EQ(lines[6], QStringLiteral("Расширенная неопределенность U: 0.023 °C"));
    // no random effects estimated from readings: infinitely many degrees of freedom, k = 2
    EXPECT_EQ(lines[7], QStringLiteral("Коэффициент охвата k: 2.00"));
    EXPECT_EQ(lines[8], QStringLiteral("Эффективное число степеней свободы νэфф: ∞"));
    // Class A at 0 °C allows 0.150 °C.
    EXPECT_EQ(lines[9], QStringLiteral("ΔTдоп.: 0.150 °C"));
    // The deviation of 0 widened by U = 0.023 °C in each direction.
    EXPECT_EQ(lines[10], QStringLiteral("Отклонение t° ТС вверх с учётом U: 0.023 °C"));
    EXPECT_EQ(lines[11], QStringLiteral("Отклонение t° ТС вниз с учётом U: -0.023 °C"));
    EXPECT_EQ(lines[12], QStringLiteral("Заключение: Годен"));

    // The budget node has four children: the thermometer budget, the thermostat budget and their
    // two combined values.
    const TResultTreeNode& budget = point.Children[4];
    ASSERT_EQ(budget.Children.size(), 4u);
    EXPECT_EQ(budget.Children[0].Text, QStringLiteral("Бюджет неопределенности измерения поверяемого ТС"));
    EXPECT_EQ(budget.Children[0].Children.size(), 6u);
    EXPECT_EQ(budget.Children[0].Children[5].Text, QStringLiteral("Чувствительность ТС, Ом/°С: 0.39083 Ом"));
    EXPECT_EQ(budget.Children[1].Text, QStringLiteral("Бюджет неопределенности измерения температуры в термостате"));
    // no reference signal: no reference sensitivity line
    EXPECT_EQ(budget.Children[1].Children.size(), 6u);
    // The thermostat term is 0.02/√3 ≈ 0.01155.
    EXPECT_EQ(budget.Children[1].Children[1].Text, QStringLiteral("Нестабильность термостата u(ts): 0.01155 Ом"));
    EXPECT_TRUE(budget.Children[2].Text.startsWith(QStringLiteral("Суммарная стандартная неопределенность измерения сопротивления")));
    // With every other temperature term zero, uc(tx) equals the thermostat term, 0.01155.
    EXPECT_EQ(budget.Children[3].Text,
              QStringLiteral("Суммарная стандартная неопределенность темп. в термостате uc(tx),°C: 0.01155 Ом"));
}

TEST_F(ResultTree, ReferenceThermometerTermsDoNotCarryOverToLaterPoints)
{
    // point 0 against a reference thermometer channel, point 1 against the calibrator
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonPerPoint);
    process->ArchiveSource = 1;
    process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
    // Point 0 uses channel 1, the second channel added, as its reference thermometer.
    AddPoint(*process, 0.0f).EtalonType = 0;
    process->Points[0].EtalonChannel = 1;
    AddPoint(*process, 0.0f).EtalonType = 1;
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.0f}, {0.0f}});
    ch.RtdType = 6;
    ch.NominalCode = 2;
    // EtalonRef 5 ties the reference channel to the record whose EtrId is 5.
    AddChannel(*process, Codes::Sig1RefRtd, {{25.5f}, {25.5f}}).EtalonRef = 5;
    // the process's own thermometer record, entered empty, and the channel's, id 5
    process->Etalons.resize(2);
    process->Etalons[1].EtrId = 5;
    process->Etalons[1].Thermistor.Coeffs[CoeffRttw] = 25.5;
    // A calibration uncertainty of 0.02 is shown halved, as 0.01000, in point 0's budget.
    process->Etalons[1].Thermistor.Coeffs[CoeffGraduationU] = 0.02;
    TResultTree tree;
    BuildResultTree(tree, *process);
    const TResultTreeNode& channel = *tree.Root.Child(QStringLiteral("Канал 1"));
    const TResultTreeNode& thermostat0 = channel.Children[0].Children[4].Children[1];
    const TResultTreeNode& thermostat1 = channel.Children[1].Children[4].Children[1];
    EXPECT_EQ(thermostat0.Children[2].Text, QStringLiteral("Градуировка ЭТС u(d tc): 0.01000 Ом"));
    // Point 1 against the calibrator reads the empty own record, so its term is 0 and point 0's
    // value does not carry over.
    EXPECT_EQ(thermostat1.Children[2].Text, QStringLiteral("Градуировка ЭТС u(d tc): 0.00000 Ом"));
    // both references have a signal: the reference sensitivity is listed
    EXPECT_EQ(thermostat0.Children.size(), 7u);
    EXPECT_EQ(thermostat1.Children.size(), 7u);
}

TEST_F(ResultTree, NeverAsksAndSaysWhatIsMissing)
{
    // two points against the calibrator; the reference sensitivity of point 2 was never
    // entered, and the class of channel 2
    auto process = Process(Codes::Verification, Codes::Rtd2009, Codes::EtalonGeneration);
    process->ArchiveSource = 1;
    process->General.Uncertainty = {0.02, 0.001, 0.001, 0.0, 0.01};
    for (float t : {0.0f, 50.0f}) {
        TTemperPointSettings& p = AddPoint(*process, t);
        p.SluchEffRtd = 0.0;
        p.SluchEffThermo = 0.0;
    }
    // A zero reference sensitivity at the second point stands for a value never entered.
    process->Points[1].EtrSense = 0.0;
    for (int i = 0; i < 2; ++i) {
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Rtd, {{0.0f}, {50.0f}});
        ch.RtdType = 6;
        ch.NominalCode = 2;
        // Class 255 leaves the second channel without a tolerance class.
        ch.RtdClass = i == 0 ? 1 : 255;
    }
    TResultTree tree;
    BuildResultTree(tree, *process);
    // The tree is still built and expanded; what is missing goes into reason lines.
    EXPECT_TRUE(tree.Expanded);
    const TResultTreeNode& first = *tree.Root.Child(QStringLiteral("Канал 1"));
    EXPECT_EQ(Texts(first.Children[0]).last(), QStringLiteral("Заключение: Годен"));
    // The point without a sensitivity shows only its reason and "<нет>", while the first point
    // still passes.
    EXPECT_EQ(Texts(first.Children[1]), (QStringList{QStringLiteral("Причина: не задана чувствительность эталона в точке 2"),
                                                     QStringLiteral("Заключение: <нет>")}));
    const TResultTreeNode& second = *tree.Root.Child(QStringLiteral("Канал 2"));
    EXPECT_EQ(Texts(second.Children[0]).first(), QStringLiteral("Причина: не задан класс допуска"));
    const QStringList top = Texts(tree.Root);
    // The overall reason joins the channel reasons as "Канал N: …" separated by "; ". Channel 2
    // lists both of its missing values.
    EXPECT_EQ(top.mid(top.size() - 2),
              (QStringList{QStringLiteral("Причина: Канал 1: не задана чувствительность эталона в точке 2; "
                                          "Канал 2: не задан класс допуска; не задана чувствительность эталона в точке 2"),
                           QStringLiteral("Заключение: <нет>")}));
}

TEST_F(ResultTree, SeriesLines)
{
    auto process = Process(Codes::Series, Codes::UnifiedInput, Codes::EtalonVirtual);
    process->ArchiveSource = 1;
    {
        // The two samples 12.0 and 12.5 average to the 12.2500 мА shown.
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.0f, 12.5f}});
        ch.Serial = QStringLiteral("A-17");
        // The stored day count is shown as day, month, year and time to the second.
        ch.ChanDateTime = ToDayCount(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)));
    }
    {
        // A resistance channel with no readings shows "<нет>" as its measured value.
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Resistance, {});
        ch.ResistRange = 1;
        ch.WireScheme = 0;
    }
    TResultTree tree;
    BuildResultTree(tree, *process);
    // In a series only the two type lines precede the channels, so channel 1 is child 2.
    EXPECT_EQ(Texts(tree.Root.Children[2]), (QStringList{QStringLiteral("Номер датчика: A-17"),
                                                         QStringLiteral("Дата/Время: 05.03.2024 14:30:00"),
                                                         QStringLiteral("Сигнал: ток"),
                                                         QStringLiteral("Измеренное значение: 12.2500 мА")}));
    // Range 1 and wire scheme 0 are shown as "2 кОм" and "3-х проводная".
    EXPECT_EQ(Texts(tree.Root.Children[3]).mid(2), (QStringList{QStringLiteral("Сигнал: сопротивление"),
                                                                QStringLiteral("Диапазон: 2 кОм"),
                                                                QStringLiteral("Схема измерения: 3-х проводная"),
                                                                QStringLiteral("Измеренное значение: <нет>")}));
    // The series tree does not end with a line that starts with the text of string 566.
    EXPECT_FALSE(Texts(tree.Root).last().startsWith(StringText(566)));
}
