// The stores and the playback timeline in an engine set up as the program
// sets up its own: the "Tavin" and "QuickFlux" types, the icon font, and
// the context properties "tavin" and "tavinApplicationDataRoot". "tavin" is
// a stand-in that records what the stores ask of the application and the
// presentation layer; control messages are built here from their text form
// and dispatched as the application dispatches them. Built with
// TAVIN_QML_APP_FIXTURES it also runs the map, browser and settings views:
// the web view is initialised before the application exists, and the
// engine gets "Fixture" (database cluster, tile server, file helpers).

#include <chrono>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QJSEngine>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QtQuickTest>
#include <google/protobuf/text_format.h>

#include "report_types.h"
#include "support/smtp_peer.h"
#include "data_qml_types.h"
#ifdef TAVIN_QML_APP_FIXTURES
#include <QtWebView/QtWebView>

#include "quick/app_fixture.h"
#endif
#include "tavin/gui/flux/app_dispatcher.h"
#include "tavin/gui/flux/quick_flux.h"
#include "tavin/gui/pb/control_message_safe_wrapper.h"
#include "tavin/gui/qml/base_type_safe_wrapper.h"
#include "tavin/gui/qml/base_type_wrapper.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/gui/util/font_icon_provider.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using tavin::pb::container::v1::BaseType;

// A base-type message from its text form, wrapped as sources deliver it.
QVariant delivered(QQmlEngine* engine, const QString& text) {
    auto message = std::make_shared<BaseType>();
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get())) return {};
    auto* wrapper =
        new tavin::gui::qml::Base_type_safe_wrapper(std::make_shared<tavin::Base_type_holder>(std::move(message)));
    QQmlEngine::setObjectOwnership(wrapper, QQmlEngine::JavaScriptOwnership);
    (void)engine;
    return QVariant::fromValue<QObject*>(wrapper);
}

// A source as the presentation facade gives it: `deliver` emits `notify`
// with a message built from its text form.
class Fake_source : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query MEMBER query CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled NOTIFY enabledChanged)
public:
    Fake_source(QString q, QQmlEngine* engine, QObject* parent) : QObject(parent), query(std::move(q)), engine_(engine) {}
    Q_INVOKABLE bool deliver(const QString& text) {
        const QVariant message = delivered(engine_, text);
        if (!message.isValid()) return false;
        Q_EMIT notify(message);
        return true;
    }
    QString query;
    bool enabled = true;
Q_SIGNALS:
    void notify(const QVariant& message);
    void enabledChanged();

private:
    QQmlEngine* engine_;
};

// The presentation facade's calls, recorded. `accepts` decides what
// send_to_sink answers; a sent "Base_type" is left without its message,
// as the facade leaves it.
class Fake_presentation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList sent MEMBER sent)
    Q_PROPERTY(QVariantList created MEMBER created)
    Q_PROPERTY(int unregistered MEMBER unregistered)
    Q_PROPERTY(bool accepts MEMBER accepts)
    Q_PROPERTY(bool available MEMBER available)
public:
    explicit Fake_presentation(QQmlEngine* engine, QObject* parent = nullptr) : QObject(parent), engine_(engine) {}

    Q_INVOKABLE QVariant create_source(const QString& query, const QVariant&) {
        if (!available) return false;
        auto* source = new Fake_source(query, engine_, this);
        sources_[query] = source;
        created.append(query);
        return QVariant::fromValue<QObject*>(source);
    }
    Q_INVOKABLE QVariant connect_source_to_sink(const QString& output, const QString& input) {
        if (!available) return {};
        auto* source = new Fake_source(output + " -> " + input, engine_, this);
        created.append(output + " -> " + input);
        return QVariant::fromValue<QObject*>(source);
    }
    Q_INVOKABLE bool send_to_sink(const QVariant& message, const QString& sink) {
        QString json;
        if (auto* wrapper = qobject_cast<tavin::gui::qml::Base_type_wrapper*>(message.value<QObject*>())) {
            if (!wrapper->hasMessage()) return false;
            json = wrapper->toJson();
            if (accepts) wrapper->take_message();
        } else {
            return false;
        }
        if (!accepts) return false;
        sent.append(QVariantMap{{"sink", sink}, {"json", json}});
        return true;
    }
    Q_INVOKABLE void unregister_sources() { ++unregistered; }
    // The last source made for the query, or null.
    Q_INVOKABLE QObject* source(const QString& query) const { return sources_.value(query, nullptr); }
    Q_INVOKABLE void reset() {
        sent.clear();
        created.clear();
        unregistered = 0;
        accepts = true;
        available = true;
    }

    QVariantList sent;
    QVariantList created;
    int unregistered = 0;
    bool accepts = true;
    bool available = true;

private:
    QQmlEngine* engine_;
    QMap<QString, QObject*> sources_;
};

class Fake_video : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* setup READ setup CONSTANT)
public:
    using QObject::QObject;
    QObject* setup() const { return nullptr; }
};

// "tavin": the application object as the stores use it.
class Fake_application : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* presentation READ presentation CONSTANT)
    Q_PROPERTY(QObject* video READ video CONSTANT)
    Q_PROPERTY(QUrl recordingLocation READ recording_location WRITE request_location NOTIFY recordingLocationChanged)
    Q_PROPERTY(QVariantList requests MEMBER requests)
public:
    explicit Fake_application(QQmlEngine* engine, QObject* parent = nullptr)
        : QObject(parent), presentation_(new Fake_presentation(engine, this)), video_(new Fake_video(this)) {}
    QObject* presentation() const { return presentation_; }
    QObject* video() const { return video_; }
    QUrl recording_location() const { return location_; }
    // A write asks the layer; the property follows its answer (`take`).
    void request_location(const QUrl& url) { requests.append(QVariantMap{{"recordingLocation", url}}); }
    Q_INVOKABLE void openPipeline(const QUrl& url) { requests.append(QVariantMap{{"openPipeline", url}}); }
    Q_INVOKABLE void take(const QUrl& url) {
        location_ = url;
        Q_EMIT recordingLocationChanged();
    }
    QVariantList requests;
Q_SIGNALS:
    void recordingLocationChanged();

private:
    Fake_presentation* presentation_;
    Fake_video* video_;
    QUrl location_;
};

// Control messages and delivered messages from their text form.
class Messages : public QObject {
    Q_OBJECT
public:
    explicit Messages(QQmlEngine* engine, QObject* parent = nullptr) : QObject(parent), engine_(engine) {}

    // Dispatches "controlMessage" with the message as the application does;
    // false when the text does not parse.
    Q_INVOKABLE bool control(const QString& text) {
        auto message = std::make_shared<pbc::MessageBase>();
        if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get())) return false;
        auto* wrapper = new tavin::gui::pb::Control_message_safe_wrapper(
            std::make_shared<tavin::Control_message_holder>(std::move(message)));
        tavin::gui::flux::App_dispatcher::of(engine_)->dispatch(QStringLiteral("controlMessage"),
                                                                engine_->newQObject(wrapper));
        return true;
    }
    Q_INVOKABLE QVariant baseType(const QString& text) { return delivered(engine_, text); }

private:
    QQmlEngine* engine_;
};

// What the report tests need from outside QML: a short MP4 clip made by
// ffmpeg, an SMTP server (aiosmtpd) whose received mails they read, and the
// file URLs the desktop was asked to open (kept here instead of opened).
// The desktop's handler of file URLs for the whole run: every engine's
// tests read the same list, and nothing is ever opened for real.
class Url_catcher : public QObject {
    Q_OBJECT
public:
    Url_catcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open_url"); }
    ~Url_catcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList urls;
public Q_SLOTS:
    void open_url(const QUrl& url) { urls.append(url.toString()); }
};

class Tools : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ opened_urls WRITE set_opened_urls)
public:
    Tools(Url_catcher* catcher, QObject* parent) : QObject(parent), catcher_(catcher) {}
    QStringList opened_urls() const { return catcher_->urls; }
    void set_opened_urls(const QStringList& urls) { catcher_->urls = urls; }

    // A two-second clip at the local path; whether it was written.
    Q_INVOKABLE bool makeClip(const QString& path) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v",
                      "mpeg4", "-pix_fmt", "yuv420p", path});
        return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
    }
    // Starts a server that compares attachments with the files in the
    // folder; its URL.
    Q_INVOKABLE QString startSmtp(const QString& folder) {
        tavin::test::Smtp_peer_options options;
        options.files = folder.toStdString();
        peer_ = std::make_unique<tavin::test::Smtp_peer>(options);
        return QString::fromStdString(peer_->url());
    }
    // The lines of the next mail the server took, or none within the time.
    Q_INVOKABLE QStringList nextMail(int milliseconds) {
        QStringList lines;
        if (!peer_) return lines;
        for (const auto& line : peer_->next_message(std::chrono::milliseconds(milliseconds)))
            lines.append(QString::fromStdString(line));
        return lines;
    }
    Q_INVOKABLE void stopSmtp() { peer_.reset(); }
    // The standard output of a program run to its end (30 s at most).
    Q_INVOKABLE QString run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private:
    Url_catcher* catcher_;
    std::unique_ptr<tavin::test::Smtp_peer> peer_;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
#ifdef TAVIN_QML_APP_FIXTURES
    void applicationAvailable() { fixture_ = std::make_unique<tavin::test::App_fixture>(); }
#endif
    void qmlEngineAvailable(QQmlEngine* engine) {
        static const bool registered = [] {
            tavin::gui::qml::Plugin().registerTypes("Tavin");
            tavin::app::qel::register_data_qml_types();
            tavin::gui::flux::register_quick_flux_types();
            tavin::app::qel::register_report_types();
            return true;
        }();
        (void)registered;
        // As the program names itself: the file dialog keeps its settings.
        QCoreApplication::setOrganizationName("Tavinworks");
        QCoreApplication::setOrganizationDomain("tavinworks.invalid");
        QFontDatabase::addApplicationFont(":/assets/fonts/materialdesignicons-webfont.ttf");
        engine->addImageProvider("icon_provider", new tavin::gui::util::Font_icon_provider);
        engine->rootContext()->setContextProperty("tavin", new Fake_application(engine, engine));
        engine->rootContext()->setContextProperty("Messages", new Messages(engine, engine));
        if (!catcher_) catcher_ = std::make_unique<Url_catcher>();
        engine->rootContext()->setContextProperty("Tools", new Tools(catcher_.get(), engine));
        // Each test file's engine keeps its settings files apart.
        data_.push_back(std::make_unique<QTemporaryDir>());
        engine->rootContext()->setContextProperty("tavinApplicationDataRoot", data_.back()->path());
        // Where the pictures a test takes go, to be looked at.
        QString pictures = qEnvironmentVariable("TAVIN_SCREENSHOT_DIR", data_.back()->path());
        QDir().mkpath(pictures);
        engine->rootContext()->setContextProperty("screenshotDir", pictures);
#ifdef TAVIN_QML_APP_FIXTURES
        engine->rootContext()->setContextProperty("Fixture", fixture_.get());
#endif
    }

private:
#ifdef TAVIN_QML_APP_FIXTURES
    std::unique_ptr<tavin::test::App_fixture> fixture_;
#endif
    std::vector<std::unique_ptr<QTemporaryDir>> data_;
    std::unique_ptr<Url_catcher> catcher_;
};

} // namespace

#ifdef TAVIN_QML_APP_FIXTURES
int main(int argc, char** argv) {
    QtWebView::initialize();
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "qelvane_views", nullptr, &setup);
}
#else
QUICK_TEST_MAIN_WITH_SETUP(tavin_gui_qml_stores, Setup)
#endif

#include "stores_quick_main.moc"
