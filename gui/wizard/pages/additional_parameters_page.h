#pragma once
// "Дополнительные параметры": the laboratory's inputs of the expanded uncertainty of a 2009
// verification of resistance thermometers, shown as stored or proposed, checked and stored
// when the page is left; other processes have nothing to enter here and are told so.

#include "gui/wizard/pages/wizard_page.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class TNumericEdit;

class TAdditionalParametersPage : public TWizardPage
{
    Q_OBJECT
public:
    TAdditionalParametersPage(TWizardContext& context, QWidget* parent);

    TPageEntry Enter(int stage) override;
    TPageLeave Leave() override;
    QWidget* FieldWidget(TWizardField field) const override;

    // The results page sent the operator back for `field`: it has the focus when the page
    // is entered.
    void FocusOnEntry(TWizardField field) { PendingFocus = field; }
    // "Изменить дополнительные параметры": a completed process asks for every input again.
    bool ChangesAll() const;

    QCheckBox* ChangeAdditional() const { return ChangeBox; }
    QGroupBox* UncertaintyGroup() const { return UncertaintyBox; }
    QLabel* NothingToEnter() const { return NothingNote; }
    TNumericEdit* Uncertainty(size_t input) const { return UncertaintyEdits[input]; }
    QLabel* UncertaintyProposed() const { return ProposedNote; }

private:
    QCheckBox* ChangeBox;
    QGroupBox* UncertaintyBox;
    QLabel* NothingNote;     // says why the step is empty when the budget does not apply
    std::array<TNumericEdit*, kUncertaintyCount> UncertaintyEdits;
    QLabel* ProposedNote;    // the inputs shown are the previous process's
    TWizardField PendingFocus = TWizardField::None;
};
