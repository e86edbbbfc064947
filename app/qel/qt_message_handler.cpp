/*
 * Turns a Qt diagnostic into one printf call on standard error: the source file is checked first,
 * then the severity picks the pattern, and an unmatched severity drops the message.
 */
#include "qt_message_handler.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>

namespace tavin::app::qel {

namespace {

bool ends_with(std::string_view text, std::string_view ending) {
    // The size test comes first: a shorter text would wrap the subtraction, and substr would
    // throw.
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

const char* template_of(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return "Debug: %s (%s:%u, %s)\n";
    case QtWarningMsg: return "Warning: %s (%s:%u, %s)\n";
    case QtCriticalMsg: return "Critical: %s (%s:%u, %s)\n";
    case QtFatalMsg: return "Fatal: %s (%s:%u, %s)\n";
    case QtInfoMsg: return "Info: %s (%s:%u, %s)\n";
    }
    return nullptr;
}

} // namespace

bool is_scene_graph_default_layer(const char* file) {
    if (file == nullptr) return false;
    const std::string_view path(file);
    return ends_with(path, "scenegraph/qsgdefaultlayer.cpp") || ends_with(path, "scenegraph\\qsgdefaultlayer.cpp");
}

void qt_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (is_scene_graph_default_layer(context.file)) return;
    const char* pattern = template_of(type);
    if (pattern == nullptr) return;
    const QByteArray text = message.toLocal8Bit();
    // Qt leaves the file and function null when the message context is not recorded, and %s must
    // not get a null pointer. The named byte array keeps the converted text alive during the call.
    std::fprintf(stderr, pattern, text.constData(), context.file != nullptr ? context.file : "",
                 static_cast<unsigned>(context.line), context.function != nullptr ? context.function : "");
    std::fflush(stderr);
}

} // namespace tavin::app::qel
