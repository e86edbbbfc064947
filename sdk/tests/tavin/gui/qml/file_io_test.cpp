// FileIO on real files in a temporary directory: folders, copies and moves
// that never overwrite, the order of the read signals, a write that cannot
// be committed, and UTF-8 text whatever the locale.

#include "tavin/gui/qml/file_io.h"

#include <clocale>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace tavin::gui::qml {
namespace {

namespace fs = std::filesystem;

// The file scheme set here is what tells these arguments from the https URLs that the tests expect
// to be refused.
QUrl url_of(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// The names of the signals in the order they came.
struct Signal_log {
    // The lambdas run inside the emit, so the names are complete as soon as the call that emitted
    // them returns. They hold a pointer to this log and stay connected as long as io lives, so io
    // must not emit after the log is gone. Signals sent before the log is made are not in it.
    explicit Signal_log(FileIO& io) {
        QObject::connect(&io, &FileIO::loaded, [this] { names.push_back("loaded"); });
        QObject::connect(&io, &FileIO::saved, [this] { names.push_back("saved"); });
        QObject::connect(&io, &FileIO::textChanged, [this] { names.push_back("textChanged"); });
        QObject::connect(&io, &FileIO::bytesChanged, [this] { names.push_back("bytesChanged"); });
    }
    std::vector<std::string> names;
};

// The rows share one directory and their order matters: the second "a" is refused only because the
// first row made it. The row b/c/d shows that missing parents are made too.
TEST(FileIO, CreateFolderOnlyWhenItIsNew) {
    test::Temp_dir dir;
    FileIO io;
    const struct {
        fs::path path;
        bool created;
    } cases[] = {
        {dir / "a", true},
        {dir / "a", false},
        {dir / "b" / "c" / "d", true},
        {dir.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(io.createFolder(url_of(c.path)), c.created);
        // Checked for refused rows as well, since a folder that was already there must still be
        // there afterwards.
        EXPECT_TRUE(fs::is_directory(c.path));
    }
    EXPECT_FALSE(io.createFolder(QUrl("https://example.org/folder")));
}

// The refused calls come first, while "one" and "two" still hold their first bytes; the calls that
// succeed then use the same two files.
TEST(FileIO, CopyAndMoveNeverOverwrite) {
    test::Temp_dir dir;
    FileIO io;
    test::write_file_bytes(dir / "one", "1");
    test::write_file_bytes(dir / "two", "2");
    const auto one = url_of(dir / "one");
    const auto two = url_of(dir / "two");
    const auto missing = url_of(dir / "missing");
    const auto web = QUrl("https://example.org/one");
    EXPECT_FALSE(io.copy(one, two));
    EXPECT_FALSE(io.move(one, two));
    EXPECT_FALSE(io.copy(missing, url_of(dir / "x")));
    EXPECT_FALSE(io.copy(web, url_of(dir / "x")));
    EXPECT_FALSE(io.move(one, web));
    // Reading both files back catches a refused call that had already emptied its target or
    // removed its source before it returned false.
    EXPECT_EQ(test::read_file_bytes(dir / "one"), "1");
    EXPECT_EQ(test::read_file_bytes(dir / "two"), "2");

    EXPECT_TRUE(io.copy(one, url_of(dir / "three")));
    EXPECT_EQ(test::read_file_bytes(dir / "three"), "1");
    EXPECT_TRUE(io.move(two, url_of(dir / "four")));
    EXPECT_FALSE(fs::exists(dir / "two"));
    EXPECT_EQ(test::read_file_bytes(dir / "four"), "2");
    EXPECT_TRUE(io.exists(url_of(dir / "four")));
    EXPECT_TRUE(io.exists(url_of(dir.path())));
    EXPECT_FALSE(io.exists(web));
}

TEST(FileIO, ReadSignalsAndMissingFiles) {
    test::Temp_dir dir;
    test::write_file_bytes(dir / "text.json", "{\"a\": 1}");
    const struct {
        bool binary;
        fs::path path;
        std::vector<std::string> expected;
    } cases[] = {
        {false, dir / "text.json", {"loaded", "textChanged"}},
        {true, dir / "text.json", {"bytesChanged", "loaded"}},
        {false, dir / "missing.json", {}},
        {true, dir / "missing.json", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + (c.binary ? " binary" : " text"));
        FileIO io;
        io.set_binary(c.binary);
        // Set before the log connects, so whatever the setters emit stays out of the expected
        // lists. The value also tells a failed read, which leaves the text alone, from one that
        // clears it.
        io.set_text("kept");
        io.set_source(url_of(c.path));
        std::string text_at_loaded;
        // Takes the text at the moment of loaded. In text mode loaded comes before textChanged, so
        // this shows that a handler of loaded already sees the new text and need not wait for the
        // second signal.
        QObject::connect(&io, &FileIO::loaded, [&] { text_at_loaded = io.text().toStdString(); });
        Signal_log log(io);
        io.read();
        EXPECT_EQ(log.names, c.expected);
        // An empty list marks the rows with a missing file: no signal came, and the earlier text
        // must have survived in both modes.
        if (c.expected.empty()) {
            EXPECT_EQ(io.text(), "kept");
        } else if (c.binary) {
            EXPECT_EQ(io.bytes().toStdString(), "{\"a\": 1}");
        } else {
            EXPECT_EQ(text_at_loaded, "{\"a\": 1}");
        }
    }
    // An empty source does nothing at all.
    FileIO io;
    // A new object whose source was never set; both calls must return without a signal.
    Signal_log log(io);
    io.read();
    io.write();
    EXPECT_TRUE(log.names.empty());
}

TEST(FileIO, WriteCommitsOrEmitsNothing) {
    test::Temp_dir dir;
    test::write_file_bytes(dir / "plain", "not a folder");
    test::write_file_bytes(dir / "settings.json", "old");
    const struct {
        fs::path path;
        bool saved;
    } cases[] = {
        {dir / "settings.json", true},
        {dir / "new.json", true},
        // Its folder is a plain file: nothing can be opened, even as root.
        {dir / "plain" / "settings.json", false},
        {dir / "no" / "folder.json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        FileIO io;
        io.set_source(url_of(c.path));
        io.set_text("{\"b\": 2}");
        // Made after the setters and before the write, so it counts what write() emits.
        QSignalSpy saved(&io, &FileIO::saved);
        io.write();
        // The signal is the only result checked for a failed write: a row whose folder is missing
        // or is a plain file must leave the count at 0.
        EXPECT_EQ(saved.count(), c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(test::read_file_bytes(c.path), "{\"b\": 2}");
        }
    }
    // The third row used this file as if it were a folder, and its bytes must have come through
    // that unchanged.
    EXPECT_EQ(test::read_file_bytes(dir / "plain"), "not a folder");
}

TEST(FileIO, TextIsUtf8WhateverTheLocale) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale is changed.
    const std::string saved_locale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    test::Temp_dir dir;
    // The text mixes UTF-8 sequences of two, three and four bytes. The four-byte one needs a
    // surrogate pair in a QString, so code that handles one 16-bit unit at a time would break it.
    const QString name = QString::fromUtf8("Kamera \xc3\xa9st \xe2\x80\x94 \xe6\x9d\xb1 \xf0\x9f\x93\xb7");
    FileIO writer;
    writer.set_source(url_of(dir / "event.json"));
    writer.set_text(name);
    writer.write();
    // The bytes on disk are compared, not just the text read back: a writer and a reader sharing
    // the same wrong encoding would still agree with each other.
    EXPECT_EQ(test::read_file_bytes(dir / "event.json"), name.toUtf8().toStdString());
    FileIO reader;
    reader.set_source(url_of(dir / "event.json"));
    reader.read();
    EXPECT_EQ(reader.text(), name);
    // These two helpers take plain paths instead of URLs, and writeContents takes the text before
    // the path.
    EXPECT_EQ(reader.readContents(QString::fromStdString((dir / "event.json").string())), name);
    reader.writeContents(name, QString::fromStdString((dir / "contents.json").string()));
    EXPECT_EQ(test::read_file_bytes(dir / "contents.json"), name.toUtf8().toStdString());
    // A byte-order mark still wins.
    test::write_file_bytes(dir / "utf16.json", std::string("\xff\xfe" "A\0\xe9\0", 6));
    // The file holds FF FE and then the little-endian units 0041 and 00E9, which is "A" and an e
    // with an acute accent. Its length of 6 is given because the text contains zero bytes. Read as
    // UTF-8 it would not give the two characters expected below.
    reader.set_source(url_of(dir / "utf16.json"));
    reader.read();
    EXPECT_EQ(reader.text(), QString::fromUtf8("A\xc3\xa9"));
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, saved_locale.c_str());
}

TEST(FileIO, PathHelpers) {
    FileIO io;
    // Only the part after the last dot counts: "report.2024.pdf" gives "pdf", not "2024.pdf".
    EXPECT_EQ(io.getExtension(QUrl::fromLocalFile("/tmp/report.2024.pdf")), "pdf");
    EXPECT_EQ(io.getExtension(QUrl::fromLocalFile("/tmp/report")), "");
    EXPECT_EQ(io.getPath(QUrl::fromLocalFile("/tmp/a b")), "/tmp/a b");
    EXPECT_EQ(io.getPath(QUrl("https://example.org/a")), "");
    EXPECT_EQ(io.getFileNameFromPath("/tmp/x/event.json"), "event.json");
    // Text without a scheme is completed: a host name gets http, an absolute path gets file, and
    // the space in the path stays unescaped. Empty text is not valid.
    EXPECT_TRUE(io.isValidUrl("example.org"));
    EXPECT_EQ(io.getValidUrl("example.org"), "http://example.org");
    EXPECT_EQ(io.getValidUrl("/tmp/a b"), "file:///tmp/a b");
    EXPECT_FALSE(io.isValidUrl(""));
}

TEST(FileIO, MimeTypesByNameAndContent) {
    test::Temp_dir dir;
    test::write_file_bytes(dir / "shot.png", std::string("\x89PNG\r\n\x1a\n", 8));
    FileIO io;
    EXPECT_TRUE(io.matchMimeType(url_of(dir / "shot.png"), "image/png"));
    EXPECT_FALSE(io.matchMimeType(url_of(dir / "shot.png"), "application/pdf"));
    // Nothing exists at this path, so the type has to come from the file name alone.
    EXPECT_TRUE(io.matchMimeType(QUrl::fromLocalFile("/nowhere/report.pdf"), "application/pdf"));
}

} // namespace
} // namespace tavin::gui::qml
