#pragma once
// tavin::gui::qml::App_context: the base of the application object, the
// context property "tavin" of QML. It makes and owns the presentation facade
// and the video controller (QObject children, alive as long as the context)
// and shows them to QML as `presentation` and `video`, set once and never
// changed. GUI thread only.

#include <memory>

#include <QObject>

#include "tavin/gui/qml/presentation_layer.h"
#include "tavin/gui/qml/video_controller.h"

namespace tavin::gui::qml {

class App_context : public QObject {
    Q_OBJECT
    // Short type names: QML resolves them through the aliases the
    // constructor registers.
    Q_PROPERTY(Presentation_layer* presentation READ presentation NOTIFY presentationChanged)
    Q_PROPERTY(Video_controller* video READ video NOTIFY videoChanged)
public:
    explicit App_context(QObject* parent = nullptr);
    ~App_context() override;

    Presentation_layer* presentation() const noexcept { return presentation_; }
    Video_controller* video() const noexcept { return video_; }

    // Hands the transducer to the video controller, then to the facade; a
    // later call replaces it in both.
    void set_presentation(const std::shared_ptr<lyr::Presentation_transducer_access>& transducer);

Q_SIGNALS:
    // Never emitted: both properties are constant.
    void presentationChanged();
    void videoChanged();

private:
    Presentation_layer* presentation_;
    Video_controller* video_;
};

} // namespace tavin::gui::qml
