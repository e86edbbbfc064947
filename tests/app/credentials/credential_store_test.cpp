// The credential store against a real secret service: a gnome-keyring
// daemon in a private D-Bus session (tools/with-keyring.sh), read back with
// secret-tool; and, in a child run without any session bus, the
// session-only fallback.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "credential_store.h"
#include "support/shell.h"

namespace {

using tavin::app::qel::Credential_store;
using tavin::test::shell;
using tavin::test::shell_quote;

bool in_keyring_session() { return qEnvironmentVariableIsSet("TAVIN_KEYRING_RUN"); }
bool in_child_without_bus() { return qEnvironmentVariableIsSet("TAVIN_CREDENTIALS_WITHOUT_BUS"); }

// The store's answers, waited for with a deadline.
struct Answer {
    bool found = false;
    QString password;
};
Answer read_back(Credential_store& store, const QString& key) {
    QSignalSpy spy(&store, &Credential_store::read);
    store.read_password(key);
    if (!spy.wait(10000)) return {};
    return {spy.at(0).at(2).toBool(), spy.at(0).at(1).toString()};
}
bool write(Credential_store& store, const QString& key, const QString& password, bool* secure) {
    QSignalSpy spy(&store, &Credential_store::written);
    store.write_password(key, password);
    if (!spy.wait(10000)) return false;
    *secure = spy.at(0).at(1).toBool();
    return spy.at(0).at(0).toString() == key;
}

TEST(CredentialStore, PasswordsGoToTheSecretServiceAndComeBack) {
    if (in_child_without_bus()) GTEST_SKIP();
    if (!in_keyring_session()) GTEST_SKIP() << "needs tools/with-keyring.sh";
    Credential_store store;
    store.set_service("QelvaneTest");
    bool secure = false;
    ASSERT_TRUE(write(store, "travelpath", "pg-secret-1", &secure));
    EXPECT_TRUE(secure);

    // Another process finds it in the keyring.
    const auto looked_up = shell("secret-tool lookup user travelpath server QelvaneTest");
    EXPECT_EQ(looked_up.out, "pg-secret-1");

    // A fresh store (as after a restart) reads it; an unknown key is absent.
    Credential_store fresh;
    fresh.set_service("QelvaneTest");
    const Answer got = read_back(fresh, "travelpath");
    EXPECT_TRUE(got.found);
    EXPECT_EQ(got.password, "pg-secret-1");
    EXPECT_FALSE(read_back(fresh, "nothing-here").found);

    // Rewriting replaces it.
    ASSERT_TRUE(write(fresh, "travelpath", "pg-secret-2", &secure));
    Credential_store third;
    third.set_service("QelvaneTest");
    EXPECT_EQ(read_back(third, "travelpath").password, "pg-secret-2");
}

std::mutex warnings_mutex;
std::vector<std::string> warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtWarningMsg) return;
    std::lock_guard lock(warnings_mutex);
    warnings.push_back(text.toStdString());
}

// Runs in the child only: no session bus at all.
TEST(CredentialStore, WithoutSecretServiceThePasswordLivesForTheSessionWithOneWarning) {
    if (!in_child_without_bus()) GTEST_SKIP() << "run by its parent test";
    qInstallMessageHandler(collect);
    Credential_store store;
    bool secure = true;
    ASSERT_TRUE(write(store, "travelpath", "only-now", &secure));
    EXPECT_FALSE(secure);
    ASSERT_TRUE(write(store, "other", "also-now", &secure));
    EXPECT_FALSE(secure);
    const Answer got = read_back(store, "travelpath");
    EXPECT_TRUE(got.found);
    EXPECT_EQ(got.password, "only-now");
    auto about_store = [] {
        std::lock_guard lock(warnings_mutex);
        int n = 0;
        for (const auto& w : warnings) {
            EXPECT_EQ(w.find("only-now"), std::string::npos) << w;
            if (w.find("session only") != std::string::npos) ++n;
        }
        return n;
    };
    EXPECT_EQ(about_store(), 1);
    // A new object (a new session of the program) has nothing.
    Credential_store next;
    EXPECT_FALSE(read_back(next, "travelpath").found);
    qInstallMessageHandler(nullptr);
}

TEST(CredentialStore, ChildWithoutSessionBus) {
    if (in_child_without_bus()) GTEST_SKIP();
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const auto run = shell("env -u TAVIN_KEYRING_RUN TAVIN_CREDENTIALS_WITHOUT_BUS=1 "
                           "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus " +
                           shell_quote(self) +
                           " --gtest_filter='*WithoutSecretService*' 2>&1");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
