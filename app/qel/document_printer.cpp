/*
 * Fills an HTML template with texts and images supplied by QML and prints the result, either on a
 * named printer or into a PDF file. Both print overloads prepare a QPrinter, hand it to the shared
 * render step and then judge success by the printer's state. The template itself is never altered
 * by printing, so its placeholders serve again for the next document.
 */
#include "document_printer.h"

#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include "tavin/core/text.h"
#include "tavin/log/entry.h"

namespace tavin::app::qel {

namespace {

void warn(const Text& text) { log::Entry(log::Severity::Warning).write(text); }

bool has(const QJSValue& object, const char* name) { return object.hasProperty(QString::fromLatin1(name)); }

QString member(const QJSValue& object, const char* name) {
    return object.property(QString::fromLatin1(name)).toString();
}

} // namespace

DocumentPrinter::DocumentPrinter(QObject* parent)
    : QObject(parent),
      printer_(QPrinterInfo::defaultPrinterName()),
      text_(QStringLiteral("\n<body>\n<h2>{title}</h2><hr/>\n<p>{comment}</p><br/>\n</body>")) {}

void DocumentPrinter::setPrinter(const QString& name) {
    // An unknown name falls back to the default printer. The stored name can still be empty, when
    // the system has no default; print checks for that.
    printer_ = QPrinterInfo::printerInfo(name).isNull() ? QPrinterInfo::defaultPrinterName() : name;
    Q_EMIT printerChanged();
}

QStringList DocumentPrinter::printers() const { return QPrinterInfo::availablePrinterNames(); }

void DocumentPrinter::setText(const QString& text) {
    text_ = text;
    Q_EMIT textChanged();
}

void DocumentPrinter::render(QPrinter& printer, const QJSValue& resources) const {
    QTextDocument document;
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The page size comes from the target printer, so the text breaks into lines and pages to fit
    // it.
    document.setPageSize(page.size());

    QString html = text_;
    if (has(resources, "text")) {
        const QJSValue entries = resources.property(QStringLiteral("text"));
        if (entries.isArray()) {
            const int count = entries.property(QStringLiteral("length")).toInt();
            for (int i = 0; i < count; ++i) {
                const QJSValue entry = entries.property(static_cast<quint32>(i));
                if (!entry.isObject() || !has(entry, "value") || !has(entry, "id")) continue;
                // Replacements run in array order on the text so far, and a later id also matches
                // inside values inserted earlier. With {title} replaced by "{comment} 5" and then
                // {comment} by "ok", the title reads "ok 5".
                html.replace(member(entry, "id"), member(entry, "value"), Qt::CaseSensitive);
            }
        }
    }
    // Has to precede the images: setHtml replaces the whole content of the document and would
    // remove them.
    document.setHtml(html);

    const QJSValue images = resources.property(QStringLiteral("images"));
    // Without an "images" member the value is undefined, which is not an array, so the block is
    // skipped.
    if (images.isArray()) {
        QTextCursor cursor(&document);
        const int count = images.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < count; ++i) {
            const QJSValue entry = images.property(static_cast<quint32>(i));
            if (!entry.isObject() || !has(entry, "path") || !has(entry, "id")) continue;
            const QString id = member(entry, "id");
            const QImage image(member(entry, "path"));
            // Registered under the id before the insertion below, because the image format refers
            // to the picture by that name only.
            document.addResource(QTextDocument::ImageResource, QUrl(id), image);
            QTextImageFormat format;
            format.setName(id);
            format.setWidth(page.width());
            // Scales to the page width and keeps the proportions: on a page 600 wide, an image of
            // 1200 by 800 gets a height of 600 * 800 / 1200 = 400. An image that did not load has
            // width 0, and the test avoids dividing by it.
            if (!image.isNull() && image.width() > 0)
                format.setHeight(page.width() * image.height() / image.width());
            cursor.movePosition(QTextCursor::End);
            cursor.insertImage(format);
        }
    }
    document.print(&printer);
}

bool DocumentPrinter::print(const QJSValue& resources) {
    if (!resources.isObject()) return false;
    // Without a known printer Qt's painter fails silently and nothing prints.
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPrinterName(printer_);
    // The name is looked up again at printing time, since the printer may have been removed after
    // it was chosen.
    if (printer_.isEmpty() || QPrinterInfo::printerInfo(printer_).isNull() || !printer.isValid()) {
        warn(format(Text::format("Cannot print: no printer '%s'."), printer_.toStdString()));
        return false;
    }
    render(printer, resources);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        warn(format(Text::format("Printing on '%s' failed."), printer_.toStdString()));
        return false;
    }
    return true;
}

bool DocumentPrinter::print(const QUrl& filename, const QJSValue& resources) {
    if (!resources.isObject()) return false;
    QString path = filename.toLocalFile();
    if (path.isEmpty()) return false;
    // Only a name without a suffix is extended: "report" becomes "report.pdf", but "report.v2"
    // stays as it is and still receives PDF content.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    render(printer, resources);
    // The PDF writer reports a file it could not open only through its state.
    const QFileInfo written(path);
    if (printer.printerState() == QPrinter::Error || !written.exists() || written.size() == 0) {
        warn(format(Text::format("Cannot write the PDF file '%s'."), path.toStdString()));
        return false;
    }
    return true;
}

} // namespace tavin::app::qel
