/*
 * Stores the URL and signals each write, so that bindings read its parts again.
 */
#include "tavin/gui/qml/url_parser.h"

namespace tavin::gui::qml {

UrlParser::UrlParser(QObject* parent) : QObject(parent) {}

UrlParser::~UrlParser() = default;

void UrlParser::set_url(const QUrl& url) {
    url_ = url;
    Q_EMIT urlChanged();
}

} // namespace tavin::gui::qml
