#pragma once
// Windows sized for their texts. Whatever the font and the desktop's scaling, a window
// is made at least as wide as its title needs, so that the title bar shows it whole
// ("Выбор прибора для работы", not "Выбор п... работы"); layouts see to the rest.

class QApplication;

// Watches every window of the program as it is shown. Safe to call more than once.
void InstallWindowFitting(QApplication& app);

// The width a window needs for its title in the title bar, icon and buttons included.
int TitleWidth(const class QWidget& window);

// Keeps a window inside `area`, the screen's available area: a window that would open larger
// than the screen (a desktop scaled to 150 % on 1280×1024 leaves 853×683) is made as large as
// the area allows, never smaller than its layout needs, and moved so that it lies on it.
void FitIntoArea(QWidget& window, const class QRect& area);
