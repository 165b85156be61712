#pragma once
// An operation of the controller thread: a plain synchronous function over the link, and the
// completion that runs afterwards on the user-interface thread.

#include <functional>
#include <memory>
#include <utility>

namespace kelvanta {

class Link;

using Operation = std::function<void(Link&)>;
using Completion = std::function<void()>;

// An operation with a result as a plain operation and its completion: the result is kept
// between the two and handed to `done`.
template <class R>
std::pair<Operation, Completion> withResult(std::function<R(Link&)> op, std::function<void(R)> done)
{
    auto result = std::make_shared<R>();
    return {[op = std::move(op), result](Link& link) { *result = op(link); },
            [done = std::move(done), result] {
                if (done)
                    done(std::move(*result));
            }};
}

}  // namespace kelvanta
