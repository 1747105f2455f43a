/*
 * Turns the program's own message enums into a modal QMessageBox. The icon and the button set are
 * picked by switch, exec runs the box in its own event loop, and the standard button that was
 * pressed is mapped back to a TMessageAnswer. Beep passes straight to the platform beep.
 */
#include "gui/main/qt_messages.h"

#include <QApplication>
#include <QMessageBox>

TMessageAnswer TQtMessages::Show(const QString& caption, const QString& text, TMessageIcon icon,
                                 TMessageButtons buttons)
{
    // Parenting the box to the active window keeps it over that window; with no active window the
    // box opens without a parent.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case TMessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TMessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TMessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    switch (buttons) {
    case TMessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case TMessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case TMessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    // Default and escape both point to No, so in this variant Enter and Escape both answer No
    // rather than Yes.
    case TMessageButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case TMessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    // Here Enter picks No but Escape picks Cancel, so the caller can tell a refusal from backing
    // out.
    case TMessageButtons::YesNoCancelDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return TMessageAnswer::Yes;
    case QMessageBox::No: return TMessageAnswer::No;
    case QMessageBox::Cancel: return TMessageAnswer::Cancel;
    case QMessageBox::Ok: return TMessageAnswer::Ok;
    default:
        // Closed with Escape or the window button.
        return buttons == TMessageButtons::YesNo || buttons == TMessageButtons::YesNoDefaultNo ? TMessageAnswer::No
             : buttons == TMessageButtons::Ok ? TMessageAnswer::Ok
                                              : TMessageAnswer::Cancel;
    }
}

void TQtMessages::Beep()
{
    QApplication::beep();
}
