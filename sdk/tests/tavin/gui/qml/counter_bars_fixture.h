#pragma once
// Test item that shows how many times it was drawn: its top quarter is a
// red marker (so a reader sees which way up a frame is), the rest sixteen
// bars, bar i white when bit i of the draw counter is set, black otherwise.
// It marks itself changed in every sync of its window, so the window
// redraws unthrottled and every rendered frame carries a counter of its own.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace tavin::test {

class Counter_bars : public QQuickItem {
    Q_OBJECT
public:
    static constexpr int bars = 16;

    explicit Counter_bars(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    unsigned counter_ = 0;  // the render thread's, while the GUI thread waits
    QMetaObject::Connection swapped_;
};

// Counts the frames a window swapped, on the thread that made the counter:
// frameSwapped comes from the render thread, so a QSignalSpy (a direct
// connection) would fill its list there while the test reads it.
class Frame_counter : public QObject {
public:
    explicit Frame_counter(QQuickWindow* window) {
        connect(window, &QQuickWindow::frameSwapped, this, [this] { ++count_; }, Qt::QueuedConnection);
    }
    int count() const { return count_; }
    // Whether `frames` more were swapped within `milliseconds`.
    bool wait(int frames = 1, int milliseconds = 10000) {
        const int target = count_ + frames;
        return QTest::qWaitFor([&] { return count_ >= target; }, milliseconds);
    }

private:
    int count_ = 0;
};

// Registers "CounterBars" in the module "Test.Recorder" 1.0.
void register_counter_bars();

// The counter of a decoded gray frame of width × height (-1 when a bar is
// neither black nor white), and whether its top is the red marker.
int read_counter(const unsigned char* gray, int width, int height);
bool marker_on_top(const unsigned char* gray, int width, int height);

} // namespace tavin::test
