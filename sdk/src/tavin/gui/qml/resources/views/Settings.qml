// The operator's settings: "General" edits the settings registry of the
// root store, grouped by section in the order of each section's first
// entry; "Loopback" edits the pipeline's loop-back connections through
// actions. The view holds no data of its own.
import QtQuick 2.12
import QtQuick.Controls 2.5
import QtQuick.Controls.Material 2.2
import QtQuick.Layouts 1.3
import "qrc:/qf/actions"
import "qrc:/qf/stores"
import "qrc:/controls"
import "qrc:/controls/MaterialSymbolic.js" as Symbols

Item {
    id: view

    property var registry: MainStore.settings
    property var remoteSystemStore: MainStore.remoteSystemStore
    readonly property alias tabBar: tabBar
    readonly property alias swipe: swipe
    readonly property alias loopbackList: loopbackList
    readonly property alias connectionDialog: connectionDialog
    // Section titles in the order of their first entry.
    readonly property var sections: {
        var found = []
        if (!registry)
            return found
        for (var i = 0; i < registry.count; ++i) {
            var s = registry.get(i).section
            if (found.indexOf(s) < 0)
                found.push(s)
        }
        return found
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SwipeView {
            id: swipe
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            currentIndex: tabBar.currentIndex

            // General page.
            Flickable {
                id: general
                contentHeight: generalColumn.height
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: generalColumn
                    width: general.width
                    spacing: 4

                    RowLayout {
                        visible: false
                        Label { text: 'filter' }
                        TextField { Layout.fillWidth: true }
                    }

                    Repeater {
                        model: view.sections
                        delegate: ColumnLayout {
                            readonly property string sectionName: modelData
                            objectName: "section:" + sectionName
                            Layout.fillWidth: true
                            Layout.margins: 8
                            spacing: 2

                            Label {
                                text: parent.sectionName
                                color: Material.accent
                                font.bold: true
                            }
                            Repeater {
                                model: view.registry
                                delegate: FormControlFactory {
                                    id: control
                                    readonly property int entryIndex: index
                                    objectName: "setting:" + model.property
                                    visible: view.registry.get(index).section === parent.sectionName
                                    active: visible
                                    Layout.fillWidth: true
                                    model: view.registry.get(index)
                                    onTriggered: view.registry.setValue(entryIndex, value)
                                }
                            }
                        }
                    }
                }
            }

            // Loopback page.
            Item {
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 8

                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: "Pipeline output"; color: Material.color(Material.Red) }
                        Label { text: Symbols.ArrowRight; font.family: "Material Design Icons"; font.pixelSize: 20 }
                        Label { text: "Pipeline input"; color: Material.color(Material.Green) }
                        Item { Layout.fillWidth: true }
                        SymbolicButton {
                            objectName: "newLoopback"
                            text: "New loopback connection"
                            symbol: "PlusBox"
                            onClicked: connectionDialog.openFor(-1, {output: "", input: "", isAudio: false}, 0)
                        }
                    }

                    ListView {
                        id: loopbackList
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        model: view.remoteSystemStore ? view.remoteSystemStore.loopBack : []
                        delegate: ItemDelegate {
                            id: row
                            readonly property var entry: modelData
                            readonly property var source: view.remoteSystemStore.loopBackSources[index]
                            readonly property alias toggle: toggle
                            width: ListView.view.width
                            onClicked: connectionDialog.openFor(index, entry, row.y + row.height)
                            contentItem: RowLayout {
                                Label { text: row.entry.output ? row.entry.output : "-" }
                                Button {
                                    id: toggle
                                    objectName: "toggle"
                                    enabled: !!row.source
                                    text: !row.source ? "Not connected" : row.source.enabled ? "Connected" : "Disabled"
                                    icon.source: Symbols.getUrl(Symbols.ArrowRight)
                                    onClicked: row.source.enabled = !row.source.enabled
                                    Label {
                                        visible: !row.source
                                        anchors.left: parent.left
                                        anchors.leftMargin: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: Symbols.Close
                                        font.family: "Material Design Icons"
                                        font.pixelSize: 20
                                    }
                                }
                                Label { text: row.entry.input ? row.entry.input : "-" }
                                Label {
                                    visible: !!row.entry.isAudio
                                    text: Symbols.VolumeHigh + " Audio connection"
                                }
                                Item { Layout.fillWidth: true }
                            }
                        }
                    }
                }

                Dialog {
                    id: connectionDialog
                    property int entryIndex: -1
                    readonly property alias outputChooser: outputChooser
                    readonly property alias inputChooser: inputChooser
                    readonly property alias audio: audio
                    width: loopbackList.width
                    modal: true

                    function chooserIndex(model, name) {
                        if (!model)
                            return -1
                        for (var i = 0; i < model.count; ++i)
                            if (model.get(i).name === name)
                                return i
                        return -1
                    }
                    function openFor(index, entry, top) {
                        entryIndex = index
                        outputChooser.currentIndex = chooserIndex(outputChooser.model, entry.output)
                        inputChooser.currentIndex = chooserIndex(inputChooser.model, entry.input)
                        audio.checked = !!entry.isAudio
                        y = top
                        open()
                    }
                    function chosen() {
                        return {output: outputChooser.currentIndex >= 0 ? outputChooser.currentText : "",
                                input: inputChooser.currentIndex >= 0 ? inputChooser.currentText : "",
                                isAudio: audio.checked}
                    }

                    contentItem: RowLayout {
                        ComboBox {
                            id: outputChooser
                            Layout.fillWidth: true
                            model: view.remoteSystemStore ? view.remoteSystemStore.outputs : null
                            textRole: "name"
                        }
                        Label { text: Symbols.ArrowRight; font.family: "Material Design Icons"; font.pixelSize: 20 }
                        ComboBox {
                            id: inputChooser
                            Layout.fillWidth: true
                            model: view.remoteSystemStore ? view.remoteSystemStore.inputs : null
                            textRole: "name"
                        }
                        CheckBox {
                            id: audio
                            text: "Audio connection"
                        }
                    }
                    footer: DialogButtonBox {
                        standardButtons: Dialog.Ok | Dialog.Cancel
                        Button {
                            objectName: "delete"
                            visible: connectionDialog.entryIndex >= 0
                            text: "Delete"
                            icon.source: Symbols.getUrl(Symbols.TrashCan)
                            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                            onClicked: {
                                AppActions.removeLoopbackConnection(connectionDialog.entryIndex)
                                connectionDialog.close()
                            }
                        }
                        onAccepted: connectionDialog.accept()
                        onRejected: connectionDialog.reject()
                    }
                    onAccepted: {
                        var entry = chosen()
                        if (entryIndex < 0)
                            AppActions.addLoopbackConnection(entry)
                        else
                            AppActions.updateLoopbackConnection(entryIndex, entry)
                    }
                }
            }
        }

        TabBar {
            id: tabBar
            Layout.fillWidth: true
            currentIndex: swipe.currentIndex
            TabButton { text: "General" }
            TabButton { text: "Loopback" }
        }
    }
}
