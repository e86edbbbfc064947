#pragma once
// Metadata values for QML: name and description of a camera, extrinsic,
// intrinsic, scene or setup. The five are distinct meta-types over the
// same record and property code; the setup's date travels with its value
// but is no property. Texts are UTF-8 in the model.

#include <QMetaType>
#include <QObject>
#include <QString>

#include "tavin/prj/model/metadata.h"

namespace tavin {
namespace prj {
namespace qt {
namespace model {
namespace metadata {
Q_NAMESPACE

template <typename Record>
struct Metadata_value : Record {
    Metadata_value() = default;
    explicit Metadata_value(const Record& record) : Record(record) {}

    QString getName() const { return QString::fromStdString(this->name); }
    void setName(const QString& t_name) { this->name = t_name.toStdString(); }
    QString getDescription() const { return QString::fromStdString(this->description); }
    void setDescription(const QString& t_description) { this->description = t_description.toStdString(); }
};

struct QCamera : Metadata_value<::tavin::prj::model::Metadata> {
    Q_GADGET
    Q_PROPERTY(QString name READ getName WRITE setName)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription)
public:
    using Metadata_value::Metadata_value;
};

struct QExtrinsic : Metadata_value<::tavin::prj::model::Metadata> {
    Q_GADGET
    Q_PROPERTY(QString name READ getName WRITE setName)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription)
public:
    using Metadata_value::Metadata_value;
};

struct QIntrinsic : Metadata_value<::tavin::prj::model::Metadata> {
    Q_GADGET
    Q_PROPERTY(QString name READ getName WRITE setName)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription)
public:
    using Metadata_value::Metadata_value;
};

struct QScene : Metadata_value<::tavin::prj::model::Metadata> {
    Q_GADGET
    Q_PROPERTY(QString name READ getName WRITE setName)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription)
public:
    using Metadata_value::Metadata_value;
};

struct QSetup : Metadata_value<::tavin::prj::model::Setup_metadata> {
    Q_GADGET
    Q_PROPERTY(QString name READ getName WRITE setName)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription)
public:
    using Metadata_value::Metadata_value;
};

} // namespace metadata
} // namespace model
} // namespace qt
} // namespace prj
} // namespace tavin

Q_DECLARE_METATYPE(tavin::prj::qt::model::metadata::QCamera)
Q_DECLARE_METATYPE(tavin::prj::qt::model::metadata::QExtrinsic)
Q_DECLARE_METATYPE(tavin::prj::qt::model::metadata::QIntrinsic)
Q_DECLARE_METATYPE(tavin::prj::qt::model::metadata::QScene)
Q_DECLARE_METATYPE(tavin::prj::qt::model::metadata::QSetup)
