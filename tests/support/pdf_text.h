#pragma once
// The text of a PDF file as poppler's pdftotext reads it (pages separated by form
// feeds), to check printed reports for their values in their order.

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

// Empty with `error` set when pdftotext is missing or fails. Layout mode keeps the
// reading order of each line of the page.
inline QString PdfToText(const QString& pdfPath, QString* error = nullptr, bool layout = false)
{
    QProcess p;
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << pdfPath << QStringLiteral("-");
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext: ") + p.errorString() + QString::fromUtf8(p.readAllStandardError());
        p.kill();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number of pages pdftotext finds (form feeds end every page).
inline int PdfPageCount(const QString& text)
{
    return int(text.count(QLatin1Char('\f')));
}

// Whether the texts appear in `text` in this order.
inline bool InOrder(const QString& text, const QStringList& parts)
{
    qsizetype at = 0;
    for (const QString& part : parts) {
        at = text.indexOf(part, at);
        if (at < 0)
            return false;
        at += part.size();
    }
    return true;
}

// Page `page` (1-based) of a PDF as poppler's pdftoppm paints it at `dpi`, to check where
// things land on the paper; a null image with `error` set when pdftoppm fails.
inline QImage PdfPageImage(const QString& pdfPath, int page, int dpi, QString* error = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), pdfPath});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftoppm: ") + p.errorString() + QString::fromUtf8(p.readAllStandardError());
        p.kill();
        return QImage();
    }
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}
