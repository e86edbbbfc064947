#pragma once
// tavin::gui::qml::Presentation_layer: QML's one door to the presentation
// layer, the `presentation` property of the application context. It turns
// resource queries ("?sink=output&name=System Status") into sources whose
// messages QML receives (`create_source`) or that forward every message to a
// sink (`connect_source_to_sink`), and sends single base-type messages from
// QML into a sink (`send_to_sink`). Sinks are made once per name and kept;
// a name the transducer cannot serve is asked again next time.
//
// Nothing raises an error to QML: without a transducer `create_source` is
// false; a query, configuration or presentation that fails gives undefined
// (a bad query or configuration also logs one Warning naming the query).
//
// GUI thread only. Sources are QObject children of the facade, owned by its
// lists, and live until the facade goes (after the event loop has stopped),
// so QML references stay valid after `unregister_sources`.

#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariant>

namespace tavin::lyr {
class Presentation_transducer_access;
class Sink;
} // namespace tavin::lyr

namespace tavin::gui::qml {

class Base_type_forwarding_source;
class Base_type_source;

class Presentation_layer : public QObject {
    Q_OBJECT
public:
    explicit Presentation_layer(QObject* parent = nullptr);
    // Ends every presentation, then lets go of sinks, sources and the
    // transducer, before the QObject children go.
    ~Presentation_layer() override;

    // A Base_type_source for the query with the configuration `conf` (a JS
    // object); false without a transducer; undefined when the query or the
    // configuration is bad or the presentation is refused.
    Q_INVOKABLE QVariant create_source(const QString& source, const QVariant& conf);
    // A Base_type_forwarding_source from the query into the sink;
    // undefined when either cannot be made.
    Q_INVOKABLE QVariant connect_source_to_sink(const QString& source, const QString& sink);
    // Hands a "Base_type" (which is left without a message) or the JSON form
    // of a base-type message to the sink, in this thread; true when a
    // message was handed over.
    Q_INVOKABLE bool send_to_sink(const QVariant& message, const QString& sink);
    // Ends the presentations of every source made so far and disconnects
    // the QML sources' signals; the sources stay alive. Empties the sink
    // cache.
    Q_INVOKABLE void unregister_sources();

    // Takes the transducer (replacing an earlier one).
    void set_presentation(std::shared_ptr<lyr::Presentation_transducer_access> transducer);
    // The cached sink of that name, or a new one from the transducer (cached
    // only when not empty).
    std::shared_ptr<lyr::Sink> get_or_create_sink(const QString& name);

    // The object in whose thread QML receives messages (the QML engine);
    // borrowed. New sources take the current one.
    QObject* delivery_context() const noexcept { return delivery_context_; }
    void set_delivery_context(QObject* context) noexcept { delivery_context_ = context; }

private:
    void end_presentations();

    std::shared_ptr<lyr::Presentation_transducer_access> transducer_;
    std::vector<std::shared_ptr<Base_type_source>> sources_;
    std::vector<std::shared_ptr<Base_type_forwarding_source>> forwarding_sources_;
    std::map<QString, std::shared_ptr<lyr::Sink>> sinks_;
    QObject* delivery_context_ = nullptr;
};

} // namespace tavin::gui::qml
