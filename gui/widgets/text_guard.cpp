/*
 * Attaches a validator to a line edit that removes every character outside Windows-1251 as it is
 * typed or pasted. It keeps the refusal text as a property of the edit and shows it in a tooltip
 * under the edit once the event loop next runs.
 */
#include "gui/widgets/text_guard.h"

#include "db/win1251_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QValidator>
#include <algorithm>

namespace {

// The name of the dynamic property that holds the last refusal; LastDatabaseTextRefusal reads it
// back.
constexpr const char* kLastRefusal = "databaseTextRefusal";

class TWin1251Validator : public QValidator
{
public:
    TWin1251Validator(QLineEdit* edit, QString field) : QValidator(edit), Edit(edit), Field(std::move(field)) {}

    State validate(QString& input, int& pos) const override
    {
        int bad = FirstCharacterOutsideWin1251(input);
        if (bad < 0)
            return Acceptable;
        // The message names the first offending character and is built before anything is removed.
        const QString refusal = Win1251RefusalText(Field, input, bad);
        // Every such character goes, a pair of surrogates as one; the cursor keeps its place
        // among the characters that stay.
        while (bad >= 0) {
            // A high surrogate followed by another unit is removed with it as one character.
            const int length = input.at(bad).isHighSurrogate() && bad + 1 < input.size() ? 2 : 1;
            input.remove(bad, length);
            if (pos > bad)
                pos -= std::min(length, pos - bad);
            bad = FirstCharacterOutsideWin1251(input);
        }
        Tell(refusal);
        return Acceptable;
    }

private:
    void Tell(const QString& refusal) const
    {
        // Shown once the edit has taken the corrected text.
        const QPointer<QLineEdit> edit = Edit;
        // The QPointer drops the tooltip if the edit was destroyed before the timer fired.
        QTimer::singleShot(0, Edit, [edit, refusal] {
            if (edit && edit->isVisible())
                QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), refusal, edit);
        });
        Edit->setProperty(kLastRefusal, refusal);
    }
    QLineEdit* Edit;
    QString Field;
};

} // namespace

void GuardDatabaseText(QLineEdit* edit, const QString& field)
{
    // A label such as "Зав. номер:" is kept without its colon, for use in the messages.
    QString name = field.trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    edit->setValidator(new TWin1251Validator(edit, name));
}

QString LastDatabaseTextRefusal(const QLineEdit& edit)
{
    return edit.property(kLastRefusal).toString();
}
