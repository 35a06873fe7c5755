// A function running on a stack of its own, switched to and from on the caller's thread: the
// test driver runs the program this way, so a test and its program take turns without any
// thread switch.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace brivantelo::test {

class Fiber {
  public:
    // `body` must not let an exception escape; it runs at the first resume.
    explicit Fiber(std::function<void()> body, std::size_t stackBytes = 8 << 20);
    // Only once the body has finished.
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body from where it last suspended, until it suspends again or finishes.
    void resume();
    // From inside the body: hands control back to the caller of resume.
    void suspend();
    bool finished() const { return finished_; }

  private:
    static void entry(unsigned high, unsigned low);
    void switchTo(ucontext_t& from, ucontext_t& to, bool leavingForGood);

    std::function<void()> body_;
    std::size_t stackBytes_;
    std::unique_ptr<char[]> stack_;
    ucontext_t callerContext_{};
    ucontext_t fiberContext_{};
    bool finished_ = false;
    bool inside_ = false;
    // AddressSanitizer's view of the stacks being switched between.
    void* callerFakeStack_ = nullptr;
    void* fiberFakeStack_ = nullptr;
    const void* callerStackBottom_ = nullptr;
    std::size_t callerStackSize_ = 0;
};

}  // namespace brivantelo::test
