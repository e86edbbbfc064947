// UrlParser's parts and its change signal, and Window_uitl on real Qt Quick
// windows.

#include "tavin/gui/qml/url_parser.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tavin/gui/qml/window_uitl.h"

namespace tavin::gui::qml {
namespace {

TEST(UrlParser, PartsOfAUrl) {
    UrlParser parser;
    QSignalSpy changed(&parser, &UrlParser::urlChanged);
    const QUrl url("https://us%20er:p%40ss@example.org:8443/a%20b/report.pdf?x=1%202&y=%C3%A9#frag%20ment");
    parser.set_url(url);
    parser.set_url(url);
    EXPECT_EQ(changed.count(), 2);
    const struct {
        const char* property;
        QVariant expected;
    } cases[] = {
        {"port", 8443},
        {"password", "p@ss"},
        {"userName", "us er"},
        {"userInfo", "us er:p@ss"},
        {"path", "/a b/report.pdf"},
        {"fileName", "report.pdf"},
        {"query", QString::fromUtf8("x=1 2&y=\xc3\xa9")},
        {"fragment", "frag ment"},
        {"host", "example.org"},
        {"authority", "us er:p%40ss@example.org:8443"},
        {"localFile", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(parser.property(c.property).toString(), c.expected.toString());
    }
    parser.set_url(QUrl::fromLocalFile("/data/recordings"));
    EXPECT_EQ(parser.property("port").toInt(), -1);
    EXPECT_EQ(parser.property("localFile").toString(), "/data/recordings");
    EXPECT_EQ(changed.count(), 3);
}

TEST(WindowUitl, AppliesParentAndIcon) {
    QQuickWindow parent_window;
    QQuickWindow window;
    Window_uitl util;
    util.apply(nullptr);

    util.set_transient_parent(&parent_window);
    util.set_icon(":/nowhere.png");
    util.apply(&window);
    EXPECT_EQ(window.transientParent(), &parent_window);

    // A null parent clears it, an empty icon is set as it is.
    util.set_transient_parent(nullptr);
    util.set_icon("");
    util.apply(&window);
    EXPECT_EQ(window.transientParent(), nullptr);
    EXPECT_TRUE(window.icon().isNull());

    // A parent destroyed meanwhile reads as none.
    {
        QQuickWindow gone;
        util.set_transient_parent(&gone);
    }
    EXPECT_EQ(util.transient_parent(), nullptr);
}

} // namespace
} // namespace tavin::gui::qml
