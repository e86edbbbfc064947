// The suite's main: a QGuiApplication for the renderer item's tests (Qt
// Quick), made before the tests run.
#include <QGuiApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
