#pragma once
// Work that splits cleanly in two, the second part on a thread of its own while the caller does
// the first. The thread takes no signal (they stay with the thread that handles them), is joined
// before anything it uses goes away, and hands what it threw back to the caller: no exception
// crosses the thread. Where no thread can be started, the second part runs on the caller, after
// the first.

#include <csignal>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include <pthread.h>

namespace app {

class TBackground {
public:
    explicit TBackground(std::function<void()> work) : m_work(std::move(work))
    {
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            // no thread to be had: Wait() runs the work itself
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    // Waits for the work, whatever became of it; what it threw is dropped (the caller is on its
    // way out with an error of its own).
    ~TBackground()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    TBackground(const TBackground &) = delete;
    TBackground &operator=(const TBackground &) = delete;

    // Whether the work runs on a thread of its own (else Wait() runs it).
    bool Running() const { return m_thread.joinable(); }

    // Waits for the work to end and throws what it threw.
    void Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        else if (m_work)
            run();
        m_work = nullptr;
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    void run()
    {
        try {
            m_work();
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    std::function<void()> m_work;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// Runs first() on the caller and second() beside it, and returns once both are done; the first's
// error comes before the second's.
inline void InTwo(const std::function<void()> &first, std::function<void()> second)
{
    TBackground beside(std::move(second));
    first();
    beside.Wait();
}

} // namespace app
