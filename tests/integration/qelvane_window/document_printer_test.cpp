/*
 * Prints a report through DocumentPrinter, to a queue or to a PDF file, and judges the result from
 * outside with the poppler command-line tools. The fixture holds the Qt objects, which a test
 * creates with start() once the environment is as it wants it. The queue test first brings up a
 * private cupsd and polls for the file its queue writes. The other two need no print system: one
 * inspects the written PDFs, the other checks that refused calls return false and leave nothing on
 * disk.
 */
#include "document_printer.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/eventually.h"
#include "support/scoped_env.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace tavin::app::qel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// QGuiApplication takes argc by reference and needs argc and argv for as long as it lives, so they
// have static storage instead of being locals of start().
int argc = 1;
char program[] = "document_printer_test";
char* argv[] = {program, nullptr};

// The lone "-" sends the text to standard output, and -layout keeps words of one printed line
// together, so a whole title can be matched as one substring. A file that can't be read gives no
// text, since the error output is dropped.
std::string pdf_text(const fs::path& pdf) {
    return test::shell("pdftotext -layout " + test::shell_quote(pdf.string()) + " - 2>/dev/null").out;
}
// Relies on pdfinfo exiting with a non-zero code for a file that is absent, truncated or not a
// PDF.
bool pdf_accepted(const fs::path& pdf) {
    return test::shell("pdfinfo " + test::shell_quote(pdf.string()) + " >/dev/null 2>&1").exit_code == 0;
}
QUrl file_url(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

class DocumentPrinterTest : public ::testing::Test {
protected:
    // The application comes after the print system's environment is set.
    void start() {
        application_.emplace(argc, argv);
        engine_.emplace();
        printer_.emplace();
    }
    // The three text items cover different cases: a plain value, a value with escaped markup that
    // should print as literal "<b>", and an item without a value. start() must have run, because
    // the engine makes the object.
    QJSValue resources(const fs::path& image) {
        return engine_->evaluate(QStringLiteral(
                                    "({ text: [{ id: '{title}', value: 'Orvane KPR Melding - 17-12-2026' },"
                                    "          { id: '{comment}', value: 'Onderwerp: Gate &lt;b&gt; open' },"
                                    "          { id: 'missing' }],"
                                    "   images: [{ id: 'report://1', path: '%1' }] })")
                                    .arg(QString::fromStdString(image.string())));
    }
    // Pure red on a page of otherwise black text lets the PDF test find the picture by colour
    // alone.
    fs::path red_picture() {
        const fs::path path = dir_ / "picture.png";
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(path.string()));
        return path;
    }

    test::Temp_dir dir_;
    // Optional, so that building the fixture creates no application yet. Members are destroyed in
    // reverse order: the printer goes first, then the engine, then the application, and the folder
    // last.
    std::optional<QGuiApplication> application_;
    std::optional<QJSEngine> engine_;
    std::optional<DocumentPrinter> printer_;
};

// A print system of the test's own: cupsd on a socket in the test's folder,
// one queue whose only filter passes the job through to a file: device.
class Print_system {
public:
    explicit Print_system(const fs::path& root) : root_(root) {
        // Replaces the mode with 0755, so that the "lp" user can enter the folder; "tmp" below is
        // opened to everyone because filters write there under that user.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        for (const char* d : {"spool", "cache", "state", "log", "out", "ppd"}) fs::create_directory(root / d);
        fs::create_directory(root / "tmp");
        fs::permissions(root / "tmp", fs::perms::all);
        const std::string r = root.string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. The same holds for the two files below, which makes them complete before
        // cupsd or lpadmin reads them.
        std::ofstream(root / "cups-files.conf")
            << "FileDevice Yes\nServerRoot " << r << "\nRequestRoot " << r << "/spool\nTempDir " << r
            << "/tmp\nCacheDir " << r << "/cache\nStateDir " << r << "/state\nServerBin /usr/lib/cups\n"
            << "DataDir /usr/share/cups\nAccessLog " << r << "/log/access_log\nErrorLog " << r
            << "/log/error_log\nPageLog " << r << "/log/page_log\nPrintcap " << r << "/printcap\n"
            << "User lp\nGroup lp\nSystemGroup root\n";
        std::ofstream(root / "cupsd.conf") << "Listen " << r << "/cups.sock\nLogLevel warn\nBrowsing No\n"
                                           << "WebInterface No\nDefaultAuthType None\n"
                                           << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                           << "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                           << "    Allow all\n  </Limit>\n</Policy>\n";
        std::ofstream(root / "pass.ppd")
            << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
            << "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n*Manufacturer: \"Test\"\n"
            << "*Product: \"(Pass)\"\n*ModelName: \"Pass\"\n*ShortNickName: \"Pass\"\n*NickName: \"Pass\"\n"
            << "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
            << "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
            << "*cupsFilter: \"application/pdf 0 gziptoany\"\n"
            << "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
            << "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
            << "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n";
        // With -f cupsd stays in the foreground, so the child process is the daemon itself and the
        // destructor's SIGTERM reaches it.
        daemon_.emplace("/usr/sbin/cupsd", std::vector<std::string>{"-f", "-c", r + "/cupsd.conf", "-s",
                                                                    r + "/cups-files.conf"});
        // lpadmin runs only once the socket exists. It is given no server, so CUPS_SERVER must
        // already name this socket when the object is constructed. The last command makes "passq"
        // the default queue.
        ready_ = test::eventually([&] { return fs::exists(socket()); }, std::chrono::seconds(15)) &&
                 test::shell("lpadmin -p passq -E -v file://" + r + "/out/job.prn -P " + r +
                             "/pass.ppd 2>/dev/null && lpadmin -d passq")
                         .exit_code == 0;
    }
    // Waiting after the signal keeps the daemon from outliving the folder it writes its logs and
    // spool into.
    ~Print_system() {
        if (daemon_) daemon_->send_signal(SIGTERM);
        if (daemon_) daemon_->wait();
    }
    fs::path socket() const { return root_ / "cups.sock"; }
    fs::path output() const { return root_ / "out" / "job.prn"; }
    // The constructor reports a failed start only through this flag, so check it before printing.
    bool ready() const { return ready_; }

private:
    fs::path root_;
    std::optional<test::Child_process> daemon_;
    bool ready_ = false;
};

// The print library keeps the first server it talked to for the process:
// this test comes first, for runs of the whole suite in one process.
TEST_F(DocumentPrinterTest, PrintsOnAQueueOfItsOwnPrintSystem) {
    if (getuid() != 0) GTEST_SKIP() << "cupsd with a configuration of the test's own runs as root";
    const test::Scoped_env server("CUPS_SERVER", (dir_ / "cups" / "cups.sock").c_str());
    // Filters run as "lp": they must reach the spool.
    fs::permissions(dir_.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    fs::create_directory(dir_ / "cups");
    Print_system cups(dir_ / "cups");
    ASSERT_TRUE(cups.ready());
    start();
    EXPECT_TRUE(printer_->printers().contains("passq"));
    // An unknown name must leave the selection alone, here on the default queue.
    printer_->setPrinter("no such printer");
    EXPECT_EQ(printer_->printer(), "passq");

    EXPECT_TRUE(printer_->print(resources(red_picture())));
    // The job passes through the daemon after print() returns. Polling for an accepted PDF, not
    // for mere existence, avoids reading a half-written file. On failure the daemon's error log is
    // shown.
    ASSERT_TRUE(test::eventually([&] { return pdf_accepted(cups.output()); }, std::chrono::seconds(15)))
        << test::shell("cat " + test::shell_quote((dir_ / "cups" / "log" / "error_log").string())).out;
    EXPECT_THAT(pdf_text(cups.output()), HasSubstr("Orvane KPR Melding - 17-12-2026"));
}

TEST_F(DocumentPrinterTest, WritesPdfFiles) {
    start();
    const auto picture = red_picture();
    // The name has no suffix, so ".pdf" is expected to be added.
    EXPECT_TRUE(printer_->print(file_url(dir_ / "report"), resources(picture)));
    ASSERT_TRUE(fs::exists(dir_ / "report.pdf"));
    EXPECT_TRUE(pdf_accepted(dir_ / "report.pdf"));
    const auto text = pdf_text(dir_ / "report.pdf");
    EXPECT_THAT(text, HasSubstr("Orvane KPR Melding - 17-12-2026"));
    EXPECT_THAT(text, HasSubstr("Onderwerp: Gate <b> open"));
    EXPECT_THAT(text, Not(HasSubstr("{comment}")));
    // One picture, as wide as the text: the reddest row of the rendered
    // page is red across most of the paper.
    const auto images = test::shell("pdfimages -list " + test::shell_quote((dir_ / "report.pdf").string()) +
                                    " 2>/dev/null | tail -n +3 | wc -l");
    // The listing starts with two header lines, so tail begins at the third and the count is that
    // of the images.
    EXPECT_EQ(std::stoi(images.out), 1);
    // With -singlefile only one page is rendered and the name gets no page number, hence
    // "page.png". At 30 dpi an A4 page is about 248 pixels wide, which keeps the pixel loop short.
    ASSERT_EQ(test::shell("pdftoppm -r 30 -png -singlefile " + test::shell_quote((dir_ / "report.pdf").string()) +
                          " " + test::shell_quote((dir_ / "page").string()))
                  .exit_code,
              0);
    const QImage page(QString::fromStdString((dir_ / "page.png").string()));
    int widest = 0;
    for (int y = 0; y < page.height(); ++y) {
        int red = 0;
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The comparison adds 1 or 0. The margins let slightly altered reds through, while
            // white and black fail.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
        widest = std::max(widest, red);
    }
    // For a width of 248 the limit is 186, so 187 red pixels in one row are enough. An image that
    // failed to load has width 0 and fails too, as 0 is not greater than 0.
    EXPECT_GT(widest, page.width() * 3 / 4) << widest << " of " << page.width();

    // A name with a suffix is kept, whatever the suffix; no `text` member
    // leaves the placeholders.
    EXPECT_TRUE(printer_->print(file_url(dir_ / "report.txt"), engine_->evaluate("({})")));
    // Only the name follows the suffix; the content is still a PDF.
    EXPECT_TRUE(pdf_accepted(dir_ / "report.txt"));
    EXPECT_THAT(pdf_text(dir_ / "report.txt"), HasSubstr("{title}"));
    EXPECT_FALSE(fs::exists(dir_ / "report.txt.pdf"));
}

TEST_F(DocumentPrinterTest, RefusesWhatItCannotWrite) {
    // No print system answers here: there is no printer.
    const test::Scoped_env server("CUPS_SERVER", (dir_ / "none.sock").c_str());
    start();
    // The overload without a URL needs a printer. An empty object is no reason for refusal, since
    // the PDF test prints one successfully.
    EXPECT_FALSE(printer_->print(engine_->evaluate("({})")));
    const auto object = engine_->evaluate("({})");
    EXPECT_FALSE(printer_->print(file_url(dir_ / "no-such-folder" / "report.pdf"), object));
    // A missing folder must not be created on the way to failing.
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
    EXPECT_FALSE(printer_->print(QUrl(), object));
    EXPECT_FALSE(printer_->print(QUrl("https://example.test/report.pdf"), object));
    // The target is writable this time, so the refusal comes from the resources not being an
    // object, and it must come before any file is created.
    EXPECT_FALSE(printer_->print(file_url(dir_ / "report.pdf"), QJSValue(42)));
    EXPECT_FALSE(fs::exists(dir_ / "report.pdf"));
}

} // namespace
} // namespace tavin::app::qel
