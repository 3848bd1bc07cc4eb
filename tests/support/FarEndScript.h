#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ScriptedPort.h"

namespace tarvu::testing {

// What the far end sends, in turns: each turn comes when we have written something (a block, an answer),
// the first one, for a sender's receiver, before we begin. A turn is bytes with quiet spells among them.
class FarEndScript {
public:
    struct Piece {
        bool quiet = false;
        std::string bytes;
    };

    void add(std::string bytes) {
        all_ += bytes;
        current().push_back({false, std::move(bytes)});
    }
    void addQuiet() { current().push_back({true, {}}); }
    void endTurn() { turns_.emplace_back(); }

    // Scripts the next turn on the port; nothing when the far end has nothing more to say.
    void playNext(ScriptedPort& port) {
        if (next_ >= turns_.size())
            return;
        for (const Piece& piece : turns_[next_]) {
            if (piece.quiet)
                port.quiet();
            else
                port.arrive(piece.bytes);
        }
        ++next_;
    }

    // Every byte the far end will have sent, in order.
    const std::string& all() const { return all_; }

private:
    std::vector<Piece>& current() {
        if (turns_.empty())
            turns_.emplace_back();
        return turns_.back();
    }

    std::vector<std::vector<Piece>> turns_;
    std::size_t next_ = 0;
    std::string all_;
};

} // namespace tarvu::testing
