#pragma once
// The consumer of a data receiver in tests: keeps the SourceId of every
// message handed over and answers with `answer`.

#include <mutex>
#include <string>
#include <vector>

#include "tavin/lyr/prs/data_receiver.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::test {

struct Receiver_consumer {
    lyr::prs::Data_receiver::Callback callback() {
        return [this](const lyr::prs::Data_receiver::Data_ptr& data) {
            std::lock_guard lock(mutex);
            ids.push_back(data->read()->sourceid());
            return answer;
        };
    }
    std::vector<std::string> received() {
        std::lock_guard lock(mutex);
        return ids;
    }

    std::mutex mutex;
    std::vector<std::string> ids;
    bool answer = true;
};

} // namespace tavin::test
