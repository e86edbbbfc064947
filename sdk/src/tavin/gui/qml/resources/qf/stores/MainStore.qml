// The root of the store tree, bound to the engine's dispatcher: every
// action reaches it and its child stores.
pragma Singleton
import QtQml 2.12
import QuickFlux 1.1
import "qrc:/qf/actions"

RootStore {
    bindSource: AppDispatcher
    Component.onCompleted: Actions.stores = this
}
