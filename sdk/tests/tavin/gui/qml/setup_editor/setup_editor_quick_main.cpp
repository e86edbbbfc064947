// The setup editor in an engine with the modules it imports registered as
// the program registers them ("Tavin", "org.tavin.prj" and GStreamer's video
// item) and the context it expects: `setup` (the wrapper of a setup
// message, also the view's model), `qSetup` (a live setup object made from
// that message) and `quuid`. `fixture` loads named setup messages, makes the
// live setup again from the message and decodes the message's bytes with
// protoc; `tavin` stands in for the program's video controller, recording
// the video items that join it.

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QQuickWindow>
#include <QDir>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryFile>
#include <QVariant>
#include <QtQuickTest>
#include <gst/gst.h>

#include "tavin/gui/gst/register_qt_plugin_once.h"
#include "tavin/gui/pb/message_wrapper.h"
#include "tavin/gui/qml/plugin.h"
#include "tavin/pb/projection/Setup.pb.h"
#include "tavin/prj/model/setup.h"
#include "tavin/prj/qt/model/q_setup.h"
#include "tavin/prj/qt/q_projection_qml_plugin.h"
#include "tavin/prj/qt/q_uid_generator.h"

namespace {

using Setup_message = tavin::pb::projection::Setup;

// 16 bytes of one letter: a readable uid.
std::string uid(char c) { return std::string(16, c); }

void plane(tavin::pb::projection::image::Plane* p, double x, double y, double w, double h) {
    p->set_x(x);
    p->set_y(y);
    p->set_width(w);
    p->set_height(h);
}

// "graph": one scene of views V and W; views V, W, X (X refers to no
// camera); cameras C (source "cam-c", intrinsic I, photometric P) and D
// (intrinsic J); intrinsics I and J; no extrinsics; photometric P; three
// rows. View V uses camera C and intrinsic I.
// "preview": one scene ("Front", aspect ratio 2) of one view that looks
// through its camera's own lens and pose, so the picture is the camera's.
// "empty": nothing.
Setup_message make_setup(const QString& name) {
    Setup_message m;
    if (name == "graph") {
        auto* scene = m.add_scenes();
        scene->set_uid(uid('s'));
        scene->mutable_metadata()->set_name("Main");
        scene->add_views(uid('v'));
        scene->add_views(uid('w'));
        const char* views[] = {"v", "w", "x"};
        for (const char* v : views) {
            auto* view = m.add_views();
            view->set_uid(uid(v[0]));
            plane(view->mutable_image_plane(), 0.25, 0.5, 1, 2);
        }
        m.mutable_views(0)->set_camera(uid('c'));
        m.mutable_views(0)->set_intrinsic(uid('i'));
        m.mutable_views(1)->set_camera(uid('d'));
        auto* c = m.add_cameras();
        c->set_uid(uid('c'));
        c->set_source("cam-c");
        c->set_intrinsic(uid('i'));
        c->set_photometric(uid('p'));
        c->mutable_metadata()->set_name("Left");
        auto* d = m.add_cameras();
        d->set_uid(uid('d'));
        d->set_intrinsic(uid('j'));
        for (char i : {'i', 'j'}) {
            auto* in = m.add_intrinsics();
            in->set_uid(uid(i));
            in->mutable_fov()->set_value(60);
            in->mutable_fov()->set_ratio(0.75);
        }
        m.add_photometrics()->set_uid(uid('p'));
    } else if (name == "preview") {
        auto* camera = m.add_cameras();
        camera->set_uid(uid('c'));
        camera->set_intrinsic(uid('i'));
        camera->set_extrinsic(uid('e'));
        m.add_intrinsics()->set_uid(uid('i'));
        m.add_extrinsics()->set_uid(uid('e'));
        auto* v = m.add_views();
        v->set_uid(uid('v'));
        v->set_camera(uid('c'));
        v->set_intrinsic(uid('i'));
        v->set_extrinsic(uid('e'));
        auto* scene = m.add_scenes();
        scene->set_uid(uid('s'));
        scene->mutable_metadata()->set_name("Front");
        scene->set_aspect_ratio(2);
        scene->add_views(uid('v'));
    }
    return m;
}

class Video_stand_in : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList registered MEMBER registered)
public:
    using QObject::QObject;
    Q_INVOKABLE void register_item(QQuickItem*, const QString& query, bool) { registered.append(query); }
    Q_INVOKABLE void unregister_item(QQuickItem*) {}
    QStringList registered;
};

class Application_stand_in : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* video READ video CONSTANT)
public:
    using QObject::QObject;
    QObject* video() { return &video_; }

private:
    Video_stand_in video_{this};
};

class Fixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* message READ message CONSTANT)
    Q_PROPERTY(QObject* live READ live CONSTANT)
    Q_PROPERTY(QString screenshotDir READ screenshot_dir CONSTANT)
public:
    explicit Fixture(QObject* parent)
        : QObject(parent),
          wrapper_(new tavin::gui::pb::Message_wrapper<Setup_message>(this)),
          live_(new tavin::prj::qt::model::QSetup(std::make_shared<tavin::prj::model::Setup>(), nullptr)) {
        live_->setParent(this);
    }
    QObject* message() const { return wrapper_; }
    QObject* live() const { return live_; }
    QString screenshot_dir() const {
        const QString dir = qEnvironmentVariable("TAVIN_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        return dir;
    }

    // A new message of that name; the wrappers asked from the old one are
    // left without a message. The live setup is made from it again.
    Q_INVOKABLE void load(const QString& name) {
        wrapper_->create();
        *wrapper_->shared_message() = make_setup(name);
        initializeLive();
    }
    Q_INVOKABLE void initializeLive() { live_->initialize(*wrapper_->shared_message()); }
    // The hex text of a fixture uid.
    Q_INVOKABLE QString uid(const QString& letter) const {
        return QString::fromLatin1(QByteArray(16, letter.at(0).toLatin1()).toHex());
    }
    // The message's bytes as protoc decodes them; "" when protoc fails.
    Q_INVOKABLE QString decode() const {
        std::string bytes;
        wrapper_->shared_message()->SerializePartialToString(&bytes);
        QProcess protoc;
        protoc.start("protoc", {"--decode=tavin.pb.projection.Setup", "--proto_path=" TAVIN_SOURCE_DIR "/proto",
                                "tavin/pb/projection/Setup.proto"});
        if (!protoc.waitForStarted(10000)) return {};
        protoc.write(bytes.data(), static_cast<qint64>(bytes.size()));
        protoc.closeWriteChannel();
        if (!protoc.waitForFinished(30000) || protoc.exitCode() != 0) {
            qWarning("protoc: %s", protoc.readAllStandardError().constData());
            return {};
        }
        return QString::fromUtf8(protoc.readAllStandardOutput());
    }

    // The share of the pixels of the item's window area within `tolerance`
    // of the colour in each channel; -1 without a window.
    Q_INVOKABLE double share(QQuickItem* item, const QColor& color, int tolerance) const {
        if (!item || !item->window()) return -1;
        const QImage picture = item->window()->grabWindow();
        const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect()
                               .intersected(picture.rect());
        if (area.isEmpty()) return 0;
        long hits = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                hits += std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                        std::abs(c.blue() - color.blue()) <= tolerance;
            }
        return static_cast<double>(hits) / (static_cast<double>(area.width()) * area.height());
    }
    // Saves a picture of the item's window as <screenshotDir>/<name>.png;
    // the path, or "" when that failed.
    Q_INVOKABLE QString save(QQuickItem* item, const QString& name) const {
        if (!item || !item->window()) return {};
        const QString path = screenshot_dir() + "/" + name + ".png";
        return item->window()->grabWindow().save(path) ? path : QString();
    }

private:
    tavin::gui::pb::Message_wrapper<Setup_message>* wrapper_;
    tavin::prj::qt::model::QSetup* live_;
};

// Mesa's GL driver, loaded when the first window was shown, is unloaded
// when the application closes its display, and what the driver's globals
// still hold then reads as leaked to the leak checker, which runs after.
// Kept loaded to the process's end, those blocks stay reachable.
void keep_gl_driver_loaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.size() > 7 && name.substr(name.size() - 7) == "_dri.so")
                static_cast<std::vector<std::string>*>(found)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const auto& driver : drivers) dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        // The file dialog keeps its settings under these.
        QCoreApplication::setOrganizationName("Tavinworks");
        QCoreApplication::setOrganizationDomain("tavinworks.invalid");
        gst_init(nullptr, nullptr);
        tavin::gui::gst::register_qt_plugin_once();
        tavin::gui::qml::Plugin().registerTypes("Tavin");
        tavin::prj::qt::QProjectionQmlPlugin().registerTypes("");
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        auto* fixture = new Fixture(engine);
        fixture->load("graph");
        auto* context = engine->rootContext();
        context->setContextProperty("fixture", fixture);
        context->setContextProperty("setup", fixture->message());
        context->setContextProperty("qSetup", fixture->live());
        context->setContextProperty("quuid", new tavin::prj::qt::QUidGenerator(engine));
        context->setContextProperty("tavin", new Application_stand_in(engine));
    }
    void cleanupTestCase() { keep_gl_driver_loaded(); }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(tavin_gui_qml_setup_editor, Setup)

#include "setup_editor_quick_main.moc"
