// The suite's own main: drawing text needs a QGuiApplication, and the icon
// font loaded as the program loads it.

#include <QFontDatabase>
#include <QGuiApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    if (QFontDatabase::addApplicationFont(":/assets/fonts/materialdesignicons-webfont.ttf") < 0) return 1;
    return RUN_ALL_TESTS();
}
