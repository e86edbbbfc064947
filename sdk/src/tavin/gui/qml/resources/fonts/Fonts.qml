// The icon font of the setup editor, loaded once; `icons` is its family.
pragma Singleton
import QtQuick 2.12

QtObject {
    readonly property FontLoader loader: FontLoader { source: "qrc:/fonts/materialdesignicons-webfont.ttf" }
    readonly property string icons: loader.name
}
