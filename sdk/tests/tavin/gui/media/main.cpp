// The suite's main: a QGuiApplication for the renderer item's tests (Qt
// Quick), made before the tests run. Under the sanitizers there is none and
// those tests skip: Qt's window system and Mesa are not instrumented, and
// they keep allocations until the process ends.
#include <optional>

#include <QGuiApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const bool window_system = false;
#else
    const bool window_system = true;
#endif
    std::optional<QGuiApplication> application;
    if (window_system) application.emplace(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
