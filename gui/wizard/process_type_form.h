#pragma once
// "Выбор типа процесса": the operator confirms the type and kind of a process, its
// comment and, for a multi-function instrument, the stages to run. Shown before a new
// process is stored and before a stored one is continued.

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListWidget;
class TCalibrator;

class TProcessTypeForm : public QDialog
{
    Q_OBJECT
public:
    TProcessTypeForm(TCalibrator& process, QWidget* parent = nullptr);

    QButtonGroup* TypeChoice() const { return Types; }
    QButtonGroup* KindChoice() const { return Kinds; }
    QGroupBox* StageGroup() const { return Stages; }
    QListWidget* StageList() const { return StageItems; }
    QLineEdit* CommentEdit() const { return Comment; }

    // "ОК": runs every check, taking over what passed; closes only when all passed.
    void accept() override;

private:
    void TypeClicked(int type);
    void KindClicked(int kind);
    void UpdateStageGroup();

    TCalibrator& Process;
    QButtonGroup* Types;
    QButtonGroup* Kinds;
    QGroupBox* Stages;
    QListWidget* StageItems;
    QLineEdit* Comment;
};
