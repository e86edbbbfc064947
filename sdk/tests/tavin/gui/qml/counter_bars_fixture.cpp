/*
 * Draws a running frame number as black and white bars and reads it back from the gray pixels of a
 * captured frame. Each sync of the window asks for another update, the paint step raises the
 * counter and recolours the bars, and the two readers sample fixed points of the picture. Drawing
 * and reading share one layout, marker in the top quarter and bars below, so a change to either
 * needs the same change in the other.
 */
#include "counter_bars_fixture.h"

#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QtQml>

namespace tavin::test {

// Without this flag Qt Quick does not call updatePaintNode.
Counter_bars::Counter_bars(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void Counter_bars::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemSceneChange) {
        disconnect(swapped_);
        if (value.window != nullptr) {
            // Dirty in every sync, so that no frame renders without a new
            // counter (the sync holds the GUI thread, as update() needs).
            swapped_ = connect(
                value.window, &QQuickWindow::beforeSynchronizing, this, [this] { update(); }, Qt::DirectConnection);
            update();
        }
    }
    QQuickItem::itemChange(change, value);
}

QSGNode* Counter_bars::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QSGNode* root = old;
    if (root == nullptr) {
        root = new QSGNode;
        // One node more than there are bars: child 0 is the marker, and bar i is child i + 1.
        for (int i = 0; i <= bars; ++i) root->appendChildNode(new QSGSimpleRectNode);
    }
    ++counter_;
    const qreal w = width();
    const qreal h = height();
    auto* marker = static_cast<QSGSimpleRectNode*>(root->childAtIndex(0));
    marker->setRect(0, 0, w, h / 4);
    marker->setColor(Qt::red);
    for (int i = 0; i < bars; ++i) {
        auto* bar = static_cast<QSGSimpleRectNode*>(root->childAtIndex(i + 1));
        bar->setRect(w * i / bars, h / 4, w / bars, h * 3 / 4);
        // A counter of 5 makes bars 0 and 2 white. Only the low sixteen bits are shown, so the
        // picture repeats after 65536 draws.
        bar->setColor((counter_ >> i) & 1u ? Qt::white : Qt::black);
    }
    return root;
}

void register_counter_bars() { qmlRegisterType<Counter_bars>("Test.Recorder", 1, 0, "CounterBars"); }

int read_counter(const unsigned char* gray, int width, int height) {
    // Halfway down the bars, which run from 1/4 to the full height.
    const int row = height * 5 / 8;
    int counter = 0;
    for (int i = 0; i < Counter_bars::bars; ++i) {
        // The middle of bar i: at a width of 320 each bar is 20 wide, and bar 0 is read at 10, bar
        // 1 at 30.
        const int x = width * (2 * i + 1) / (2 * Counter_bars::bars);
        const int value = gray[row * width + x];
        if (value > 200) counter |= 1 << i;
        else if (value > 55) return -1;
    }
    return counter;
}

bool marker_on_top(const unsigned char* gray, int width, int height) {
    // Red is about 76 in gray; a bar would be near 0 or 255.
    const int value = gray[(height / 8) * width + width / 2];
    return value > 50 && value < 110;
}

} // namespace tavin::test
