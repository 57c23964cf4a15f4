// What a procedure opened, closed again when it is done with it: each open that succeeded
// through the scope is closed, last first, by closeAll() or when the scope ends; a failed open
// leaves nothing to close. It replaces a flag per table kept by hand beside each open.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

namespace data {

class OpenedTables {
public:
    OpenedTables() = default;
    ~OpenedTables() { closeAll(); }
    OpenedTables(const OpenedTables&) = delete;
    OpenedTables& operator=(const OpenedTables&) = delete;

    // Opens `manager` (a file or relation manager, anything with open() and close()) and
    // keeps it to close when the open succeeds. Returns the open's level.
    template <class Manager>
    core::Level open(Manager& manager) {
        const core::Level level = manager.open();
        if (level == core::Level::Benign) closers_.push_back([&manager] { manager.close(); });
        return level;
    }

    // The same for a pair of actions of the caller's own (a procedure's openFiles() and
    // closeFiles()): `close` runs when `open` returned Benign.
    template <class Open, class Close>
    core::Level open(Open open, Close close) {
        const core::Level level = open();
        if (level == core::Level::Benign) closers_.push_back(std::move(close));
        return level;
    }

    // Closes what was opened through the scope, the last opened first; a second call does
    // nothing.
    void closeAll() {
        while (!closers_.empty()) {
            const std::function<void()> close = std::move(closers_.back());
            closers_.pop_back();
            close();
        }
    }

    bool empty() const { return closers_.empty(); }
    // How many it holds open.
    std::size_t size() const { return closers_.size(); }

private:
    std::vector<std::function<void()>> closers_;
};

}  // namespace data
