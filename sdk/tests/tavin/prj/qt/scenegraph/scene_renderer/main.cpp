// The GL suite needs a Qt GUI application (and the display that the test
// runner gives each test) before any test makes a GL context.
#include <QGuiApplication>

#include <gmock/gmock.h>

#include "support/keep_libraries_loaded.h"

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    QGuiApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    tavin::test::keep_libraries_loaded();
    return result;
}
