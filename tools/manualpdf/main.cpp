// pelicor-manualpdf MANUAL.md OUTPUT.pdf
//
// Renders a Markdown document as an A4 PDF with Qt's own text document: headings, lists,
// tables and code blocks as Markdown knows them, page numbers at the foot. Exit code 0 on
// success; a missing input or an unwritable output is reported on the error stream.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFormat>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

// The width of the text on an A4 page with the margins below, in the document's units.
constexpr double kTextWidth = 500.0;

// Each picture is loaded into the document (printing works on a copy that keeps the
// document's resources); a window's picture is as wide as the program's window, on the page
// it takes the width of the text at most, its proportions kept.
void FitPicturesToPage(QTextDocument& document, const QString& folder)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage picture(QDir(folder).filePath(image.name()));
            if (picture.isNull()) {
                std::fprintf(stderr, "missing picture %s\n", qPrintable(image.name()));
                continue;
            }
            document.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
            if (picture.width() <= kTextWidth)
                continue;
            image.setWidth(kTextWidth);
            image.setHeight(kTextWidth * picture.height() / picture.width());
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: pelicor-manualpdf MANUAL.md OUTPUT.pdf\n");
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());

    const QString output = args.at(2);
    QDir().mkpath(QFileInfo(output).path());
    // Written beside the target and renamed, so that a failed run leaves no half a manual.
    const QString partial = output + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Руководство оператора"));
        writer.setCreator(QStringLiteral("Pelicor"));

        QTextDocument document;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        // Pictures are named relative to the manual ("images/main_window.png").
        document.setMetaInformation(QTextDocument::DocumentUrl, QUrl::fromLocalFile(QFileInfo(args.at(1)).absoluteFilePath()).toString());
        document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
        FitPicturesToPage(document, QFileInfo(args.at(1)).absolutePath());
        document.print(&writer);
    }
    QFile::remove(output);
    if (QFileInfo(partial).size() == 0 || !QFile::rename(partial, output)) {
        QFile::remove(partial);
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
