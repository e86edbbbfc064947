#pragma once
// Collects the lines GStreamer's debug log writes in chosen categories
// (as GST_DEBUG=category:5 would show them), for tests that check what a
// pipeline did. One per process; clear() between tests.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gst/gst.h>

namespace tavin::test {

class Gst_log {
public:
    struct Line {
        std::string category;
        std::string text;
        std::chrono::steady_clock::time_point time;
    };

    static Gst_log& instance() {
        static Gst_log* log = new Gst_log;  // lives while GStreamer may call it
        return *log;
    }

    // Lets the category's lines up to DEBUG through.
    void watch(const char* category) {
        gst_debug_set_threshold_for_name(category, GST_LEVEL_DEBUG);
        std::lock_guard lock(mutex_);
        categories_.emplace_back(category);
    }

    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

    std::size_t count(const std::string& part) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const Line& line : lines_)
            if (line.text.find(part) != std::string::npos) ++n;
        return n;
    }

    // Waits until `count(part) >= n`, at most `within`.
    bool wait_for(const std::string& part, std::size_t n = 1,
                  std::chrono::steady_clock::duration within = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] {
            std::size_t found = 0;
            for (const Line& line : lines_)
                if (line.text.find(part) != std::string::npos) ++found;
            return found >= n;
        });
    }

    // Times of the lines that hold the part.
    std::vector<std::chrono::steady_clock::time_point> times(const std::string& part) const {
        std::lock_guard lock(mutex_);
        std::vector<std::chrono::steady_clock::time_point> result;
        for (const Line& line : lines_)
            if (line.text.find(part) != std::string::npos) result.push_back(line.time);
        return result;
    }

    std::string dump() const {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const Line& line : lines_) all += line.category + ": " + line.text + "\n";
        return all;
    }

private:
    Gst_log() { gst_debug_add_log_function(&Gst_log::on_log, this, nullptr); }

    static void on_log(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint, GObject*,
                       GstDebugMessage* message, gpointer data) {
        auto* self = static_cast<Gst_log*>(data);
        const char* name = gst_debug_category_get_name(category);
        {
            std::lock_guard lock(self->mutex_);
            bool wanted = false;
            for (const std::string& c : self->categories_) wanted = wanted || c == name;
            if (!wanted) return;
            self->lines_.push_back({name, gst_debug_message_get(message), std::chrono::steady_clock::now()});
        }
        self->changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> categories_;
    std::vector<Line> lines_;
};

} // namespace tavin::test
