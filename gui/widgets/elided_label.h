#pragma once
// A one-line label that gives way when its window is narrow: the text is shortened in the
// middle ("/home/…/pelicor.fdb") instead of being cut at the edge, and the whole text stays
// in the tooltip and in FullText(). Its width asks only for the room the shortened text needs.

#include <QLabel>

class TElidedLabel : public QLabel
{
public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    // The width the label asks for when the window has the room, however short its text.
    void SetPreferredWidth(int width);
    // A short text that must never be shortened (a port, a device): the label keeps it whole
    // and lets the labels that may shorten give way.
    void KeepWhole();
    const QString& FullText() const { return Full; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowElided();
    int TextRoom() const;

    QString Full;
    int Preferred = 0;
    bool Whole = false;
};
