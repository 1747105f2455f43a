#include "gui/widgets/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace {
// Characters kept whole before the label starts to shorten its text.
constexpr int kLeastCharacters = 6;
// Rounding of fractional glyph advances: a text measured to fit exactly is not shortened.
constexpr int kSlack = 2;
} // namespace

TElidedLabel::TElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    // No automatic indent beside the frame: the room the text gets is the room measured here.
    setIndent(0);
}

void TElidedLabel::SetFullText(const QString& text)
{
    Full = text;
    setToolTip(text.trimmed());
    updateGeometry();
    ShowElided();
}

void TElidedLabel::SetPreferredWidth(int width)
{
    Preferred = width;
    updateGeometry();
}

void TElidedLabel::KeepWhole()
{
    Whole = true;
    updateGeometry();
}

int TElidedLabel::TextRoom() const
{
    return contentsRect().width() - 2 * margin();
}

QSize TElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    const int frame = width() - contentsRect().width() + 2 * margin();
    if (Whole)
        return QSize(fontMetrics().horizontalAdvance(Full) + frame + kSlack, whole.height()).expandedTo(minimumSize());
    const QString least = Full.left(kLeastCharacters) + QChar(0x2026);
    return QSize(std::min(whole.width(), fontMetrics().horizontalAdvance(least) + frame), whole.height())
        .expandedTo(minimumSize());
}

QSize TElidedLabel::sizeHint() const
{
    const int frame = width() - contentsRect().width() + 2 * margin();
    return QSize(std::max(Preferred, fontMetrics().horizontalAdvance(Full) + frame + kSlack), QLabel::sizeHint().height());
}

void TElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    ShowElided();
}

void TElidedLabel::ShowElided()
{
    const QString shown = fontMetrics().elidedText(Full, Qt::ElideMiddle, std::max(0, TextRoom()));
    if (shown != text())
        QLabel::setText(shown);
}
