// A FIFO kept from hanging a test whose program should refuse it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace zq::test {

// Keeps opening a FIFO for writing and closing it again, so that a reader
// that opens it the blocking way gets an empty file instead of waiting for
// ever: a command that should refuse the FIFO and reads it fails its test
// rather than hanging it.
class FifoReleaser {
public:
    explicit FifoReleaser(const std::filesystem::path& fifo)
        : thread_([this, fifo] {
              while (!stop_) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~FifoReleaser()
    {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace zq::test
