#pragma once
// Registers the QML program's data access types (SQL connections and
// queries, the credential store) under "Tavin" 1.0. Whoever calls it links
// qelvane_sql and qelvane_credentials.

#include <QtQml>

#include "credential_store.h"
#include "database.h"
#include "sql_query_model.h"

namespace tavin::app::qel {

inline void register_data_qml_types(const char* uri = "Tavin") {
    qmlRegisterType<Database>(uri, 1, 0, "Database");
    qmlRegisterType<SqlQueryModel>(uri, 1, 0, "SqlQueryModel");
    qmlRegisterType<Credential_store>(uri, 1, 0, "CredentialStore");
}

} // namespace tavin::app::qel
