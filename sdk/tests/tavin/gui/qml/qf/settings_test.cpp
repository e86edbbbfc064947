// The settings persister on real files: what a store's action changes is
// written once, two seconds after a burst of changes, with two-space
// indentation; an unchanged text is not written; a file is applied key by
// key; a file that does not parse is kept as "<name>.unreadable".

#include <chrono>
#include <filesystem>
#include <string>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "program_qml.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "tavin/gui/qml/file_io.h"

namespace tavin::gui::qml {
namespace {

namespace fs = std::filesystem;

// A store that keeps three settings, changed by an action and directly.
QByteArray store_qml(const fs::path& file) {
    // The file's URL is spliced in between two raw strings, percent-encoded so that it stays a
    // valid URL inside the QML literal. `settings` is a binding over three store properties, so a
    // change to one of them gives the persister a new object. `loadedKeys` records which keys
    // `onLoaded` was called with.
    return R"(import QtQuick 2.12
import QuickFlux 1.1
import "qrc:/qf/actions"
import "qrc:/qf/stores"
Store {
    id: store
    bindSource: AppDispatcher
    property bool nightMode: true
    property int layout: 0
    property string name: "a"
    property var loadedKeys: []
    property Settings persister: Settings {
        fileUrl: ")" +
           QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded() + R"("
        settings: ({nightMode: store.nightMode, layout: store.layout, name: store.name})
        onLoaded: { store.loadedKeys.push(key); store[key] = value }
    }
    Filter { type: ActionTypes.configSetNightMode; onDispatched: store.nightMode = message.enabled }
    function nightModeOff() { AppActions.configSetNightMode(false) }
}
)";
}

// Loads a store on `file` and finds the FileIO that works on that same path, so that its `saved`
// signal can be counted. If the QML does not load, `writer` and `saves` stay null, which is why
// the tests assert on `writer` or `store` first.
struct Persisted {
    explicit Persisted(const fs::path& file) : path(file) {
        store = qml.make(store_qml(file));
        if (store == nullptr) return;
        persister = store->property("persister").value<QObject*>();
        for (auto* io : persister->findChildren<FileIO*>())
            if (io->source() == QUrl::fromLocalFile(QString::fromStdString(file.string()))) writer = io;
        // The spy starts after the store has been created, so its count covers writes from here
        // on.
        saves = std::make_unique<QSignalSpy>(writer, &FileIO::saved);
    }

    // Waits, at most `limit`, for the next write; the time it took.
    std::chrono::milliseconds wait_for_save(std::chrono::milliseconds limit) {
        // The spy's wait runs the event loop, which lets the persister's delay elapse. On a
        // timeout the result is roughly `limit`, so callers must look at `saves->count()` to learn
        // whether a write happened.
        QElapsedTimer clock;
        clock.start();
        const int before = saves->count();
        QDeadlineTimer deadline(limit.count());
        while (saves->count() == before && !deadline.hasExpired()) saves->wait(static_cast<int>(deadline.remainingTime()));
        return std::chrono::milliseconds(clock.elapsed());
    }

    fs::path path;
    // Declared before `store` so that the engine is destroyed after the object made in it.
    test::Program_qml qml;
    std::unique_ptr<QObject> store;
    QObject* persister = nullptr;
    FileIO* writer = nullptr;
    std::unique_ptr<QSignalSpy> saves;
};

// The changes come at about 0, 300 and 600 ms, and the clock starts after the third. A delay
// counted from the first change would end about 1400 ms into the wait, below the 1900 ms bound, so
// the test tells a restarted delay from a fixed one.
TEST(Settings, ABurstOfChangesIsWrittenOnceTwoSecondsAfterTheLast) {
    test::Temp_dir dir;
    Persisted p(dir / "settings.json");
    ASSERT_NE(p.writer, nullptr);
    EXPECT_TRUE(p.persister->property("done").toBool());

    // The action goes through the dispatcher to the store's Filter. The property is checked
    // straight afterwards, with no event loop in between, so the dispatch must be synchronous.
    QMetaObject::invokeMethod(p.store.get(), "nightModeOff");
    EXPECT_FALSE(p.store->property("nightMode").toBool());
    QTest::qWait(300);
    p.store->setProperty("layout", 2);
    QTest::qWait(300);
    p.store->setProperty("name", "b");
    const auto waited = p.wait_for_save(std::chrono::milliseconds(6000));
    ASSERT_EQ(p.saves->count(), 1);
    EXPECT_GE(waited.count(), 1900);
    EXPECT_LE(waited.count(), 3500);
    // Compared byte for byte: the keys stand in the order of the `settings` literal, and no
    // newline follows the closing brace.
    EXPECT_EQ(test::read_file_bytes(p.path), "{\n  \"nightMode\": false,\n  \"layout\": 2,\n  \"name\": \"b\"\n}");

    // Changed and changed back: the text is the same, so nothing is written.
    const auto mtime = fs::last_write_time(p.path);
    p.store->setProperty("layout", 5);
    p.store->setProperty("layout", 2);
    // Three seconds outlast the two-second delay, so a write caused by 2 → 5 → 2 would have shown
    // up by now. The file time also catches a write that gave no `saved` signal.
    p.wait_for_save(std::chrono::milliseconds(3000));
    EXPECT_EQ(p.saves->count(), 1);
    EXPECT_EQ(fs::last_write_time(p.path), mtime);
}

TEST(Settings, AppliesTheKeysItKeepsAndNothingElse) {
    test::Temp_dir dir;
    test::write_file_bytes(dir / "settings.json", R"({"layout": 3, "bogus": 1})");
    Persisted p(dir / "settings.json");
    ASSERT_NE(p.store, nullptr);
    EXPECT_EQ(p.store->property("layout").toInt(), 3);
    EXPECT_TRUE(p.store->property("nightMode").toBool());
    EXPECT_EQ(p.store->property("name").toString(), "a");
    EXPECT_FALSE(p.store->property("bogus").isValid());
    // `bogus` must be dropped before `loaded` is emitted, as the handler would otherwise have
    // recorded it here. The keys missing from the file keep the store's defaults.
    EXPECT_EQ(p.store->property("loadedKeys").toStringList(), QStringList({"layout"}));
    // Applying the file is not a change to write.
    p.wait_for_save(std::chrono::milliseconds(2600));
    EXPECT_EQ(p.saves->count(), 0);
}

// Qt's warnings while alive.
struct Warning_log {
    // A Qt message handler is a plain function and cannot capture, so it finds the log through the
    // static pointer. That pointer is set before the handler is installed, and there is room for
    // one live log at a time.
    Warning_log() {
        current() = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) current()->lines << text;
        });
    }
    ~Warning_log() {
        // The old handler goes back first, so that no message reaches the lambda once the pointer
        // is null.
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    static Warning_log*& current() {
        static Warning_log* log = nullptr;
        return log;
    }
    QStringList lines;
    QtMessageHandler previous;
};

TEST(Settings, UnreadableFileIsKeptBesideItBeforeItIsWrittenOver) {
    test::Temp_dir dir;
    // The text breaks off after a complete `nightMode: false`. The store must still show true, so
    // nothing is applied from the readable part.
    const std::string bad = "{ \"nightMode\": false, oops";
    test::write_file_bytes(dir / "settings.json", bad);
    // Must exist before `Persisted`, whose constructor loads the file and so triggers the warning.
    Warning_log warnings;
    Persisted p(dir / "settings.json");
    ASSERT_NE(p.store, nullptr);
    EXPECT_TRUE(p.store->property("nightMode").toBool());
    EXPECT_EQ(p.store->property("loadedKeys").toStringList(), QStringList());
    ASSERT_EQ(warnings.lines.size(), 1) << warnings.lines.join("\n").toStdString();
    EXPECT_TRUE(warnings.lines[0].contains("settings.json.unreadable")) << warnings.lines[0].toStdString();
    EXPECT_TRUE(warnings.lines[0].contains("not JSON (")) << warnings.lines[0].toStdString();
    // Checked before a setting changes: the copy has to exist by the time the first write can
    // replace the original.
    EXPECT_EQ(test::read_file_bytes(dir / "settings.json.unreadable"), bad);

    p.store->setProperty("layout", 1);
    p.wait_for_save(std::chrono::milliseconds(6000));
    EXPECT_EQ(p.saves->count(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(test::read_file_bytes(p.path))).object()["layout"], 1);
    // The write of the new settings must leave the kept copy as it was.
    EXPECT_EQ(test::read_file_bytes(dir / "settings.json.unreadable"), bad);
}

} // namespace
} // namespace tavin::gui::qml
