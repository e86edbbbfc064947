#pragma once
// tavin::ext0::qt::QQmlObjectListModelBase: the meta-object of every object
// list model. QML sees each QQmlObjectListModel<T> as this type: its
// operations are declared here once, as pure virtual slots, in this order;
// method 0 of the meta-object is countChanged. GUI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace tavin::ext0::qt {

class QQmlObjectListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit QQmlObjectListModelBase(QObject* parent = nullptr) : QAbstractListModel(parent) {}

Q_SIGNALS:
    void countChanged();

public Q_SLOTS:
    virtual int size() const = 0;
    virtual int count() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool contains(QObject* item) const = 0;
    virtual int indexOf(QObject* item) const = 0;
    virtual int roleForName(const QByteArray& name) const = 0;
    virtual void clear() = 0;
    virtual void append(QObject* item) = 0;
    virtual void prepend(QObject* item) = 0;
    virtual void insert(int idx, QObject* item) = 0;
    virtual void move(int idx, int pos) = 0;
    virtual void remove(QObject* item) = 0;
    virtual void remove(int idx) = 0;
    virtual QObject* get(int idx) const = 0;
    virtual QObject* get(const QString& uid) const = 0;
    virtual QObject* getFirst() const = 0;
    virtual QObject* getLast() const = 0;
    virtual QVariantList toVarArray() const = 0;

protected Q_SLOTS:
    virtual void onItemPropertyChanged() = 0;
};

} // namespace tavin::ext0::qt
