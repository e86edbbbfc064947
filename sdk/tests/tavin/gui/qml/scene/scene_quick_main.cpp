// The scene, camera and PTZ views in an engine set up as the program sets
// up its own. "tavin" joins the real presentation facade, connected to a
// local system whose pipeline echoes the input "Head command" on the output
// "head_echo", to a stand-in video controller that records what the views
// ask of it and hands out small coloured items for streams. `Logs` counts
// the lines the program logged. The projection module is registered as the
// program registers it; `ptoSetups.setupFromPto` makes the setup object of
// a PanoTools project file, as the video controller does.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QtQuickTest>

#include "support/eventually.h"
#include "support/local_system.h"
#include "report_types.h"
#include "tavin/gui/flux/quick_flux.h"
#include "tavin/gui/qml/app_context.h"
#include "data_qml_types.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/gui/qml/presentation_layer.h"
#include "tavin/gui/util/font_icon_provider.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/qt/model/q_setup.h"
#include "tavin/prj/qt/q_projection_qml_plugin.h"
#include "tavin/prj/util/pto/pto_import.h"
#include "tavin/util/text_file.h"

namespace {

using namespace std::chrono_literals;

// The video controller as the views use it. `getSource` answers with a
// small item of `sourceColor` (a texture provider, as video items are);
// every call is recorded with its time in milliseconds.
class Fake_video : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* setup READ setup CONSTANT)
    Q_PROPERTY(QQuickItem* rootItem MEMBER root_item)
    Q_PROPERTY(QVariantList requested MEMBER requested)
    Q_PROPERTY(QVariantList registered READ registered_items)
    Q_PROPERTY(QVariantList unregistered MEMBER unregistered)
    Q_PROPERTY(QColor sourceColor MEMBER source_color)
public:
    Fake_video(QQmlEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}
    QObject* setup() const { return nullptr; }

    Q_INVOKABLE QQuickItem* getSource(const QString& query) {
        requested.append(QVariantMap{{"query", query}, {"time", now()}});
        if (query.isEmpty() || !root_item) return nullptr;
        QQmlComponent component(engine_);
        component.setData("import QtQuick 2.12\n"
                          "Rectangle { implicitWidth: 64; implicitHeight: 32; width: 64; height: 32;"
                          " layer.enabled: true }",
                          QUrl());
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) return nullptr;
        item->setProperty("color", source_color);
        item->setObjectName(query);
        item->setParentItem(root_item);
        item->setParent(root_item);
        return item;
    }
    Q_INVOKABLE void register_item(QQuickItem* item, const QString& query, bool new_decoder) {
        registered.push_back({item, QVariantMap{{"query", query}, {"newDecoder", new_decoder}, {"time", now()}}});
    }
    // Named by their query: the items go soon after.
    Q_INVOKABLE void unregister_item(QQuickItem* item) { unregistered.append(item->property("query")); }
    // The items still alive, null for those gone.
    QVariantList registered_items() const {
        QVariantList list;
        for (const auto& [item, entry] : registered) {
            QVariantMap copy = entry;
            copy["item"] = QVariant::fromValue<QObject*>(item.data());
            list.append(copy);
        }
        return list;
    }
    Q_INVOKABLE void reset() {
        requested.clear();
        registered.clear();
        unregistered.clear();
    }
    static double now() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    QQuickItem* root_item = nullptr;
    QVariantList requested;
    std::vector<std::pair<QPointer<QQuickItem>, QVariantMap>> registered;
    QVariantList unregistered;
    QColor source_color = QColor::fromRgbF(0.3, 0, 0);

private:
    QQmlEngine* engine_;
};

class Fake_application : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* presentation READ presentation CONSTANT)
    Q_PROPERTY(QObject* video READ video CONSTANT)
    Q_PROPERTY(QUrl recordingLocation READ recording_location CONSTANT)
    Q_PROPERTY(bool systemReady MEMBER system_ready CONSTANT)
public:
    Fake_application(QQmlEngine* engine, QObject* parent) : QObject(parent), video_(new Fake_video(engine, this)) {}
    QObject* presentation() const { return context_.presentation(); }
    QObject* video() const { return video_; }
    QUrl recording_location() const { return {}; }
    tavin::gui::qml::App_context& context() { return context_; }
    bool system_ready = false;

private:
    tavin::gui::qml::App_context context_;
    Fake_video* video_;
};

// The program's log lines, counted by their text.
class Logs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Qt Test puts its own handler in place when a test file starts: each
    // file listens again, passing every line on to it.
    Q_INVOKABLE static void listen() {
        const QtMessageHandler current = qInstallMessageHandler(&Logs::handle);
        if (current != &Logs::handle) previous_ = current;
    }
    Q_INVOKABLE int count(const QString& part) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& line : lines_)
            if (line.contains(part)) ++n;
        return n;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(text);
        }
        if (previous_) previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline std::mutex mutex_;
    static inline std::vector<QString> lines_;
};

class Pto_setups : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Null when the file does not import.
    Q_INVOKABLE QQuickItem* setupFromPto(const QString& path, QQuickItem* parent) {
        std::shared_ptr<tavin::prj::model::Setup> setup =
            tavin::prj::util::pto::parse(tavin::util::read_text_file(path.toStdString()), [](const std::string&) {});
        if (!setup) return nullptr;
        return new tavin::prj::qt::model::QSetup(setup, parent);
    }
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        Logs::listen();
        tavin::prj::qt::QProjectionQmlPlugin().registerTypes("org.tavin.prj");
        tavin::gui::qml::Plugin().registerTypes("Tavin");
        tavin::app::qel::register_data_qml_types();
        tavin::gui::flux::register_quick_flux_types();
        tavin::app::qel::register_report_types();
        QCoreApplication::setOrganizationName("Tavinworks");
        QCoreApplication::setOrganizationDomain("tavinworks.invalid");
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        // The local system echoes the pad's "Head command" to "head_echo".
        if (!system_)
            system_ = std::make_unique<tavin::test::Local_system>(
                tavin::test::Local_system::Passes{{"Head command", "head_echo"}}, "guid-scene");
        QFontDatabase::addApplicationFont(":/assets/fonts/materialdesignicons-webfont.ttf");
        engine->addImageProvider("icon_provider", new tavin::gui::util::Font_icon_provider);
        auto* application = new Fake_application(engine, engine);
        application->context().presentation()->set_delivery_context(engine);
        if (system_->ready()) application->context().set_presentation(system_->transducer());
        application->system_ready = system_->ready();
        engine->rootContext()->setContextProperty("tavin", application);
        engine->rootContext()->setContextProperty("Logs", new Logs(engine));
        tavin::prj::qt::QProjectionQmlPlugin().initializeEngine(engine, "org.tavin.prj");
        engine->rootContext()->setContextProperty("ptoSetups", new Pto_setups(engine));
        engine->rootContext()->setContextProperty("sourceDir", QString(TAVIN_SOURCE_DIR));
        engine->rootContext()->setContextProperty("ptoDir", QString(TAVIN_SOURCE_DIR) + "/tests/data/pto");
        data_.push_back(std::make_unique<QTemporaryDir>());
        engine->rootContext()->setContextProperty("tavinApplicationDataRoot", data_.back()->path());
        QString pictures = qEnvironmentVariable("TAVIN_SCREENSHOT_DIR", data_.back()->path());
        QDir().mkpath(pictures);
        engine->rootContext()->setContextProperty("screenshotDir", pictures);
    }
    void cleanupTestCase() { system_.reset(); }

private:
    std::unique_ptr<tavin::test::Local_system> system_;
    std::vector<std::unique_ptr<QTemporaryDir>> data_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(tavin_gui_qml_scene, Setup)

#include "scene_quick_main.moc"
