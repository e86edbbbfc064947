// The baseline of startup_bench: the least a Qt Quick program does to show
// a window like the program's first one (640 x 480, black, "Qelvane").

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick 2.12\n"
                    "import QtQuick.Window 2.3\n"
                    "Window { visible: true; width: 640; height: 480; color: \"#000\"; title: \"Qelvane\" }\n");
    if (engine.rootObjects().isEmpty()) return -1;
    return QGuiApplication::exec();
}
