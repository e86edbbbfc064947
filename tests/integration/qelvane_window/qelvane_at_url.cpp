// qelvane with another main QML file, for the tests of start-up:
//   qelvane_at_url URL [OPTION ...]

#include <exception>
#include <iostream>

#include <QUrl>

#include "run_qelvane.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::cerr << "usage: qelvane_at_url URL [OPTION ...]" << std::endl;
        return 2;
    }
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    argv[1] = argv[0];
    try {
        return tavin::app::qel::run_qelvane(argc - 1, argv + 1, url);
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    }
}
