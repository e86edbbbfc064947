#pragma once
// tavin::prj::qt::model::QScene: the QML type Scene. It shows one model
// scene: its renderer draws every view, from its camera's live texture, into
// the item's framebuffer. It turns its views' changes into a rebuild or a
// refresh of values, follows its parent's size and maps a point on the item
// to the yaw and pitch seen there.
//
// GUI thread. Its renderer reads it only while synchronising, with the GUI
// thread blocked.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QPointer>
#include <QQmlListProperty>
#include <QQmlParserStatus>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QVariant>
#include <QVector2D>
#include <QVector>

#include "tavin/prj/model/scene.h"
#include "tavin/prj/qt/model/q_view.h"

namespace tavin::prj::qt::scenegraph {
class QSceneRenderer;
}

namespace tavin::prj::qt::model {

class QScene : public QQuickFramebufferObject {
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<tavin::prj::qt::model::QView> views READ getViews)
    Q_PROPERTY(QVariant metadata READ getMetadata WRITE setMetadata NOTIFY metadataChanged)
    Q_PROPERTY(QByteArray uid READ getUid CONSTANT)
    Q_PROPERTY(double aspectRatio READ getAspectRatio WRITE setAspectRatio NOTIFY aspectRatioChanged)
public:
    using node_type = ::tavin::prj::model::Scene;
    QScene(std::shared_ptr<node_type> t_scene, QQuickItem* parent);
    explicit QScene(QQuickItem* parent = nullptr);
    // A scene of a loaded setup: its views come from the setup's factory;
    // the setup object is its parent item.
    QScene(std::shared_ptr<node_type> t_scene, QSetup::Object_factory& t_factory);
    ~QScene() override;

    Renderer* createRenderer() const override;

    const std::shared_ptr<node_type>& getModel() const { return scene; }
    QQmlListProperty<QView> getViews();
    QVariant getMetadata() const;

    Q_INVOKABLE int viewCount() const { return viewList.size(); }
    Q_INVOKABLE double getAspectRatio() const;
    Q_INVOKABLE void setAspectRatio(double ratio);
    Q_INVOKABLE QByteArray getUid() const;

Q_SIGNALS:
    void changed(bool t_dynamic);
    void metadataChanged();
    void aspectRatioChanged();

public Q_SLOTS:
    void setMetadata(const QVariant& t_metadata);
    void setBackBufferSize(QSize t_size);
    QVector2D pointToSphericalNormalized(double x, double y) const;
    QVector2D pointToSphericalNormalized(QPointF point) const;
    QVector2D pointToSphericalNormalized(QPoint point) const;
    QVector2D pointToSpherical(double x, double y) const;
    QVector2D pointToSpherical(QPointF point) const;
    QVector2D pointToSpherical(QPoint point) const;

private Q_SLOTS:
    void emitSceneChanged(bool t_dynamic);
    void parentWidthChangedHandler();
    void parentHeightChangedHandler();
    void parentChangedHandler(QQuickItem* t_parent);

private:
    friend class scenegraph::QSceneRenderer;

    using View_source = std::function<QView*(const std::shared_ptr<::tavin::prj::model::View>&)>;

    void construct(const View_source& t_views);
    void appendView(QView* view);
    void clearViews();
    void viewDestroyed(QObject* view);

    static void appendView(QQmlListProperty<QView>* list, QView* view);
    static int countViews(QQmlListProperty<QView>* list);
    static QView* viewAt(QQmlListProperty<QView>* list, int index);
    static void clearViews(QQmlListProperty<QView>* list);

    std::shared_ptr<node_type> scene;
    QVector<QView*> viewList;
    bool needsRebuild = true;
    QSize backBufferSize;
    QPointer<QQuickItem> m_parentItem;
};

} // namespace tavin::prj::qt::model
