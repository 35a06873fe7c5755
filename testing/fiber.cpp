/*
 * Runs a function on a stack of its own with the ucontext calls, moving one thread between that
 * stack and its caller's. The constructor only prepares the context. The first resume swaps into
 * entry, which runs the body; suspend, or the end of the body, swaps back to the point inside
 * resume where the caller left. Both sides share the two saved contexts and the flags without
 * locks, since only one of them runs at a time.
 */
#include "testing/fiber.h"

#include <cassert>
#include <cstdint>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define BRIVANTELO_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define BRIVANTELO_FIBER_ASAN 1
#endif
#endif

namespace brivantelo::test {

Fiber::Fiber(std::function<void()> body, std::size_t stackBytes)
    : body_(std::move(body)), stackBytes_(stackBytes), stack_(new char[stackBytes]) {
    getcontext(&fiberContext_);
    fiberContext_.uc_stack.ss_sp = stack_.get();
    fiberContext_.uc_stack.ss_size = stackBytes_;
    // With no context to go on to, returning from entry would end the thread, so entry leaves
    // through a last switchTo instead.
    fiberContext_.uc_link = nullptr;
    // makecontext passes only ints: the pointer travels in two halves.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&fiberContext_, reinterpret_cast<void (*)()>(&Fiber::entry), 2,
                static_cast<unsigned>(self >> 32), static_cast<unsigned>(self & 0xffffffffu));
}

Fiber::~Fiber() {
    assert(finished_ || !inside_);
}

void Fiber::entry(unsigned high, unsigned low) {
    // The high half is widened before the shift: 0x7f00 and 0x12345678 give back 0x7f0012345678.
    auto* self = reinterpret_cast<Fiber*>((static_cast<std::uintptr_t>(high) << 32) | low);
#if BRIVANTELO_FIBER_ASAN
    // The first arrival here does not come back out of a swapcontext in switchTo, so the switch is
    // completed here; it also records the caller's stack bounds, which the switch back needs.
    __sanitizer_finish_switch_fiber(nullptr, &self->callerStackBottom_, &self->callerStackSize_);
#endif
    try {
        self->body_();
    } catch (...) {
        std::terminate();
    }
    // Set before the last swap, as nothing after that swap runs; a later resume then returns at
    // once.
    self->finished_ = true;
    self->switchTo(self->fiberContext_, self->callerContext_, true);
}

void Fiber::resume() {
    if (finished_) {
        return;
    }
    inside_ = true;
    switchTo(callerContext_, fiberContext_, false);
    inside_ = false;
}

void Fiber::suspend() {
    assert(inside_);
    switchTo(fiberContext_, callerContext_, false);
}

void Fiber::switchTo(ucontext_t& from, ucontext_t& to, bool leavingForGood) {
#if BRIVANTELO_FIBER_ASAN
    // Each side saves its own fake stack when it leaves and takes it back when it returns.
    const bool toFiber = &to == &fiberContext_;
    if (toFiber) {
        __sanitizer_start_switch_fiber(&callerFakeStack_, stack_.get(), stackBytes_);
    } else {
        // A null save slot tells AddressSanitizer to free the fiber's fake stack, as the fiber
        // will not return to it.
        __sanitizer_start_switch_fiber(leavingForGood ? nullptr : &fiberFakeStack_,
                                       callerStackBottom_, callerStackSize_);
    }
    // Returns only when the other side switches back, so what follows runs on the stack that left.
    swapcontext(&from, &to);
    if (toFiber) {
        __sanitizer_finish_switch_fiber(callerFakeStack_, nullptr, nullptr);
    } else {
        __sanitizer_finish_switch_fiber(fiberFakeStack_, &callerStackBottom_, &callerStackSize_);
    }
#else
    (void)leavingForGood;
    swapcontext(&from, &to);
#endif
}

}  // namespace brivantelo::test
