// The suite's own main: Qt Quick types need a QGuiApplication on this
// thread (under the suite's Xvfb server) before any test runs.

#include <QGuiApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
