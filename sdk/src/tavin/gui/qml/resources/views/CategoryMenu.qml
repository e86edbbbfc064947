// One menu of the action categories: its title and entries come from the
// actions table; an entry's icon is its action's symbol, in the accent
// colour while checked.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import "qrc:/qf/actions"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Menu {
    id: menu

    property string category: ""

    title: category === "application" ? "Qelvane" : category.charAt(0).toUpperCase() + category.slice(1)
    width: 300

    Instantiator {
        model: Actions.categories[menu.category] || []
        delegate: MenuItem {
            id: item
            readonly property var entryAction: modelData.action
            readonly property bool hasSymbol: entryAction.symbol !== undefined && entryAction.symbol !== ""
            action: entryAction
            icon.source: hasSymbol ? Symbols.getUrl(entryAction.symbol) : ""
            icon.color: checked ? Material.accent : Material.foreground
            indicator.visible: !(checkable && hasSymbol)
            leftPadding: checkable && hasSymbol ? 0 : undefined
            contentItem: Item {
                implicitWidth: row.implicitWidth
                implicitHeight: row.implicitHeight
                Row {
                    id: row
                    spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: item.hasSymbol ? 12 : 0
                    Image {
                        visible: item.hasSymbol
                        source: item.icon.source
                        sourceSize: Qt.size(20, 20)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: item.text
                        anchors.verticalCenter: parent.verticalCenter
                        color: item.checked && item.hasSymbol ? item.Material.accent : item.Material.foreground
                    }
                }
                Label {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: item.entryAction.shortcut ? item.entryAction.shortcut : ""
                    opacity: 0.7
                }
            }
        }
        onObjectAdded: menu.insertItem(index, object)
        onObjectRemoved: menu.removeItem(object)
    }
}
