// The resource bars of the connected system; hovering one shows each CPU,
// GPU or disk of its kind.
import QtQuick 2.12
import QtQuick.Controls 2.5
import "qrc:/qf/stores"
import "qrc:/controls"

Flow {
    id: view

    property var remoteSystemStore: MainStore.remoteSystemStore

    spacing: 6

    function detailsOf(type) {
        var store = remoteSystemStore
        if (!store)
            return null
        return type === "CPU" ? store.cpuInfo : type === "GPU" ? store.gpuInfo : type === "Disk" ? store.diskSpaceInfo : null
    }

    Repeater {
        model: view.remoteSystemStore ? view.remoteSystemStore.systemInfo : null
        delegate: ProgressIndicator {
            id: indicator
            width: 60
            value: model.value
            text: model.label

            HoverHandler {
                onHoveredChanged: hovered ? details.open() : details.close()
            }
            TapHandler {
                onTapped: details.open()
            }

            Popup {
                id: details
                modal: false
                readonly property var items: view.detailsOf(model.type)
                x: indicator.width - width
                y: -height - 6
                padding: 6
                contentItem: Loader {
                    active: details.visible
                    sourceComponent: Grid {
                        columns: Math.max(1, Math.ceil(Math.sqrt(repeater.count)))
                        Repeater {
                            id: repeater
                            model: details.items
                            delegate: Item {
                                width: 100
                                height: 30
                                ProgressIndicator {
                                    width: 90
                                    value: model.value
                                    text: model.label
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
