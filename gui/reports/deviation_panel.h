#pragma once
// The deviation chart and the individual characteristic of an evaluated process, side by
// side with the results: the chart of one channel or of all channels together, the fitted
// coefficients with their uncertainties and residuals, and saving the chart as PNG or SVG.
// The panel keeps its own copies of what it shows, never the process.

#include "charts/deviation_chart.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// The chart drawn by the core painter at the widget's size.
class TDeviationChartView final : public QWidget
{
public:
    explicit TDeviationChartView(QWidget* parent = nullptr);
    void SetChart(const TDeviationChart& chart);
    const TDeviationChart& Chart() const { return Shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDeviationChart Shown;
};

class TDeviationPanel final : public QWidget
{
public:
    explicit TDeviationPanel(QWidget* parent = nullptr);

    // Takes the charts and characteristics of a process whose store EvaluateForCharts (or
    // the report preparation) has filled.
    void ShowResults(const TCalibrator& process, const TChannelDataStore& store);
    void Clear();

    // The chart on show and the lines of the characteristic beside it.
    const TDeviationChart& Chart() const;
    QStringList CharacteristicText() const;
    int ChannelCount() const { return int(Channels.size()); }
    void SelectChannel(int row);
    void SetAllChannels(bool all);

    // "Сохранить график…" asks for the file through this function (tests answer it).
    std::function<QString(const QString& filter)> ChooseFile;

private:
    void Update();
    void Save();

    struct TChannelView {
        TDeviationChart Chart;
        QStringList Characteristic;
    };
    std::vector<TChannelView> Channels;
    TDeviationChart AllChannels;

    QComboBox* ChannelChoice = nullptr;
    QCheckBox* AllChoice = nullptr;
    QPushButton* SaveButton = nullptr;
    TDeviationChartView* View = nullptr;
    QPlainTextEdit* Text = nullptr;
};

// The window of its own, opened from the process list for the chosen process.
class TDeviationWindow final : public QDialog
{
public:
    TDeviationWindow(const TCalibrator& process, const TChannelDataStore& store, QWidget* parent = nullptr);
    TDeviationPanel& Panel() { return *PanelWidget; }

private:
    TDeviationPanel* PanelWidget = nullptr;
};
