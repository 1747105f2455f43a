#pragma once
// Collapses and expands a group box in 10-pixel steps every 10 ms. The steps are timed
// on a worker thread; every change of height, caption and panel visibility is applied
// on the user-interface thread. A click while an animation runs is ignored: the group
// is then neither collapsed nor at its full height.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class QGroupBox;
class QWidget;

class TAnimateGroupBox : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCollapsedHeight = 25;
    static constexpr int kStep = 10;
    static constexpr int kStepMs = 10;

    // `panel` is what the group shows when expanded; the captions end in "[-]" and "[+]".
    TAnimateGroupBox(QGroupBox* group, QWidget* panel, QString expandedCaption, QString collapsedCaption,
                     QObject* parent = nullptr);
    ~TAnimateGroupBox() override;

    // The click on the group: collapse from full height, expand from collapsed height.
    void Toggle();
    bool IsRunning() const;
    int LargestHeight() const { return Largest; }

private:
    void Run(int from, bool expand);
    void Apply(int height);
    void Finish(bool expanded);
    void StopWorker();

    QPointer<QGroupBox> Group;
    QPointer<QWidget> Panel;
    QString ExpandedCaption;
    QString CollapsedCaption;
    int Largest = 0;
    QThread* Worker = nullptr;
    bool Animating = false;     // from the click until the last step is applied
};
