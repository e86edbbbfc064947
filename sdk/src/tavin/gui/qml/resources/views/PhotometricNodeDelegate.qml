// A photometric of the setup graph.
import QtQuick 2.12

SetupNode {
    width: 180
    height: 70
}
