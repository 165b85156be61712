#pragma once
// A disk that fills up after `bytes` more bytes, for this process and the processes it starts
// while the object lives: writes past that fail (EFBIG) once they reach the file, as a full
// disk's (ENOSPC) do. Buffered writes still look successful until they are flushed.

#include <csignal>
#include <sys/resource.h>

namespace kelvanta::testing {

class DiskFull {
public:
    explicit DiskFull(rlim_t bytes)
    {
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~DiskFull()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
};

}  // namespace kelvanta::testing
