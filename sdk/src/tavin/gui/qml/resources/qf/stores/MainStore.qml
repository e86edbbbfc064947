// The root of the store tree, bound to the engine's dispatcher: every
// action reaches it and its child stores.
pragma Singleton
import QuickFlux 1.1

RootStore {
    bindSource: AppDispatcher
}
