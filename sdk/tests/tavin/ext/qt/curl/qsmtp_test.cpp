#include "tavin/ext/qt/curl/qsmtp.h"

#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/free_port.h"
#include "support/pool_keeper.h"
#include "support/smtp_peer.h"
#include "support/temp_dir.h"

namespace tavin::ext::qt::curl {
namespace {

using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

// What the callbacks and the signals saw, in order, and whether all of it
// happened on the GUI thread.
class Recorder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void note(const QString& text) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_gui_thread = true;
        seen.push_back(text.toStdString());
    }
    std::vector<std::string> seen;
    bool off_gui_thread = false;
};

class QsmtpTest : public ::testing::Test {
protected:
    QsmtpTest() {
        QQmlEngine::setObjectOwnership(&smtp_, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(&recorder_, QQmlEngine::CppOwnership);
        engine_.globalObject().setProperty("smtp", engine_.newQObject(&smtp_));
        engine_.globalObject().setProperty("recorder", engine_.newQObject(&recorder_));
        smtp_.set_ssl(0);
        smtp_.set_from_adress("ops@example.test");
        smtp_.set_to_adress("chief@example.test");
    }
    QJSValue callback(const char* name) {
        return engine_.evaluate(QStringLiteral("(function () { recorder.note('callback %1 ' + smtp.error_str) })")
                                    .arg(QLatin1String(name)));
    }
    bool wait_sent(QSignalSpy& spy, int count) {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, 20000);
    }

    test::Pool_keeper pool_;
    QJSEngine engine_;
    Qsmtp smtp_;
    Recorder recorder_;
};

TEST_F(QsmtpTest, PropertiesAsQmlSeesThem) {
    Qsmtp fresh;
    EXPECT_EQ(fresh.error_str(), "Not set yet");
    EXPECT_EQ(fresh.ssl(), 3);
    EXPECT_EQ(fresh.ssl_str(), "All");
    EXPECT_FALSE(fresh.verbose());
    for (const QVariant& unset : {fresh.subject(), fresh.cc_adress(), fresh.cc_name(), fresh.inline_text(),
                                  fresh.inline_html()})
        EXPECT_FALSE(unset.isValid());

    QSignalSpy ssl_changed(&fresh, &Qsmtp::ssl_changed);
    QSignalSpy ssl_str_changed(&fresh, &Qsmtp::ssl_str_changed);
    fresh.set_ssl(1);
    EXPECT_EQ(fresh.ssl_str(), "Try");
    fresh.set_ssl(7);
    EXPECT_EQ(fresh.ssl_str(), "error");
    EXPECT_EQ(ssl_changed.count() + ssl_str_changed.count(), 0);

    // An empty subject is a set one; setting it again changes nothing.
    QSignalSpy subject_changed(&fresh, &Qsmtp::subject_changed);
    fresh.set_subject(QVariant());
    fresh.set_subject(QString());
    EXPECT_EQ(subject_changed.count(), 1);
    EXPECT_EQ(fresh.subject(), QVariant(QString()));

    QSignalSpy url_changed(&fresh, &Qsmtp::url_changed);
    fresh.set_url("smtp://127.0.0.1:1");
    fresh.set_url("smtp://127.0.0.1:1");
    EXPECT_EQ(url_changed.count(), 1);

    QSignalSpy attachments_changed(&fresh, &Qsmtp::attachments_changed);
    fresh.set_attachments({QUrl("file:///tmp/a.pdf")});
    fresh.set_attachments({QUrl("file:///tmp/a.pdf")});
    EXPECT_EQ(attachments_changed.count(), 1);
}

TEST_F(QsmtpTest, AttachesLocalFilesWithTheirTypesAndSkipsWebUrls) {
    test::Temp_dir files;
    std::ofstream(files / "report.pdf") << "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
    std::ofstream(files / "clip.mp4") << std::string("\0\0\0\x18" "ftypisom\0\0\0\0isommp42", 24);
    test::Smtp_peer peer({{}, {}, {}, {}, files.path()});
    smtp_.set_url(QString::fromStdString(peer.url()));
    smtp_.set_inline_html("<b>Gate</b>");
    smtp_.set_inline_text("Gate");
    smtp_.set_attachments({QUrl::fromLocalFile(QString::fromStdString((files / "report.pdf").string())),
                           QUrl::fromLocalFile(QString::fromStdString((files / "clip.mp4").string())),
                           QUrl("https://example.test/report.pdf")});
    QSignalSpy sent(&smtp_, &Qsmtp::sent);
    EXPECT_EQ(smtp_.send(callback("A")), 0);
    ASSERT_TRUE(wait_sent(sent, 1));
    EXPECT_EQ(smtp_.error_str(), "CURLE_OK");
    const auto lines = peer.next_message();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 4, lines.end()),
                ElementsAreArray({"PART 0 multipart/mixed", "PART 1 multipart/alternative disposition=inline",
                                  "PART 2 text/html encoding=8bit text=<b>Gate</b>", "PART 2 text/plain text=Gate",
                                  "PART 1 application/pdf disposition=attachment name=report.pdf encoding=base64 same",
                                  "PART 1 video/mp4 disposition=attachment name=clip.mp4 encoding=base64 same"}));
}

// Each job sends the settings of its own `send` and reports its own result:
// the first goes to a closed port although the URL changed before it ran.
TEST_F(QsmtpTest, EachJobReportsItsOwnResultOnTheGuiThreadInOrder) {
    test::Smtp_peer peer;
    QObject::connect(&smtp_, &Qsmtp::error_str_changed,
                     [&] { recorder_.note("error_str_changed " + smtp_.error_str()); });
    QObject::connect(&smtp_, &Qsmtp::sent, [&] { recorder_.note("sent"); });
    QSignalSpy sent(&smtp_, &Qsmtp::sent);

    smtp_.set_url(QString::fromStdString("smtp://" + test::unserved_tcp_endpoint().substr(6)));
    smtp_.send(callback("A"));
    smtp_.set_url(QString::fromStdString(peer.url()));
    smtp_.send(callback("B"));
    ASSERT_TRUE(wait_sent(sent, 2));

    ASSERT_EQ(recorder_.seen.size(), 6u);
    EXPECT_FALSE(recorder_.off_gui_thread);
    const std::vector<std::vector<std::string>> jobs{{recorder_.seen.begin(), recorder_.seen.begin() + 3},
                                                     {recorder_.seen.begin() + 3, recorder_.seen.end()}};
    EXPECT_THAT(jobs, UnorderedElementsAreArray(std::vector<std::vector<std::string>>{
                          {"error_str_changed CURLE_COULDNT_CONNECT", "callback A CURLE_COULDNT_CONNECT", "sent"},
                          {"error_str_changed CURLE_OK", "callback B CURLE_OK", "sent"}}));
    EXPECT_FALSE(peer.next_message().empty());
}

TEST_F(QsmtpTest, LineBreakInTheSubjectIsRefused) {
    smtp_.set_url(QString::fromStdString("smtp://" + test::unserved_tcp_endpoint().substr(6)));
    smtp_.set_subject("Report\r\nBcc: someone@evil.test");
    QSignalSpy sent(&smtp_, &Qsmtp::sent);
    smtp_.send(callback("A"));
    ASSERT_TRUE(wait_sent(sent, 1));
    EXPECT_EQ(smtp_.error_str(), "CURLE_BAD_FUNCTION_ARGUMENT");
}

} // namespace
} // namespace tavin::ext::qt::curl

#include "qsmtp_test.moc"
