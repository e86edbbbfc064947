#pragma once
// tavin::app::qel::DocumentPrinter: fills an HTML template with text
// substitutions, appends images at page width and prints the page on a
// system printer or into a PDF file. GUI thread only; printing blocks.
//
// Substituted values go in as they are (the caller's values may hold
// markup): whoever passes user text escapes it.

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QPrinter;

namespace tavin::app::qel {

class DocumentPrinter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)
    Q_PROPERTY(QStringList printers READ printers)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit DocumentPrinter(QObject* parent = nullptr);

    QString printer() const { return printer_; }
    // An unknown name selects the system's default printer.
    void setPrinter(const QString& name);
    QStringList printers() const;
    QString text() const { return text_; }
    void setText(const QString& text);

    // Prints on the selected printer. False when `resources` is not an
    // object or the printer fails.
    Q_INVOKABLE bool print(const QJSValue& resources);
    // Writes a PDF file (".pdf" added to a name without suffix). False when
    // `resources` is not an object, the URL has no local path, or the file
    // was not written.
    Q_INVOKABLE bool print(const QUrl& filename, const QJSValue& resources);

Q_SIGNALS:
    void printerChanged();
    void textChanged();

private:
    void render(QPrinter& printer, const QJSValue& resources) const;

    QString printer_;
    QString text_;
};

} // namespace tavin::app::qel
