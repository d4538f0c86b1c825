// The answers a test or tool queued for one kind of common dialog, and the
// record of each dialog shown.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zq::ui::detail {

template <typename Record>
class AnswerQueue {
public:
    void Queue(std::u16string answer)
    {
        std::lock_guard guard(lock_);
        answers_.push_back(std::move(answer));
    }
    // The next answer; empty (cancelled) when none is left.
    std::u16string Take()
    {
        std::lock_guard guard(lock_);
        if (answers_.empty())
            return {};
        std::u16string answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }
    void Keep(Record record)
    {
        std::lock_guard guard(lock_);
        shown_.push_back(std::move(record));
    }
    const std::vector<Record>& Shown() const { return shown_; }
    void Clear()
    {
        std::lock_guard guard(lock_);
        answers_.clear();
        shown_.clear();
    }

private:
    std::mutex lock_;
    std::deque<std::u16string> answers_;
    std::vector<Record> shown_;
};

} // namespace zq::ui::detail
