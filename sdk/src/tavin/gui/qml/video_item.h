#pragma once
// tavin::gui::qml::Video_item: the QML type "VideoItem": a renderer item
// with a base-type player on it, showing one video stream of the
// presentation layer named by its query. The item registry gives it a
// presentation source (Tavin_video_source) that forwards the chosen format
// and every frame; the item sizes itself, feeds the player and says what
// happened in `status`.
//
// Threads: properties, status signals and sizing on the item's (GUI)
// thread; select_format, push_message and push_payload on the delivering
// thread, serialised by the source. A status change asked for on another
// thread is logged at once and applied on the item's thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QString>
#include <QUrl>
#include <boost/property_tree/ptree.hpp>

#include "tavin/gui/media/base_type_player.h"
#include "tavin/gui/media/video_renderer_item.h"
#include "tavin/log/rate_limiter.h"
#include "tavin/lyr/resource_query.h"
#include "tavin/msg/container/v1/frame_rate_estimator.h"

namespace tavin::gui::qml {

class Tavin_video_source;

class Video_item : public gui::media::Video_renderer_item {
    Q_OBJECT
    Q_PROPERTY(QString query READ get_query WRITE set_query NOTIFY query_changed)
    Q_PROPERTY(QString status READ status WRITE set_status NOTIFY status_changed)
public:
    using Message = gui::media::Base_type_message;

    // Status codes (set_status_code).
    enum Status_code : int {
        no_fbo_context = 0,
        cannot_connect = 1,
        register_failed = 2,
        awaiting_first_image = 3,
        format_not_supported = 4,
        connected_code = 7,
        unregistered = 8,
    };

    explicit Video_item(QQuickItem* parent = nullptr);
    // Detaches a source still attached, then stops the player and waits for
    // its threads.
    ~Video_item() override;

    Q_INVOKABLE QString get_query() const { return query_; }
    Q_INVOKABLE QString get_local_representation_of_path(const QUrl& posix_style_path) const {
        return posix_style_path.toLocalFile();
    }
    void set_query(const QString& query);
    QString status() const { return status_; }
    void set_status(const QString& status);

    // Any thread; see the header comment.
    void set_status_code(int code);
    // "transport" {1, 2} and one format per format the player accepts;
    // empty without any.
    boost::property_tree::ptree describe_input() const;
    // Delivering thread. Throws what reading the tree throws.
    void select_format(const lyr::Resource_query& query, const boost::property_tree::ptree& tree);
    void push_message(const std::shared_ptr<Message>& message, int index);
    void push_payload(std::string payload);

    // Registry's bookkeeping (GUI thread, or the reset's thread).
    std::string source_id;
    void set_source(const std::weak_ptr<Tavin_video_source>& source) { source_ = source; }

    // For tests and the benchmark; null when making the player failed.
    gui::media::Base_type_player* player() noexcept { return player_.get(); }
    std::optional<double> frame_rate() const;

Q_SIGNALS:
    void query_changed();
    void status_changed(const QString& status);
    void data_changed();
    void connected();
    void destruction();

private:
    void apply_status(int code);

    QString status_;
    QString query_;
    std::unique_ptr<gui::media::Base_type_player> player_;
    bool playing_ = false;
    mutable std::mutex frame_mutex_;  // guards the player and the fields below
    std::optional<std::uint64_t> last_frame_time_;
    std::optional<double> frame_rate_;
    bool player_logging_ = false;
    boost::property_tree::ptree selected_format_;
    msg::container::v1::Frame_rate_estimator frame_rate_estimator_;
    log::Rate_limiter order_warning_limiter_;
    log::Rate_limiter push_warning_limiter_;
    log::Rate_limiter payload_warning_limiter_;
    std::weak_ptr<Tavin_video_source> source_;
};

} // namespace tavin::gui::qml
